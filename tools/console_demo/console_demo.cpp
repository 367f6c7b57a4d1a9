// A test-only program for the terminal tests: a getstring prompt over a filled
// screen, then a message window with what was typed, until an empty answer.
//   console_demo          the prompt loop
//   console_demo keys     shows the code of every key until 'q'
//   console_demo glyphs   all 256 glyphs and the 16 x 8 colour pairs, until a key
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/console.h"
#include "platform/program_exit.h"
#include "platform/terminal_display.h"
#include "toolkit/line_input.h"
#include "toolkit/screen_primitives.h"
#include "toolkit/window_routines.h"
#include "toolkit/window_settings.h"

namespace {

// Draws the screen that the windows cover. The numbered rows make it easy to see whether a row
// came back in its own place after a restore.
void fill_background() {
    con::text_background(0);
    con::text_colour(7);
    con::clear();
    tk::fill_screen_rows(25, 176, 3, 0);
    for (int row = 2; row <= 24; row += 2) {
        char line[32];
        std::snprintf(line, sizeof line, " BACKGROUND ROW %02d ", row);
        con::text_colour(10);
        tk::put_string_page(50, row, line, 0);
    }
    con::text_background(1);
    con::text_colour(15);
    tk::put_string_page(
        1, 1, "  CONSOLE DEMO                                                                  ",
        0);
    con::text_background(0);
    con::text_colour(7);
}

// Each round redraws the background, asks, and shows the answer in a window. An empty answer ends
// the loop with 0, a false return from getstring with 1.
int prompt_loop() {
    tk::WindowSettings settings;
    tk::default_window_settings(&settings);
    tk::setup_win_rtn();
    char answer[60] = "";
    for (;;) {
        fill_background();
        if (!tk::getstring("Type a name (enter alone exits)", answer, 60, 5, 9, 1, 14, &settings)) {
            return 1;
        }
        con::text_background(0);
        con::text_colour(15);
        char line[100];
        // The answer holds at most 59 characters and its NUL, so the line needs at most 75 of the
        // 100 bytes.
        std::snprintf(line, sizeof line, "Last answer: [%s]", answer);
        tk::put_string_page(1, 25, line, 0);
        if (answer[0] == '\0') return 0;
        // The message window does not save what it covers, so page 1 keeps a copy of the screen
        // until the key is pressed.
        tk::copy_video_page(0, 1);
        std::string message = "You typed: ";
        message += answer;
        tk::messagewindow(message, 14, 0);
        con::read_key();
        tk::copy_video_page(1, 0);
        // Copying the page back restores only the picture. The console window is still the inside
        // of the message frame, and goto_xy and print need the full screen again.
        con::set_window(1, 1, 80, 25);
        con::goto_xy(1, 24);
        con::text_colour(7);
        con::text_background(0);
        con::print("window closed: screen back");
        con::read_key();
        answer[0] = '\0';
    }
}

int show_keys() {
    con::text_background(0);
    con::text_colour(7);
    con::clear();
    con::print("Press keys; q ends.");
    for (int count = 1;; ++count) {
        const int k = con::read_key();
        con::goto_xy(1, 3);
        // The trailing blanks wipe the digits that a longer key code left behind. The 'q' itself
        // is shown too before the loop ends.
        con::print("key #%d: %d      ", count, k);
        if (k == 'q') return 0;
    }
}

int show_glyphs() {
    con::text_background(0);
    con::text_colour(7);
    con::clear();
    for (int c = 0; c < 256; ++c) {
        // Sixteen glyphs to a row, two columns apart: code 178 goes to column 6, row 12. Writing
        // the cells directly shows codes such as 7 and 10 as glyphs instead of acting on them.
        std::uint8_t* cell = platform::video().cell(0, 2 + (c % 16) * 2, 1 + c / 16);
        cell[0] = static_cast<std::uint8_t>(c);
        cell[1] = 0x07;
    }
    for (int bg = 0; bg < 8; ++bg) {
        for (int fg = 0; fg < 16; ++fg) {
            con::text_colour(fg);
            con::text_background(bg);
            char sample[4];
            // The foreground is one hex digit and the background one decimal digit, so foreground
            // 10 on background 3 reads "A3" and stands at column 31, row 21.
            std::snprintf(sample, sizeof sample, "%X%d", fg, bg);
            tk::put_string_page(1 + fg * 3, 18 + bg, sample, 0);
        }
    }
    con::cursor_shape(platform::CursorShape::hidden);
    con::read_key();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Line mode first: this stays in the terminal's scrollback.
    std::printf("console demo starting\n");
    std::string mode = argc > 1 ? argv[1] : "";
    return platform::run_program([&] {
        std::string why;
        auto display = platform::make_terminal_display(&why);
        if (!display) {
            std::fprintf(stderr, "console_demo: %s\n", why.c_str());
            return 1;
        }
        con::attach_display(std::move(display));
        if (mode == "keys") return show_keys();
        if (mode == "glyphs") return show_glyphs();
        // An unknown argument is not refused: it runs the prompt loop too.
        return prompt_loop();
    });
}
