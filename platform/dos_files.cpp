#include "platform/dos_files.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>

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

std::vector<std::string> directory_names(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return names;
    while (dirent* e = ::readdir(d)) names.emplace_back(e->d_name);
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool is_regular_file(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

char upper(char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// One part of an 8.3 name: '?' matches one character or the end of the part,
// '*' matches the rest of the part.
bool part_matches(const std::string& pattern, const std::string& text) {
    std::size_t t = 0;
    for (std::size_t p = 0; p < pattern.size(); ++p) {
        char pc = pattern[p];
        if (pc == '*') return true;
        if (pc == '?') {
            if (t < text.size()) ++t;
            continue;
        }
        if (t >= text.size() || upper(pc) != upper(text[t])) return false;
        ++t;
    }
    return t == text.size();
}

void split_extension(const std::string& name, std::string* base, std::string* ext, bool* dot) {
    auto p = name.rfind('.');
    *dot = p != std::string::npos;
    *base = *dot ? name.substr(0, p) : name;
    *ext = *dot ? name.substr(p + 1) : std::string();
}

}  // namespace

std::string find_dos_name(const std::string& path) {
    if (path.empty() || exists(path)) return path;
    SplitPath sp = split_path(path);
    for (const std::string& name : directory_names(sp.dir)) {
        if (::strcasecmp(name.c_str(), sp.name.c_str()) == 0) return join(sp.dir, name);
    }
    return path;
}

bool dos_pattern_matches(const std::string& pattern, const std::string& name) {
    std::string pbase, pext, nbase, next;
    bool pdot = false, ndot = false;
    split_extension(pattern, &pbase, &pext, &pdot);
    split_extension(name, &nbase, &next, &ndot);
    return part_matches(pbase, nbase) && part_matches(pext, next);
}

bool has_wildcard(const std::string& text) {
    return text.find_first_of("*?") != std::string::npos;
}

std::vector<DosMatch> find_dos_files(const std::string& spec) {
    std::vector<DosMatch> matches;
    SplitPath sp = split_path(spec);
    if (sp.name.empty()) return matches;
    for (const std::string& name : directory_names(sp.dir)) {
        if (name.empty() || name[0] == '.') continue;
        if (!dos_pattern_matches(sp.name, name)) continue;
        std::string path = join(sp.dir, name);
        if (!is_regular_file(path)) continue;
        matches.push_back({path, name});
    }
    return matches;
}

}  // namespace platform
