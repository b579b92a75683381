/* libpng's decode alone of one PNG file in memory, row by row, with no transformation asked for:
 * the part of a conversion that the floors share. 0, or -1 for a file libpng refuses. */
#include <png.h>
#include <setjmp.h>
#include <string.h>

struct floor_source {
    const unsigned char* bytes;
    size_t size;
    size_t offset;
};

static void floor_read(png_structp png, png_bytep data, png_size_t length) {
    struct floor_source* source = png_get_io_ptr(png);
    if (source->size - source->offset < length) png_error(png, "the file ends early");
    memcpy(data, source->bytes + source->offset, length);
    source->offset += length;
}

static int floor_decode_png(const unsigned char* bytes, size_t size) {
    static png_byte row[1 << 16];
    struct floor_source source = {bytes, size, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, NULL);
        return -1;
    }
    png_set_read_fn(png, &source, floor_read);
    png_read_info(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, row, NULL);
    png_destroy_read_struct(&png, &info, NULL);
    return 0;
}
