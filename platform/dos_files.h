// DOS file names on a Unix file system: names are case-insensitive, and the
// wildcard search gives ordinary files in name order.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The path to open for a DOS file name: `path` itself when it exists as
// spelled, else the entry of its directory whose name matches it ignoring
// case (the first in name order), else `path` unchanged.
std::string find_dos_name(const std::string& path);

struct DosMatch {
    std::string path;  // where the search found it: directory part + name
    std::string name;  // the bare name
};

// Files matching a DOS file specification (an optional directory part and a
// pattern with * and ?, compared ignoring case, in the 8.3 sense: name and
// extension are matched apart, so "*.*" matches every file and "*" only names
// without an extension). Ordinary files only: no directories, no dot files.
// Sorted by name.
std::vector<DosMatch> find_dos_files(const std::string& spec);

// True when `name` matches `pattern` by the rules above (no directory parts).
bool dos_pattern_matches(const std::string& pattern, const std::string& name);

// True when the text holds a wildcard character.
bool has_wildcard(const std::string& text);

}  // namespace platform
