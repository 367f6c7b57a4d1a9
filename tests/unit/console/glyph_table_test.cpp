// The code page 437 glyph table the terminal draws with.
#include <gtest/gtest.h>

#include <set>

#include "platform/cp437.h"

namespace {

using platform::cp437_to_unicode;
using platform::unicode_to_cp437;

TEST(GlyphTable, KnownGlyphsHaveTheirUnicodeCharacters) {
    // The glyph number is an int so that a failure prints it as a number; a std::uint8_t would be
    // streamed as a character.
    const std::pair<int, char32_t> cases[] = {
        {1, U'\u263A'},   {7, U'\u2022'},   {13, U'\u266A'},  {31, U'\u25BC'},  {32, U' '},
        {65, U'A'},       {126, U'~'},      {127, U'\u2302'}, {128, U'\u00C7'}, {158, U'\u20A7'},
        {176, U'\u2591'}, {179, U'\u2502'}, {191, U'\u2510'}, {192, U'\u2514'}, {196, U'\u2500'},
        {217, U'\u2518'}, {218, U'\u250C'}, {195, U'\u251C'}, {180, U'\u2524'}, {224, U'\u03B1'},
        {225, U'\u00DF'}, {227, U'\u03C0'}, {251, U'\u221A'}, {254, U'\u25A0'},
    };
    for (auto [glyph, unicode] : cases) {
        EXPECT_EQ(cp437_to_unicode(static_cast<std::uint8_t>(glyph)), unicode) << glyph;
    }
}

TEST(GlyphTable, EveryPrintableGlyphIsDistinctAndTypedBackToItsByte) {
    std::set<char32_t> seen;
    // Glyph 0 is left out. The way back is checked only from 32 up, so glyphs 1 to 31 need a
    // distinct, non-control character but no particular reverse result.
    for (int glyph = 1; glyph < 256; ++glyph) {
        const char32_t u = cp437_to_unicode(static_cast<std::uint8_t>(glyph));
        EXPECT_TRUE(seen.insert(u).second) << "glyph " << glyph << " shares its character";
        EXPECT_TRUE(u >= 0x20 && u != 0x7F) << "glyph " << glyph << " is a control character";
        if (glyph >= 32) {
            EXPECT_EQ(unicode_to_cp437(u), glyph);
        }
    }
    // A character outside the code page gives -1, which cannot be confused with a glyph number.
    EXPECT_EQ(unicode_to_cp437(U'\u4E00'), -1);
}

}  // namespace
