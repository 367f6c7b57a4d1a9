// DOS file names on a Unix file system: names are case-insensitive, and the
// wildcard search gives ordinary files in name order.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

// Where DOS would find the file a user typed; every name a user gives (the
// save-file prompt, the command line, the listing's directory, character
// files) and the program's fixed names go through here.
// - `typed` itself when it exists as spelled.
// - Else each directory and the file name in turn: the entry spelled as typed
//   if there is one, else the entries that match it ignoring case, the first
//   in name order. Text typed at the screen is code-page 437 bytes while the
//   file system holds UTF-8, so a name matches in either form ("CAF\x90.DBS"
//   finds "CAFÉ.DBS"); letters with accents match ignoring case as well.
// - A part that matches nothing, and everything after it, is kept as typed, so
//   a file about to be made lands in the directory found for it.
// A name that exists as typed costs no read of its directory; a directory is
// read once and its names kept for the run, read again only when its entries
// may have changed since (its time or size differ, or it was changing when it
// was read), so files this program or another one makes are found.
std::string find_dos_name(const std::string& typed);

// How many times this run has read a directory's entries (for tests).
std::size_t directory_reads();

struct DosMatch {
    std::string path;  // where the search found it: directory part + name
    std::string name;  // the bare name
    dev_t device = 0;  // which file it is, as the search saw it
    ino_t inode = 0;
};

// Files matching a DOS file specification (an optional directory part, found
// as find_dos_name finds it, and a pattern with * and ?, compared ignoring case
// and in either text form as above, in the 8.3 sense: name and
// extension are matched apart, so "*.*" matches every file and "*" only names
// without an extension). Ordinary files only: no directories, no dot files.
// Sorted by name. The directory's entries are read as find_dos_name reads
// them, kept while it stays as it was: a listing after a lookup there reads it
// once.
std::vector<DosMatch> find_dos_files(const std::string& spec);

// True when `name` matches `pattern` by the rules above (no directory parts).
bool dos_pattern_matches(const std::string& pattern, const std::string& name);

// The path as the same file's path with no "." parts, no "name/.." pairs and
// single slashes (what std::filesystem's lexically_normal gives, without its
// locale machinery in the program): "./a//b/../c" is "a/c", "a/." is "a/",
// "a/.." is ".". The file system is not asked.
std::string normal_path(const std::string& path);

// True when the text holds a wildcard character.
bool has_wildcard(const std::string& text);

}  // namespace platform
