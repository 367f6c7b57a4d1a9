// Tries the toolkit's three pop-up menus over a filled screen: a titled menu
// with descriptions, a hot-key menu that colours the pattern and a pick list
// that chooses its character.
//
//   menu_demo [--objalloc] [--mouse]
//
// --objalloc takes the menus' save buffers from the movable-block allocator;
// --mouse lets a left click choose an item.
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "platform/console.h"
#include "platform/keys.h"
#include "platform/program_exit.h"
#include "platform/terminal_display.h"
#include "toolkit/menus.h"
#include "toolkit/objalloc.h"
#include "toolkit/screen_primitives.h"
#include "toolkit/window_settings.h"

namespace {

// The choices that outlive one pass of the loop in run. The defaults match the "Light shade" entry
// of kGlyphs and the "Blue" entry of kColours.
struct Pattern {
    std::uint8_t glyph = 176;
    int background = 1;
};

struct Colour {
    const char* item;
    std::uint16_t key;
    int background;
};
// A menu's result is used as an index here, so each label, key and background must stay together
// in one row.
constexpr Colour kColours[] = {
    {"R  Red", 'R', 4}, {"G  Green", 'G', 2}, {"B  Blue", 'B', 1}, {"C  Cyan", 'C', 3}};

struct Glyph {
    const char* item;
    std::uint8_t glyph;
};
constexpr Glyph kGlyphs[] = {{"Light shade", 176},
                             {"Medium shade", 177},
                             {"Dark shade", 178},
                             {"Dots", 250},
                             {"Stars", '*'}};

// Narrows the window to the one row so that clear() paints only that row, in the background set
// just before. The full 80 by 25 window is put back for whatever draws next. Text is cut to 79
// characters, one short of the width, so it doesn't fill the row's last cell.
void put_line(int row, const std::string& text, int foreground, int background) {
    con::set_window(1, row, 80, row);
    con::text_colour(foreground);
    con::text_background(background);
    con::clear();
    con::puts(text.substr(0, 79));
    con::set_window(1, 1, 80, 25);
}

// Repaints the whole screen from its arguments, so a newly chosen pattern shows on the next pass
// of the loop.
void draw_screen(const Pattern& pattern, const std::string& status) {
    tk::fill_screen_rows(23, pattern.glyph, 7, pattern.background);
    put_line(1, " Menu demonstration", 15, 0);
    std::string shown = status;
    // Zero means yes here, as it means success for objalloc_init; mouse_reset in run is the other
    // way round.
    if (tk::objalloc_active() == 0) {
        shown += "  (objalloc: " + std::to_string(tk::objalloc_free_bytes()) + " free)";
    }
    put_line(24, " Last result: " + shown, 14, 0);
    put_line(25, " Enter: open the menu    Esc: quit", 0, 7);
}

// Sets up the display, allocator and mouse, then loops: draw, wait for a key, open the menus on
// Enter. Each menu result goes into `status`, which the next draw_screen shows. Returns 1 if the
// display or the allocator can't be started, 0 after Esc.
int run(bool use_allocator, bool use_mouse) {
    std::string error;
    auto display = platform::make_terminal_display(&error);
    if (!display) {
        std::fprintf(stderr, "menu_demo: %s\n", error.c_str());
        return 1;
    }
    // Comes before attach_display, so on failure the display is still owned by the local variable
    // and goes away with it.
    if (use_allocator && tk::objalloc_init() != 0) {
        std::fprintf(stderr, "menu_demo: the allocator could not be started\n");
        return 1;
    }
    // Ownership moves to the console here; `display` must not be used afterwards.
    con::attach_display(std::move(display));
    con::cursor_shape(platform::CursorShape::hidden);

    tk::WindowSettings settings;
    tk::default_window_settings(&settings);
    // The mouse is reset only when asked for. A result of zero leaves the settings at their
    // defaults and the demo carries on without it.
    if (use_mouse && tk::mouse_reset() != 0) {
        settings.mouse = 1;
        // The driver starts with its pointer hidden; the menus hide and show
        // it around their drawing from this state.
        tk::mouse_cursor(0);
    }

    const char* const main_items[] = {"Colour of the pattern", "Character of the pattern",
                                      "Nothing"};
    const char* const main_descriptions[] = {"A hot-key menu: press R, G, B or C",
                                             "A pick list: arrows and Enter",
                                             "Closes the menu and changes nothing"};
    // Split into parallel arrays, as the menu calls take them, in table order, so a returned index
    // fits kColours directly.
    const char* colour_items[std::size(kColours)];
    std::uint16_t colour_keys[std::size(kColours)];
    for (std::size_t i = 0; i < std::size(kColours); ++i) {
        colour_items[i] = kColours[i].item;
        colour_keys[i] = kColours[i].key;
    }
    const char* glyph_items[std::size(kGlyphs)];
    for (std::size_t i = 0; i < std::size(kGlyphs); ++i) glyph_items[i] = kGlyphs[i].item;

    Pattern pattern;
    std::string status = "none";
    for (;;) {
        draw_screen(pattern, status);
        const int key = con::read_key();
        if (key == key::kEsc) break;
        if (key != key::kEnter) continue;

        // The menus share `settings` through a pointer, so the start item is set to the first one
        // again on each pass instead of relying on what an earlier call left there.
        settings.menu_start_item = 0;
        const int choice = tk::showmenu("Menu demonstration", main_items, main_descriptions,
                                        static_cast<int>(std::size(main_items)), &settings);
        status = "showmenu returned " + std::to_string(choice);
        // The numbers are positions in main_items, so reordering that list means changing these
        // tests. "Nothing" (2) and negative results match neither branch and only update the
        // status.
        if (choice == 0) {
            const int colour =
                tk::showmenu_hotkey("Background", colour_items, nullptr, colour_keys,
                                    static_cast<int>(std::size(colour_items)), &settings);
            status += ", showmenu_hotkey returned " + std::to_string(colour);
            // A negative result must not index the table and keeps the old background. A result of
            // 1 selects the "G  Green" row and sets background 2.
            if (colour >= 0) pattern.background = kColours[colour].background;
        } else if (choice == 1) {
            settings.menu_start_item = 0;
            const int glyph = tk::choose_one(glyph_items, nullptr,
                                             static_cast<int>(std::size(glyph_items)), &settings);
            status += ", choose_one returned " + std::to_string(glyph);
            if (glyph >= 0) pattern.glyph = kGlyphs[glyph].glyph;
        }
    }
    con::detach_display();
    tk::objalloc_shutdown();
    return 0;
}

}  // namespace

// Options are checked before run_program starts, so an unknown one prints the usage and returns 2
// without touching the screen.
int main(int argc, char** argv) {
    bool use_allocator = false;
    bool use_mouse = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--objalloc") == 0) {
            use_allocator = true;
        } else if (std::strcmp(argv[i], "--mouse") == 0) {
            use_mouse = true;
        } else {
            std::fprintf(stderr, "usage: menu_demo [--objalloc] [--mouse]\n");
            return 2;
        }
    }
    return platform::run_program([&] { return run(use_allocator, use_mouse); });
}
