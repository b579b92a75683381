/* The inflating in a PNG decode, alone, from the files' bytes in memory: each file's IDAT data
 * gathered (their CRCs checked) and inflated whole into the size its header gives, by zlib and by
 * libdeflate, then the rows unfiltered (what a decode on libdeflate would do besides); the best of
 * RUNS passes over all files. With libdeflate the size check of the pixel data comes free: more
 * data than the picture holds is "insufficient space". Usage: floor_inflate INPUT... */
#include <libdeflate.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <zlib.h>

/* One input file in memory and what gather draws from it. bytes stays as read, idat is refilled by
   each gather, and the fields from width on come from the IHDR chunk. */
struct picture {
    unsigned char* bytes;
    size_t size;
    unsigned char* idat;
    size_t idat_size;
    uint32_t width, height;
    unsigned bits; /* a pixel's */
    size_t holds;  /* the filtered rows' bytes */
};

/* PNG stores its numbers with the highest byte first: the bytes 0, 0, 1, 2 give 258. The casts
   come before the shifts because a byte promoted to signed int could overflow when shifted by 24. */
static uint32_t be32(const unsigned char* p) {
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

/* The IDAT data gathered, the CRCs checked: 0, or -1. */
static int gather(struct picture* p, int use_libdeflate) {
    /* Starting again from zero lets each pass gather the same picture twice, the second time over
       the first. */
    p->idat_size = 0;
    /* A chunk is 12 bytes besides its data: length, type and CRC. The walk starts behind the
       8-byte signature and also ends, without an error, when fewer than 12 bytes are left. */
    for (size_t at = 8; at + 12 <= p->size;) {
        const uint32_t length = be32(p->bytes + at);
        /* The loop condition keeps this subtraction from wrapping below zero. */
        if (length > p->size - at - 12) return -1;
        const unsigned char* type = p->bytes + at + 4;
        /* The CRC covers the type and the data but not the length field, hence length + 4 bytes
           from the type on. */
        const uint32_t crc =
            use_libdeflate ? libdeflate_crc32(0, type, length + 4) : (uint32_t)crc32(0, type, length + 4);
        if (crc != be32(p->bytes + at + 8 + length)) return -1;
        if (memcmp(type, "IHDR", 4) == 0) {
            /* Samples per pixel by PNG colour type; 1 and 5 do not exist and give 0. The modulo
               keeps the index inside the table. */
            static const unsigned channels[7] = {1, 0, 3, 1, 2, 0, 4};
            p->width = be32(type + 4);
            p->height = be32(type + 8);
            p->bits = type[12] * channels[type[13] % 7];
            /* Each row is a filter byte and its pixels rounded up to whole bytes: 10 pixels of 1
               bit take 1 + 17 / 8 = 3 bytes, so 4 rows hold 12. */
            p->holds = p->height * (1 + ((size_t)p->width * p->bits + 7) / 8);
        } else if (memcmp(type, "IDAT", 4) == 0) {
            /* The chunks are pieces of one zlib stream and must be joined in file order. They fit,
               as idat is as large as the whole file. */
            memcpy(p->idat + p->idat_size, type + 4, length);
            p->idat_size += length;
        } else if (memcmp(type, "IEND", 4) == 0) {
            break;
        }
        at += 12 + length;
    }
    return 0;
}

/* Undoes the row filters in place. The rows must go from top to bottom, since each is predicted
   from the restored row above and from its own restored bytes to the left. */
static void unfilter(const struct picture* p, unsigned char* rows) {
    const size_t stride = 1 + ((size_t)p->width * p->bits + 7) / 8;
    const size_t n = stride - 1;
    /* The distance back to the matching byte of the pixel on the left: 3 for 24-bit pixels, and 1
       where several pixels share a byte. */
    const size_t bpp = p->bits < 8 ? 1 : p->bits / 8;
    /* Stands in for the row above the first one, so that no filter needs a case of its own for y =
       0. */
    static const unsigned char zeros[1 << 16];
    for (uint32_t y = 0; y < p->height; ++y) {
        unsigned char* row = rows + y * stride + 1;
        const unsigned char* up = y > 0 ? row - stride : zeros;
        switch (row[-1]) {
        case 1:
            for (size_t x = bpp; x < n; ++x) row[x] = (unsigned char)(row[x] + row[x - bpp]);
            break;
        case 2:
            for (size_t x = 0; x < n; ++x) row[x] = (unsigned char)(row[x] + up[x]);
            break;
        case 3:
            /* The first pixel has no left neighbour, which counts as zero. Below, the sum is
               formed as an int, so 200 and 100 average to 150 without wrapping. */
            for (size_t x = 0; x < bpp; ++x) row[x] = (unsigned char)(row[x] + up[x] / 2);
            for (size_t x = bpp; x < n; ++x) row[x] = (unsigned char)(row[x] + (row[x - bpp] + up[x]) / 2);
            break;
        case 4:
            /* With the left and upper left bytes zero, the Paeth choice always comes to the byte
               above. */
            for (size_t x = 0; x < bpp; ++x) row[x] = (unsigned char)(row[x] + up[x]);
            for (size_t x = bpp; x < n; ++x) {
                const int a = row[x - bpp], b = up[x], c = up[x - bpp];
                /* The distances of a + b - c from a, b and c. For 10, 20 and 12 they are 8, 2 and
                   6, so b is taken; ties must go to a first, then b. */
                const int pa = abs(b - c), pb = abs(a - c), pc = abs(a + b - 2 * c);
                row[x] = (unsigned char)(row[x] + (pa <= pb && pa <= pc ? a : pb <= pc ? b : c));
            }
            break;
        default:
            break;
        }
    }
}

/* Every file is read before the first clock reading, so the times contain no disk work. */
int main(int argc, char** argv) {
    const int count = argc - 1;
    struct picture* pictures = calloc((size_t)count, sizeof *pictures);
    for (int i = 0; i < count; ++i) {
        FILE* file = fopen(argv[i + 1], "rb");
        if (file == NULL) return 1;
        fseek(file, 0, SEEK_END);
        pictures[i].size = (size_t)ftell(file);
        rewind(file);
        pictures[i].bytes = malloc(pictures[i].size);
        pictures[i].idat = malloc(pictures[i].size);
        if (fread(pictures[i].bytes, 1, pictures[i].size, file) != pictures[i].size) return 1;
        fclose(file);
    }
    unsigned char* rows = malloc(1 << 24);
    struct libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    const int runs = getenv("RUNS") != NULL ? atoi(getenv("RUNS")) : 5;
    double best[4] = {1e9, 1e9, 1e9, 1e9}; /* gather with zlib's CRC, inflate, libdeflate's, unfilter */
    for (int run = 0; run < runs; ++run) {
        double spent[4] = {0, 0, 0, 0};
        for (int i = 0; i < count; ++i) {
            struct picture* p = &pictures[i];
            double start = now();
            if (gather(p, 0) != 0) return 1;
            spent[0] += now() - start;
            start = now();
            /* Goes in as the room and comes back as the bytes written: too much data makes
               uncompress fail, too little fails the comparison. */
            uLongf out = (uLongf)p->holds;
            if (uncompress(rows, &out, p->idat, (uLong)p->idat_size) != Z_OK || out != p->holds) return 1;
            spent[1] += now() - start;
            start = now();
            if (gather(p, 1) != 0) return 1;
            size_t done = 0;
            /* Given a place for the size, libdeflate reports short output as a success, so done
               has to be compared as well. */
            if (libdeflate_zlib_decompress(decompressor, p->idat, p->idat_size, rows, p->holds, &done) !=
                    LIBDEFLATE_SUCCESS ||
                done != p->holds)
                return 1;
            spent[2] += now() - start;
            start = now();
            unfilter(p, rows);
            spent[3] += now() - start;
        }
        /* Each step keeps its own best, so the four figures may come from different passes. */
        for (int k = 0; k < 4; ++k)
            if (spent[k] < best[k]) best[k] = spent[k];
    }
    printf(
        "%d files, best of %d, us a file: gathered with zlib's CRC %.1f, zlib inflate %.1f, "
        "gathered with libdeflate's CRC and inflated %.1f, unfiltered %.1f\n",
        count, runs, best[0] * 1e6 / count, best[1] * 1e6 / count, best[2] * 1e6 / count,
        best[3] * 1e6 / count);
    return 0;
}
