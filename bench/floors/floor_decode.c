/* The floor of the converter's decoding: libpng's decode alone of each input, row by row, from
 * the file's bytes in memory, with no transformation asked for. Usage: floor_decode INPUT... */
#include <png.h>
#include <setjmp.h>
#include <stdio.h>
#include <string.h>

struct source {
    const unsigned char* bytes;
    size_t size;
    size_t offset;
};

static void readBytes(png_structp png, png_bytep data, png_size_t length) {
    struct source* source = png_get_io_ptr(png);
    if (source->size - source->offset < length) png_error(png, "the file ends early");
    memcpy(data, source->bytes + source->offset, length);
    source->offset += length;
}

int main(int argc, char** argv) {
    static unsigned char input[1 << 20];
    static png_byte row[1 << 16];
    for (int i = 1; i < argc; ++i) {
        FILE* file = fopen(argv[i], "rb");
        if (file == NULL) return 1;
        struct source source = {input, fread(input, 1, sizeof input, file), 0};
        fclose(file);
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
        png_infop info = png_create_info_struct(png);
        if (setjmp(png_jmpbuf(png))) return 1;
        png_set_read_fn(png, &source, readBytes);
        png_read_info(png, info);
        const png_uint_32 height = png_get_image_height(png, info);
        for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, row, NULL);
        png_destroy_read_struct(&png, &info, NULL);
    }
    return 0;
}
