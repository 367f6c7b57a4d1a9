/*
 * Runs byte strings through inert_for_terminal and compares each result whole: seven-bit controls
 * come out in caret form (ESC as ^[, 0x7F as ^?), tab, newline and well-formed UTF-8 come out
 * unchanged, and eight-bit controls or malformed UTF-8 come out as \xNN, byte by byte.
 */
#include "model/printable_text.h"

#include <gtest/gtest.h>

namespace vd {
namespace {

TEST(InertForTerminal, NoControlOfEitherSetGetsThroughAndUtf8TextStays) {
    struct Case {
        const char* what;
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"a window title", "\x1b]0;PWN\a", "^[]0;PWN^G"},
        {"hidden text", "\x1b[8mX", "^[[8mX"},
        {"delete", "A\x7f", "A^?"},
        {"line ends and tabs", "a\tb\n", "a\tb\n"},
        {"UTF-8 text", "CAF\xc3\x89.DBS", "CAF\xc3\x89.DBS"},
        {"an eight-bit CSI",
         "\x9b"
         "2J",
         "\\x9B2J"},
        {"a CSI written in UTF-8",
         "\xc2\x9b"
         "2J",
         "\\xC2\\x9B2J"},
        {"a cut-short sequence", "\xe2\x82", "\\xE2\\x82"},
        {"an overlong slash", "\xc0\xaf", "\\xC0\\xAF"},
    };
    for (const Case& c : cases) EXPECT_EQ(inert_for_terminal(c.text), c.shown) << c.what;
}

}  // namespace
}  // namespace vd
