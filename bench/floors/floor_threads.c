/* The floor of the converter's threads: floor_files -d on JOBS threads, each taking the next input
 * of LIST (names ended by a zero byte, as --files-from -0 reads them) and doing its own decode and
 * its own placements in the one output folder. Usage: floor_threads JOBS OUTPUT_DIR LIST */
#define _GNU_SOURCE
#include <fcntl.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "floor_png.h"

/* Shared by the threads. main fills in the names, count, folder and listing before it starts them,
   and they only read these; next and failed change while they run and are therefore atomic. */
static char** names;
static size_t count;
static atomic_size_t next;
static atomic_int failed;
static int folder;
static char bitmap[768];
static char listing[3392];

/* The file gets its name only after its contents are written, so no half-written output appears
   under it. linkat refuses a name already taken, which makes the placement fail. */
static int place(const char* name, const char* contents, size_t size) {
    int file = openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (file < 0 || write(file, contents, size) != (ssize_t)size) return -1;
    int linked = linkat(file, "", folder, name, AT_EMPTY_PATH);
    /* Linking by bare descriptor can need a privilege. The way through /proc does not, but has to
       follow the symbolic link there to reach the file. */
    if (linked != 0) {
        char self[64];
        snprintf(self, sizeof self, "/proc/self/fd/%d", file);
        linked = linkat(AT_FDCWD, self, folder, name, AT_SYMLINK_FOLLOW);
    }
    return close(file) == 0 && linked == 0 ? 0 : -1;
}

static int convert(const char* path, unsigned char* input, size_t room) {
    /* Without O_NONBLOCK, opening a named pipe would wait for a writer before fstat could refuse
       it. */
    int file = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat status;
    if (file < 0 || fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) return -1;
    if ((size_t)status.st_size > room || read(file, input, room) != status.st_size) return -1;
    close(file);
    if (floor_decode_png(input, (size_t)status.st_size) != 0) return -1;
    const char* base = strrchr(path, '/');
    base = base != NULL ? base + 1 : path;
    char name[256];
    /* The stem ends at the first dot: in/RUN.v2.png becomes RUN.BIN and RUN.INC. */
    size_t stem = strcspn(base, ".");
    snprintf(name, sizeof name, "%.*s.BIN", (int)stem, base);
    if (place(name, bitmap, sizeof bitmap) != 0) return -1;
    snprintf(name, sizeof name, "%.*s.INC", (int)stem, base);
    return place(name, listing, sizeof listing);
}

static void* work(void* unused) {
    (void)unused;
    const size_t room = 1 << 20;
    unsigned char* input = malloc(room);
    /* atomic_fetch_add hands each index to one thread only, and a thread stops at the first index
       past the list. A failed input is recorded and the rest still run. */
    for (size_t i = atomic_fetch_add(&next, 1); input != NULL && i < count; i = atomic_fetch_add(&next, 1))
        if (convert(names[i], input, room) != 0) atomic_store(&failed, 1);
    free(input);
    return NULL;
}

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    const int jobs = atoi(argv[1]);
    folder = open(argv[2], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    FILE* list = fopen(argv[3], "rb");
    if (jobs < 1 || folder < 0 || list == NULL) return 2;
    memset(listing, 'x', sizeof listing);
    size_t size = 0;
    char* line = NULL;
    size_t length = 0;
    for (ssize_t n; (n = getdelim(&line, &length, '\0', list)) > 0;) {
        /* The room grows from 0 to 1024, then 3072, then 7168 names. */
        if (count == size) names = realloc(names, (size = size * 2 + 1024) * sizeof *names);
        /* getdelim reuses its buffer for the next name, so each one is copied. */
        names[count++] = strdup(line);
    }
    fclose(list);
    pthread_t* threads = calloc((size_t)jobs, sizeof *threads);
    for (int t = 0; t < jobs; ++t) pthread_create(&threads[t], NULL, work, NULL);
    for (int t = 0; t < jobs; ++t) pthread_join(threads[t], NULL);
    return atomic_load(&failed) ? 1 : 0;
}
