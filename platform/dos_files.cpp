#include "platform/dos_files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <map>
#include <optional>
#include <string_view>

#include "platform/cp437.h"

namespace platform {

namespace {

struct SplitPath {
    std::string dir;  // "" for the current directory, else with no trailing '/' (but "/" kept)
    std::string name;
};

SplitPath split_path(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return {"", path};
    if (slash == 0) return {std::string(1, '/'), path.substr(1)};
    return {path.substr(0, slash), path.substr(slash + 1)};
}

std::string join(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (dir == "/") return "/" + name;
    return dir + "/" + name;
}

std::size_t reads_of_directories = 0;

// One entry of a directory as its read gave it: the type and inode spare a
// stat of the ones that are ordinary files.
struct Entry {
    std::string name;
    unsigned char type = DT_UNKNOWN;
    ino_t inode = 0;
};

std::vector<Entry> directory_entries(const std::string& dir) {
    ++reads_of_directories;
    std::vector<Entry> entries;
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return entries;
    while (dirent* e = ::readdir(d)) entries.push_back({e->d_name, e->d_type, e->d_ino});
    ::closedir(d);
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return entries;
}

// What a directory's stat says about its entries: any entry made, removed or
// renamed changes its times (and on most file systems its size).
struct DirectoryState {
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    timespec changed{};
    off_t size = 0;
    nlink_t links = 0;
};

bool same_time(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool same_state(const DirectoryState& a, const DirectoryState& b) {
    return a.device == b.device && a.inode == b.inode && same_time(a.modified, b.modified) &&
           same_time(a.changed, b.changed) && a.size == b.size && a.links == b.links;
}

struct DirectoryScan {
    DirectoryState state;
    bool settled = false;  // the state can vouch for the entries
    std::vector<Entry> entries;
};

// A file system stamps times by a clock that ticks in steps (a few
// milliseconds, a second on some): a change in the same step as the scan
// leaves the times as the scan saw them. So a scan is kept only when the
// directory's entries had last changed well before it (its modification time;
// any later change of an entry moves that time on).
constexpr time_t kSettledSeconds = 2;

// The entries of `dir` sorted by name, read again only when the directory may
// have changed since the last read: case-insensitive lookups of names that do
// not exist as typed ask the same directories over and over, and a listing
// asks its own directory once more.
const DirectoryScan& scanned(const std::string& dir) {
    static std::map<std::string, DirectoryScan> scans;
    DirectoryScan& scan = scans[dir];
    struct stat st {};
    if (::stat(dir.empty() ? "." : dir.c_str(), &st) != 0) {
        scan = DirectoryScan{};
        return scan;
    }
    const DirectoryState now_state{st.st_dev,  st.st_ino,  st.st_mtim,
                                   st.st_ctim, st.st_size, st.st_nlink};
    if (scan.settled && same_state(scan.state, now_state)) return scan;
    // The state is taken before the read: a change during the read shows as
    // a state that differs from the one kept.
    timespec clock{};
    ::clock_gettime(CLOCK_REALTIME, &clock);
    scan.state = now_state;
    scan.settled = st.st_mtim.tv_sec + kSettledSeconds < clock.tv_sec;
    scan.entries = directory_entries(dir);
    return scan;
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool is_directory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The code points of valid UTF-8, or nothing.
std::optional<std::u32string> decode_utf8(const std::string& text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int extra = 0;
        char32_t c = 0;
        if (lead < 0x80) {
            c = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            c = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            c = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            c = lead & 0x07;
        } else {
            return std::nullopt;
        }
        if (i + extra >= text.size() + 1) return std::nullopt;
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            c = (c << 6) | (next & 0x3F);
        }
        constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
        if (c < kSmallest[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            return std::nullopt;
        }
        out.push_back(c);
        i += 1 + extra;
    }
    return out;
}

// Bytes below 128 are the plain characters a name is made of, not the
// code page's picture glyphs.
std::u32string decode_cp437(const std::string& text) {
    std::u32string out;
    for (char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        out.push_back(byte < 0x80 ? char32_t(byte) : cp437_to_unicode(byte));
    }
    return out;
}

std::string encode_utf8(const std::u32string& text) {
    std::string out;
    for (char32_t c : text) append_utf8(out, c);
    return out;
}

// Folds the letters that have a capital form among the code page's
// characters: ASCII, the Latin-1 letters and the Greek capitals.
std::u32string fold_case(std::u32string text) {
    for (char32_t& c : text) {
        if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) ||
            (c >= 0x391 && c <= 0x3A9 && c != 0x3A2)) {
            c += 0x20;
        }
    }
    return text;
}

// A name as the letters it is made of, case folded: UTF-8 when it is valid
// UTF-8, else code-page bytes.
std::u32string name_key(const std::string& text) {
    const std::optional<std::u32string> decoded = decode_utf8(text);
    return fold_case(decoded ? *decoded : decode_cp437(text));
}

// One part of an 8.3 name: '?' matches one character or the end of the part,
// '*' matches the rest of the part.
bool part_matches(const std::u32string& pattern, const std::u32string& text) {
    std::size_t t = 0;
    for (char32_t pc : pattern) {
        if (pc == U'*') return true;
        if (pc == U'?') {
            if (t < text.size()) ++t;
            continue;
        }
        if (t >= text.size() || pc != text[t]) return false;
        ++t;
    }
    return t == text.size();
}

void split_extension(const std::u32string& name, std::u32string* base, std::u32string* ext) {
    const auto p = name.rfind(U'.');
    *base = p != std::u32string::npos ? name.substr(0, p) : name;
    *ext = p != std::u32string::npos ? name.substr(p + 1) : std::u32string();
}

}  // namespace

