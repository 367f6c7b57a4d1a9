#include "platform/curses_library.h"

#include <dlfcn.h>

#include <string_view>
#include <type_traits>

namespace platform {

namespace {

struct Loaded {
    CursesLibrary library;
    std::string error;  // empty when loaded
};

// The loader's reason, without the library's name it starts with: the line
// names the library itself.
std::string loader_reason() {
    const char* text = dlerror();
    std::string_view reason = text != nullptr ? text : "unknown reason";
    const std::string_view name = kCursesLibraryName;
    if (const std::size_t colon = reason.find(": ");
        colon != std::string_view::npos && colon >= name.size() &&
        reason.substr(colon - name.size(), name.size()) == name) {
        reason.remove_prefix(colon + 2);
    }
    return std::string(reason);
}

Loaded load() {
    Loaded loaded;
    const auto fail = [&](const std::string& reason) {
        loaded.error =
            std::string("cannot load the terminal library ") + kCursesLibraryName + ": " + reason;
        return loaded;
    };
    // Bound at once: a library that lacks a function fails here, before the
    // screen is taken, not halfway through a session.
    void* handle = dlopen(kCursesLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return fail(loader_reason());
    // Looked up through the library's own handle, which reaches its terminfo
    // part (tigetstr, tiparm ...) too.
    const auto find = [&](auto& into, const char* name) {
        dlerror();
        void* symbol = dlsym(handle, name);
        if (symbol == nullptr) return false;
        into = reinterpret_cast<std::remove_reference_t<decltype(into)>>(symbol);
        return true;
    };
    CursesLibrary& lib = loaded.library;
#define VD_CURSES_FIND(name) \
    if (!find(lib.name, #name)) return fail(loader_reason());
    VD_CURSES_FUNCTIONS(VD_CURSES_FIND)
#undef VD_CURSES_FIND
    const bool variables_found =
        find(lib.stdscr_variable, "stdscr") && find(lib.curscr_variable, "curscr") &&
        find(lib.lines_variable, "LINES") && find(lib.cols_variable, "COLS") &&
        find(lib.colors_variable, "COLORS") && find(lib.color_pairs_variable, "COLOR_PAIRS") &&
        find(lib.cur_term_variable, "cur_term");
    if (!variables_found) return fail(loader_reason());
    return loaded;
}

}  // namespace

const CursesLibrary* curses_library(std::string* error) {
    static const Loaded loaded = load();
    if (!loaded.error.empty()) {
        if (error) *error = loaded.error;
        return nullptr;
    }
    return &loaded.library;
}

}  // namespace platform
