/*
 * Builds the one-line report of what a run changed in a save file. Both byte images are inspected
 * and diffed for counts alone, and the counts are joined into a phrase; when that cannot be done,
 * the line only says that bytes changed. The overload with a single image reads the present file
 * from disk, and the copying overload feeds the one that consumes its arguments.
 */
#include "commands/change_summary.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "commands/named_fields.h"
#include "commands/record_diff.h"
#include "model/inspected_file.h"
#include "model/save_backup.h"
#include "platform/regular_file.h"

namespace vd {

namespace {

std::string count_of(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::optional<std::vector<std::uint8_t>> read_whole_file(const std::string& path,
                                                         std::string* error) {
    // Never blocks on a FIFO or a device: those are no save files anyway.
    bool not_regular = false;
    std::FILE* stream = platform::open_regular_file(path, "rb", &not_regular);
    if (!stream) {
        if (error) {
            *error = not_regular ? path + " is not an ordinary file"
                                 : "Cannot open " + path + ": " + std::strerror(errno);
        }
        return std::nullopt;
    }
    // Engaged from the start, so an empty file gives an empty vector and stays distinct from the
    // null that means failure.
    std::optional<std::vector<std::uint8_t>> bytes(std::in_place);
    std::uint8_t buffer[64 * 1024];
    std::size_t got = 0;
    // A count of 0 comes at the end of the file and on a read error alike; only ferror below tells
    // them apart, and a partly read file is then dropped.
    while ((got = std::fread(buffer, 1, sizeof buffer, stream)) > 0) {
        bytes->insert(bytes->end(), buffer, buffer + got);
    }
    if (std::ferror(stream)) {
        if (error) *error = "Cannot read " + path + ": " + std::strerror(errno);
        bytes.reset();
    }
    std::fclose(stream);
    return bytes;
}

std::string change_summary(const std::string& path, const std::vector<std::uint8_t>& before,
                           const std::vector<std::uint8_t>& after) {
    // Equal images return before the two copies are made; the copies keep the caller's vectors
    // intact.
    if (before == after) return "";
    return change_summary(path, std::vector<std::uint8_t>(before),
                          std::vector<std::uint8_t>(after));
}

std::string change_summary(const std::string& path, std::vector<std::uint8_t>&& before,
                           std::vector<std::uint8_t>&& after) {
    if (before == after) return "";
    InspectedFile a, b;
    std::string error;
    FileDiff diff;
    std::vector<std::string> parts;
    // The steps run left to right and stop at the first failure. Its reason in error is not
    // reported: parts just stays empty.
    if (inspect_bytes(path, std::move(before), &a, &error) &&
        inspect_bytes(path, std::move(after), &b, &error) &&
        a.is_character_file == b.is_character_file &&
        diff_files(a, b, std::nullopt, &diff, &error, DiffDetail::kCounts)) {
        for (const CharacterChanges& c : diff.characters) {
            // By slot: two characters may share a name.
            parts.push_back(c.label + " " + count_of(c.changed, "field", "fields"));
        }
        if (diff.position_changed > 0) {
            parts.push_back("position " + count_of(diff.position_changed, "field", "fields"));
        }
        if (diff.unnamed_bytes > 0) {
            parts.push_back(count_of(diff.unnamed_bytes, "unnamed byte", "unnamed bytes"));
        }
    }
    // Reached with no parts when the inspection or diff failed, or when it counted nothing
    // although the bytes differ.
    if (parts.empty()) parts.push_back("bytes");
    std::string line = printable(path) + ": ";
    for (std::size_t i = 0; i < parts.size(); ++i) line += (i ? ", " : "") + parts[i];
    line += " changed";
    const std::string backup = backup_path(path);
    struct stat info {};
    // The backup and the command to compare with it are mentioned only if that file exists now.
    if (::stat(backup.c_str(), &info) == 0) {
        line += "; before: " + printable(backup) + " (" +
                command_for_files("veldrin --diff", {backup, path}) + ")";
    }
    return line + "\n";
}

std::string change_summary(const std::string& path, const std::vector<std::uint8_t>& before) {
    // An unreadable file gives the same empty text as an unchanged one, so a caller cannot tell
    // the two apart here.
    const std::optional<std::vector<std::uint8_t>> after = read_whole_file(path);
    if (!after) return "";
    return change_summary(path, before, *after);
}

}  // namespace vd
