/* The least an export must do, as the yardstick of its bench line: the save
 * file read whole, and BYTES bytes (the size of the JSON the export writes)
 * written to a temporary beside OUT, synced, renamed to OUT, and the folder
 * synced. A process of its own, like veldrin.
 *   export_floor SAVE.DBS OUT BYTES */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int fail(const char* what) {
    perror(what);
    return 1;
}

int main(int argc, char** argv) {
    static char bytes[1 << 20];
    char temporary[4096];
    char folder[4096];
    if (argc != 4) {
        fprintf(stderr, "usage: export_floor SAVE.DBS OUT BYTES\n");
        return 2;
    }
    const size_t wanted = (size_t)strtoul(argv[3], NULL, 10);
    if (wanted > sizeof bytes) {
        fprintf(stderr, "export_floor: at most %zu bytes\n", sizeof bytes);
        return 2;
    }
    const int save = open(argv[1], O_RDONLY | O_CLOEXEC);
    if (save < 0) return fail(argv[1]);
    size_t size = 0;
    for (ssize_t n; (n = read(save, bytes + size, sizeof bytes - size)) > 0;) size += (size_t)n;
    close(save);

    snprintf(temporary, sizeof temporary, "%s.tmp", argv[2]);
    const int out = open(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) return fail(temporary);
    for (size_t done = 0; done < wanted;) {
        const ssize_t n = write(out, bytes + done, wanted - done);
        if (n <= 0) return fail(temporary);
        done += (size_t)n;
    }
    if (fsync(out) != 0 || close(out) != 0 || rename(temporary, argv[2]) != 0) return fail(argv[2]);
    const char* slash = strrchr(argv[2], '/');
    if (slash) {
        snprintf(folder, sizeof folder, "%.*s", (int)(slash - argv[2] + 1), argv[2]);
    } else {
        strcpy(folder, ".");
    }
    const int directory = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0 || fsync(directory) != 0 || close(directory) != 0) return fail(folder);
    return 0;
}
