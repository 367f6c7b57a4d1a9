/*
 * Shows messages and questions over the current screen and waits for a key. show_message and ask
 * copy the shown page to page 1, draw the wrapped text in a window, and copy page 1 back once a
 * key is accepted. Page 1 holds a single saved screen, so these two must not be nested. The
 * doubtful-name question clears the console instead and leaves the redrawing to its caller.
 */
#include "editor/message_window.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>

#include "editor/screen_settings.h"
#include "model/editor_state.h"
#include "platform/console.h"
#include "toolkit/screen_primitives.h"
#include "toolkit/window_routines.h"

namespace vd {

namespace {

using namespace con::colours;
constexpr std::size_t kMessageWidth = 60;

// Breaks text into lines of at most kMessageWidth characters at blanks; a
// message of several lines ends each with a line break, as the message
// window measures them.
std::string wrap_message(std::string_view text) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t start = 0;
    while (start < text.size()) {
        // After the last blank find gives npos, so min ends the last word at the end of the text.
        const std::size_t end = std::min(text.find(' ', start), text.size());
        std::string_view word = text.substr(start, end - start);
        start = end + 1;
        if (word.empty()) continue;
        if (!line.empty() && line.size() + 1 + word.size() > kMessageWidth) {
            lines.push_back(line);
            line.clear();
        }
        // A word of 130 characters becomes two lines of 60 and a rest of 10, which following words
        // may join; the rest is never empty.
        while (word.size() > kMessageWidth) {
            if (!line.empty()) lines.push_back(line);
            line.clear();
            lines.emplace_back(word.substr(0, kMessageWidth));
            word.remove_prefix(kMessageWidth);
        }
        if (!line.empty()) line += ' ';
        line += word;
    }
    if (!line.empty()) lines.push_back(line);
    if (lines.size() == 1) return lines.front();
    std::string out;
    for (const std::string& l : lines) out += l + "\r\n";
    return out;
}

}  // namespace

void show_message(const std::string& text) {
    tk::copy_video_page(0, 1);
    tk::messagewindow(wrap_message(text), kYellow, kBlack);
    con::set_window(1, 1, 80, screen_colours.screen_rows);
    tk::beep();
    con::read_key();
    tk::copy_video_page(1, 0);
}

int ask(const std::string& text, const std::string& choices, std::initializer_list<int> keys) {
    std::string body = wrap_message(text);
    // wrap_message ends a one-line text without a line break; without this one the first choice
    // would run on behind it.
    if (body.size() < 2 || body.compare(body.size() - 2, 2, "\r\n") != 0) body += "\r\n";
    body += choices;
    tk::copy_video_page(0, 1);
    tk::messagewindow(body, kYellow, kBlack);
    con::set_window(1, 1, 80, screen_colours.screen_rows);
    tk::beep();
    int answer = 0;
    for (;;) {
        const int k = con::read_key();
        // toupper is defined only for character values, so codes from 128 up stay as they are.
        // Letters in `keys` must be capitals to match.
        const int folded = k < 128 ? std::toupper(k) : k;
        if (std::find(keys.begin(), keys.end(), folded) != keys.end()) {
            answer = folded;
            break;
        }
        tk::beep();
    }
    tk::copy_video_page(1, 0);
    return answer;
}

bool ask_about_doubtful_name(const std::array<char, 9>& name) {
    use_colours(kWhite, kBlack);
    con::clear();
    con::print(" There is an apparent problem with one of the character\r\n");
    con::print("names.\r\n\r\n");
    con::print("\" ");
    con::print_glyphs(name.data());  // as read, but never a control of the terminal
    con::print(" \" appears to be a BAD name.\r\n");
    con::print("Keep This as a character (Y/N/Enter = No)");
    return con::read_key() == 'Y';
}

}  // namespace vd
