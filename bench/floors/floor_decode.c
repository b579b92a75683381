/* The floor of the converter's decoding: libpng's decode alone of each input, row by row, from
 * the file's bytes in memory, with no transformation asked for. Usage: floor_decode INPUT... */
#include <stdio.h>

#include "floor_png.h"

int main(int argc, char** argv) {
    static unsigned char input[1 << 20];
    for (int i = 1; i < argc; ++i) {
        FILE* file = fopen(argv[i], "rb");
        if (file == NULL) return 1;
        const size_t size = fread(input, 1, sizeof input, file);
        fclose(file);
        if (floor_decode_png(input, size) != 0) return 1;
    }
    return 0;
}
