/* The floor of the converter's file work: for each input, what a safe conversion to the pair must
 * ask of the kernel and no more. The input opened without waiting, checked to be a regular file
 * and read; each output written to a file without a name in the output folder's descriptor and
 * linked into place (only if the name is free), as nubrix-convert does. The contents are fixed
 * bytes of the right sizes. With -d each input is also decoded by libpng between the two: the
 * floor of the whole job in one process. Usage: floor_files [-d] OUTPUT_DIR INPUT... */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "floor_png.h"

static int place(int folder, const char* name, const char* contents, size_t size) {
    int file = openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (file < 0 || write(file, contents, size) != (ssize_t)size) return -1;
    int linked = linkat(file, "", folder, name, AT_EMPTY_PATH);
    if (linked != 0) {
        char self[64];
        snprintf(self, sizeof self, "/proc/self/fd/%d", file);
        linked = linkat(AT_FDCWD, self, folder, name, AT_SYMLINK_FOLLOW);
    }
    return close(file) == 0 && linked == 0 ? 0 : -1;
}

int main(int argc, char** argv) {
    static char input[1 << 20];
    static char bitmap[768];
    static char listing[3392];
    memset(listing, 'x', sizeof listing);
    const int decode = argc > 1 && strcmp(argv[1], "-d") == 0;
    int folder = open(argv[1 + decode], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return 2;
    for (int i = 2 + decode; i < argc; ++i) {
        int file = open(argv[i], O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        struct stat status;
        if (file < 0 || fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) return 1;
        if (read(file, input, sizeof input) != status.st_size) return 1;
        close(file);
        if (decode && floor_decode_png((const unsigned char*)input, (size_t)status.st_size) != 0) return 1;
        const char* base = strrchr(argv[i], '/');
        base = base != NULL ? base + 1 : argv[i];
        char name[256];
        size_t stem = strcspn(base, ".");
        snprintf(name, sizeof name, "%.*s.BIN", (int)stem, base);
        if (place(folder, name, bitmap, sizeof bitmap) != 0) return 1;
        snprintf(name, sizeof name, "%.*s.INC", (int)stem, base);
        if (place(folder, name, listing, sizeof listing) != 0) return 1;
    }
    return 0;
}
