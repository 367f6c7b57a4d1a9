// The wide ncurses library, loaded when the terminal display is first made.
//
// Most runs (batch mode, the listing, the commands by field name, tallymar)
// never draw a screen; linked, the library and its terminfo part would cost
// each of them half of its start in the dynamic loader. So nothing links it:
// its headers give the types and constants, and the functions and variables
// the display uses are looked up in the library the build found, by the name
// it is installed under, once.
//
// The header's macros that stand for a function on stdscr (erase, refresh,
// getch ...) refer to the library's symbols: the caller uses the w* forms
// through this table, with screen().
#pragma once

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>
// term.h names every terminfo capability as a macro; these are words here.
#undef tone
#undef lines
#undef columns
// Called through the table; some builds of the header make it a macro.
#undef wattrset

#include <string>

#if NCURSES_REENTRANT
#error "stdscr, LINES and COLS are functions in a reentrant ncurses; look those up instead"
#endif

namespace platform {

// The name the library is loaded by, as the headers' version has it.
#define VD_CURSES_STRINGIFY2(x) #x
#define VD_CURSES_STRINGIFY(x) VD_CURSES_STRINGIFY2(x)
inline constexpr const char* kCursesLibraryName =
    "libncursesw.so." VD_CURSES_STRINGIFY(NCURSES_VERSION_MAJOR);
#undef VD_CURSES_STRINGIFY
#undef VD_CURSES_STRINGIFY2

// Every function the display calls, by its name in the library.
#define VD_CURSES_FUNCTIONS(X) \
    X(beep)                    \
    X(clearok)                 \
    X(curs_set)                \
    X(del_curterm)             \
    X(delscreen)               \
    X(endwin)                  \
    X(has_colors)              \
    X(init_pair)               \
    X(intrflush)               \
    X(keypad)                  \
    X(leaveok)                 \
    X(meta)                    \
    X(napms)                   \
    X(newterm)                 \
    X(noecho)                  \
    X(nonl)                    \
    X(putp)                    \
    X(raw)                     \
    X(scrollok)                \
    X(set_term)                \
    X(setcchar)                \
    X(setupterm)               \
    X(start_color)             \
    X(tigetflag)               \
    X(tigetstr)                \
    X(tiparm)                  \
    X(use_default_colors)      \
    X(wadd_wch)                \
    X(waddnstr)                \
    X(wattrset)                \
    X(werase)                  \
    X(wgetch)                  \
    X(wmove)                   \
    X(wrefresh)                \
    X(wtimeout)

struct CursesLibrary {
#define VD_CURSES_MEMBER(name) decltype(&::name) name = nullptr;
    VD_CURSES_FUNCTIONS(VD_CURSES_MEMBER)
#undef VD_CURSES_MEMBER

    // The library's variables, read through these each time: a resize changes
    // LINES and COLS, newterm and set_term change the windows.
    WINDOW** stdscr_variable = nullptr;
    WINDOW** curscr_variable = nullptr;
    int* lines_variable = nullptr;
    int* cols_variable = nullptr;
    int* colors_variable = nullptr;
    int* color_pairs_variable = nullptr;
    TERMINAL** cur_term_variable = nullptr;

    WINDOW* screen() const {
        return *stdscr_variable;
    }
    WINDOW* current_screen() const {
        return *curscr_variable;
    }
    int lines() const {
        return *lines_variable;
    }
    int cols() const {
        return *cols_variable;
    }
    int colors() const {
        return *colors_variable;
    }
    int color_pairs() const {
        return *color_pairs_variable;
    }
    TERMINAL* terminal() const {
        return *cur_term_variable;
    }
};

// The library, loaded at the first call and kept; null when it cannot be
// loaded, with a line in *error that names the library and the loader's reason
// (the same line on every later call).
const CursesLibrary* curses_library(std::string* error);

}  // namespace platform
