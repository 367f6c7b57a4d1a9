// The toolkit's interactive pieces on any texts and any keys: the three
// menus, the framed line input and the selection list.
//
// Input: six bytes (which piece, the menu's start item, left column and top
// row, a width or record size, spare), then the texts up to the first line
// feed, separated by '|' (a menu's title and items, the prompt and initial
// text, or the list's entries), then the keys (see key_from_byte).
//
// After every run: the console window is the whole screen; a menu returns -1
// or an item's index and, when it showed, puts back every cell it covered; the
// line input puts back the screen and leaves a text that fits its field; the
// list returns -1 with an empty result or an entry's index with that entry's
// text. Buffers are exactly as large as the interfaces ask, so that a write
// past them is caught.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/console.h"
#include "platform/video_memory.h"
#include "toolkit/line_input.h"
#include "toolkit/menus.h"
#include "toolkit/selection_list.h"
#include "toolkit/window_routines.h"
#include "toolkit/window_settings.h"

namespace {

constexpr std::size_t kMaxTexts = 40;

std::vector<std::string> split_texts(std::string_view line) {
    std::vector<std::string> texts;
    std::string text;
    for (char c : line) {
        if (c == '|') {
            texts.push_back(text);
            text.clear();
        } else if (static_cast<unsigned char>(c) >= 32) {
            // Control characters would move the console's cursor: a caller's text holds none.
            text += c;
        }
    }
    texts.push_back(text);
    if (texts.size() > kMaxTexts) texts.resize(kMaxTexts);
    return texts;
}

std::vector<std::uint8_t> fill_screen() {
    platform::VideoMemory& vm = platform::video();
    for (int i = 0; i < platform::VideoMemory::kPageBytes; i += 2) {
        vm.page(0)[i] = static_cast<std::uint8_t>(33 + (i * 7) % 90);
        vm.page(0)[i + 1] = static_cast<std::uint8_t>((i * 13) % 128);
    }
    return {vm.page(0), vm.page(0) + platform::VideoMemory::kPageBytes};
}

void expect_screen(const std::vector<std::uint8_t>& before, const char* what) {
    const std::uint8_t* now = platform::video().page(0);
    for (int i = 0; i < platform::VideoMemory::kColumns * platform::VideoMemory::kRows * 2; ++i) {
        if (now[i] != before[i]) {
            fuzz::fail("%s did not put back the cell at column %d, row %d", what, (i / 2) % 80 + 1,
                       i / 160 + 1);
        }
    }
}

void expect_whole_screen(const char* what) {
    if (con::window_left() != 1 || con::window_top() != 1 || con::window_right() != 80 ||
        con::window_bottom() != 25) {
        fuzz::fail("after %s the console window is (%d,%d)-(%d,%d)", what, con::window_left(),
                   con::window_top(), con::window_right(), con::window_bottom());
    }
}

void run_menu(int which, const std::vector<std::string>& texts, tk::WindowSettings& settings,
              const std::vector<std::uint8_t>& before) {
    const bool titled = which != 2;
    const std::size_t first_item = titled ? 1 : 0;
    if (texts.size() <= first_item) return;
    std::vector<const char*> items;
    std::vector<std::string> descriptions_text;
    std::vector<const char*> descriptions;
    std::vector<std::uint16_t> codes;
    for (std::size_t i = first_item; i < texts.size(); ++i) {
        items.push_back(texts[i].c_str());
        descriptions_text.push_back("about " + texts[i]);
        codes.push_back(texts[i].empty() ? 0 : static_cast<std::uint8_t>(texts[i][0]));
    }
    for (const std::string& d : descriptions_text) descriptions.push_back(d.c_str());
    const int count = static_cast<int>(items.size());
    const char* const* with = (settings.mouse & 2) ? descriptions.data() : nullptr;
    settings.mouse = 0;
    int result = -2;
    fuzz::run_guarded([&] {
        if (which == 0)
            result = tk::showmenu(texts[0].c_str(), items.data(), with, count, &settings);
        if (which == 1) {
            result = tk::showmenu_hotkey(texts[0].c_str(), items.data(), with, codes.data(), count,
                                         &settings);
        }
        if (which == 2) result = tk::choose_one(items.data(), with, count, &settings);
        return 0;
    });
    if (result == -2) return;  // the keys ran out inside
    if (result < -1 || result >= count) fuzz::fail("a menu of %d items returned %d", count, result);
    if (settings.menu_start_item < 0 || settings.menu_start_item >= count) {
        if (result != -1)
            fuzz::fail("the menu left its start item at %d", settings.menu_start_item);
    }
    if (result >= 0) expect_screen(before, "a menu");
    expect_whole_screen("a menu");
}

void run_line_input(const std::vector<std::string>& texts, int width_byte, int left, int top,
                    const tk::WindowSettings& settings, const std::vector<std::uint8_t>& before) {
    const int width = 1 + width_byte % 70;
    const std::string prompt = texts[0];
    // The box must fit on the screen: that is the caller's part.
    const int inner =
        static_cast<int>(prompt.size()) > width ? static_cast<int>(prompt.size()) + 3 : width;
    const int box_left = 1 + left % 80;
    const int box_top = 1 + top % 23;
    if (box_left + inner + 1 > 80 || prompt.size() > 70) return;
    std::vector<char> buffer(static_cast<std::size_t>(width), '\0');
    if (texts.size() > 1) {
        std::strncpy(buffer.data(), texts[1].c_str(), buffer.size() - 1);
    }
    bool shown = false;
    const fuzz::Outcome outcome = fuzz::run_guarded([&] {
        shown = tk::getstring(prompt.c_str(), buffer.data(), width, box_left, box_top, 1, 14,
                              &settings);
        return 0;
    });
    if (outcome.end != fuzz::End::kReturned || !shown) return;
    const std::size_t length = strnlen(buffer.data(), buffer.size());
    if (length >= buffer.size()) fuzz::fail("the line input left no terminating NUL");
    if (length > 0 && buffer[length - 1] == ' ') fuzz::fail("the line input kept a trailing blank");
    expect_screen(before, "the line input");
    expect_whole_screen("the line input");
}

void run_selection(const std::vector<std::string>& texts, int stride_byte,
                   const tk::WindowSettings& settings) {
    const int stride = 1 + stride_byte % 78;
    const int count = static_cast<int>(texts.size());
    std::vector<char> entries(static_cast<std::size_t>(stride) * count, '\0');
    for (int i = 0; i < count; ++i) {
        std::strncpy(&entries[static_cast<std::size_t>(i) * stride], texts[i].c_str(),
                     static_cast<std::size_t>(stride));
    }
    std::vector<char> result(static_cast<std::size_t>(stride), 'x');
    int chosen = -2;
    fuzz::run_guarded([&] {
        chosen = tk::selection_screen(entries.data(), "  pick one", result.data(), stride, count,
                                      &settings);
        return 0;
    });
    if (chosen == -2) return;
    if (chosen < -1 || chosen >= count)
        fuzz::fail("a list of %d entries returned %d", count, chosen);
    if (chosen == -1 && result[0] != '\0') fuzz::fail("Esc left text in the list's result");
    if (chosen >= 0) {
        // A text that fills its whole record loses its last character to the NUL.
        const char* entry = &entries[static_cast<std::size_t>(chosen) * stride];
        const std::size_t length = std::min(strnlen(entry, static_cast<std::size_t>(stride)),
                                            static_cast<std::size_t>(stride - 1));
        if (std::memcmp(result.data(), entry, length) != 0 || result[length] != '\0') {
            fuzz::fail("the list returned entry %d with another text", chosen);
        }
    }
    expect_whole_screen("the selection list");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 6) return -1;
    const int which = data[0] % 5;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 6, size - 6);
    const std::size_t texts_end = rest.find('\n');
    const std::vector<std::string> texts = split_texts(rest.substr(0, texts_end));
    std::vector<int> keys;
    if (texts_end != std::string_view::npos) {
        for (char c : rest.substr(texts_end + 1)) {
            keys.push_back(fuzz::key_from_byte(static_cast<std::uint8_t>(c)));
        }
    }

    fuzz::reset_program_state();
    fuzz::attach_keys(keys);
    tk::WindowSettings settings{};
    tk::default_window_settings(&settings);
    tk::setup_win_rtn();
    settings.menu_start_item = static_cast<std::int8_t>(data[1]);
    settings.menu_left_column = data[2] % 90;
    settings.menu_top_row = data[3] % 30;
    settings.mouse = data[5];
    const std::vector<std::uint8_t> before = fill_screen();

    if (which <= 2) {
        run_menu(which, texts, settings, before);
    } else if (which == 3) {
        run_line_input(texts, data[4], data[2], data[3], settings, before);
    } else {
        settings.mouse = 0;
        run_selection(texts, data[4], settings);
    }
    fuzz::reset_program_state();
    return 0;
}