namespace {

// The entry of `dir` that a typed name stands for, or nothing.
// `typed_missing`: the caller has seen that nothing is at the name as typed.
std::optional<std::string> find_entry(const std::string& dir, const std::string& typed,
                                      bool want_directory, bool typed_missing = false) {
    auto usable = [&](const std::string& name) {
        const std::string path = join(dir, name);
        return want_directory ? is_directory(path) : exists(path);
    };
    const std::u32string as_cp437 = decode_cp437(typed);
    const std::string typed_utf8 = encode_utf8(as_cp437);
    if (!typed_missing && usable(typed)) return typed;
    if (typed_utf8 != typed && usable(typed_utf8)) return typed_utf8;

    // Text from the command line is UTF-8 already; from the screen, code
    // page bytes. Either reading may be the one meant.
    const std::u32string cp437_key = fold_case(as_cp437);
    std::optional<std::u32string> utf8_key;
    if (auto decoded = decode_utf8(typed)) utf8_key = fold_case(*decoded);
    for (const Entry& entry : scanned(dir).entries) {
        const std::string& name = entry.name;
        if (name == "." || name == "..") continue;
        const std::u32string key = name_key(name);
        if ((key == cp437_key || key == utf8_key) && usable(name)) return name;
    }
    return std::nullopt;
}

}  // namespace

std::string find_dos_name(const std::string& typed) {
    if (typed.empty() || exists(typed)) return typed;
    std::string resolved = typed[0] == '/' ? "/" : "";
    std::size_t start = 0;
    while (start < typed.size()) {
        std::size_t end = typed.find('/', start);
        const bool last = end == std::string::npos;
        if (last) end = typed.size();
        const std::string part = typed.substr(start, end - start);
        start = end + 1;
        if (part.empty()) continue;  // "a//b" and a leading '/'
        std::optional<std::string> found;
        if (part == "." || part == "..") {
            found = part;
        } else {
            // A name of one part was looked up as typed already.
            found = find_entry(resolved, part, !last, last && resolved.empty());
        }
        if (!found) {
            // Nothing of this name: the rest stays as typed.
            return join(resolved, typed.substr(end - part.size()));
        }
        resolved = join(resolved, *found);
    }
    return resolved;
}

bool dos_pattern_matches(const std::string& pattern, const std::string& name) {
    std::u32string pbase, pext, nbase, next;
    split_extension(name_key(pattern), &pbase, &pext);
    split_extension(name_key(name), &nbase, &next);
    return part_matches(pbase, nbase) && part_matches(pext, next);
}

std::size_t directory_reads() {
    return reads_of_directories;
}

std::string normal_path(const std::string& path) {
    if (path.empty()) return path;
    const bool root = path.front() == '/';
    // Whether the path ends naming a directory: "a/", "a/.", "a/b/..".
    bool directory = path.back() == '/';
    std::vector<std::string_view> parts;
    const std::string_view text(path);
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('/', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view part = text.substr(start, end - start);
        const bool last = end == text.size();
        start = end + 1;
        if (part.empty()) continue;
        if (part == ".") {
            directory = directory || last;
        } else if (part == ".." && !parts.empty() && parts.back() != "..") {
            parts.pop_back();
            directory = directory || last;
        } else if (part == ".." && root && parts.empty()) {
            // Above the root is the root.
        } else {
            parts.push_back(part);
            if (last) directory = path.back() == '/';
        }
    }
    std::string normal = root ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) normal += '/';
        normal += parts[i];
    }
    if (directory && !parts.empty() && parts.back() != "..") normal += '/';
    return normal.empty() ? "." : normal;
}

bool has_wildcard(const std::string& text) {
    return text.find_first_of("*?") != std::string::npos;
}

std::vector<DosMatch> find_dos_files(const std::string& spec) {
    std::vector<DosMatch> matches;
    SplitPath sp = split_path(spec);
    if (sp.name.empty()) return matches;
    if (!sp.dir.empty()) sp.dir = find_dos_name(sp.dir);
    const DirectoryScan& scan = scanned(sp.dir);
    for (const Entry& entry : scan.entries) {
        const std::string& name = entry.name;
        if (name.empty() || name[0] == '.') continue;
        if (!dos_pattern_matches(sp.name, name)) continue;
        std::string path = join(sp.dir, name);
        // An entry the directory says is an ordinary file is one, on the
        // directory's device: only the others (links, file systems that do
        // not say) cost a stat of their own.
        if (entry.type == DT_REG) {
            matches.push_back({path, name, scan.state.device, entry.inode});
            continue;
        }
        if (entry.type != DT_UNKNOWN && entry.type != DT_LNK) continue;
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        matches.push_back({path, name, st.st_dev, st.st_ino});
    }
    return matches;
}

}  // namespace platform
