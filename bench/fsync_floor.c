/* The least a batch run that changes a save file must do to keep it safe, as
 * the yardstick of bench/batch_mode.sh: the whole file read once, copied to a
 * temporary beside it and synced, the copy renamed into place, the folder
 * synced so that the new name is on the disk, and the six records written back
 * and synced. A process of its own, like veldrin; the records are written back
 * as they were, which costs the disk the same.
 *   fsync_floor SAVE.DBS */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#define PARTY_BYTES (6 * 584)

static int fail(const char* what) {
    perror(what);
    return 1;
}

static int write_all(int fd, const char* data, size_t size, off_t at) {
    while (size > 0) {
        const ssize_t n = pwrite(fd, data, size, at);
        if (n <= 0) return 0;
        data += n;
        size -= (size_t)n;
        at += n;
    }
    return 1;
}

int main(int argc, char** argv) {
    static char bytes[1 << 20];
    char copy[4096];
    char temporary[4096];
    char folder[4096];
    if (argc != 2) {
        fprintf(stderr, "usage: fsync_floor SAVE.DBS\n");
        return 2;
    }
    const char* path = argv[1];
    const int save = open(path, O_RDWR | O_CLOEXEC);
    if (save < 0) return fail(path);
    size_t size = 0;
    for (ssize_t n; (n = read(save, bytes + size, sizeof bytes - size)) > 0;) size += (size_t)n;
    if (size < PARTY_BYTES || size == sizeof bytes) {
        fprintf(stderr, "%s: not a save file\n", path);
        return 1;
    }

    snprintf(copy, sizeof copy, "%s.BAK", path);
    snprintf(temporary, sizeof temporary, "%s.BAK.tmp", path);
    const int backup = open(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (backup < 0 || !write_all(backup, bytes, size, 0) || fsync(backup) != 0 ||
        close(backup) != 0 || rename(temporary, copy) != 0) {
        return fail(copy);
    }
    const char* slash = strrchr(path, '/');
    if (slash) {
        snprintf(folder, sizeof folder, "%.*s", (int)(slash - path + 1), path);
    } else {
        strcpy(folder, ".");
    }
    const int directory = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0 || fsync(directory) != 0 || close(directory) != 0) return fail(folder);

    const off_t records = (off_t)(size - PARTY_BYTES);
    if (!write_all(save, bytes + records, PARTY_BYTES, records) || fsync(save) != 0 ||
        close(save) != 0) {
        return fail(path);
    }
    return 0;
}
