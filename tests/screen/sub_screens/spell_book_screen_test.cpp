/*
 * Drives the spell book screen with scripted keys on a headless console and checks the grid it
 * draws, its moves and toggles, and the record bytes it leaves. A script without Esc runs out
 * while the screen still waits, so run gives false and the picture can be read; one that ends in
 * Esc lets the screen return, and record_ then holds the result. A spell's number ties the two
 * sides together: spell_cell turns it into a screen position, and the same number picks a bit in
 * the 12 spell bytes.
 */
#include <algorithm>
#include <array>

#include "common/spell_names.h"
#include "editor/screens.h"
#include "platform/console.h"
#include "sub_screen_fixture.h"
#include "tests/support/record_offsets.h"

namespace {

using namespace subtest;

// Four columns of 24 rows on the screen and 12 bytes of 8 bits in the record both come to 96.
constexpr int kSpells = 96;
constexpr std::size_t kFirst = vd::rec::kSpellsKnown;
constexpr std::size_t kBytes = 12;

// The grid fills downwards, with rows counted from 1. Spell 30 gives 30 / 24 = 1 and 30 % 24 = 6,
// so column 20, row 7. An i outside 0 to 95 would index past the four columns.
Cell spell_cell(int i) {
    constexpr int columns[] = {1, 20, 40, 60};
    return {columns[i / 24], i % 24 + 1};
}

// The T/F letter is the last of the 18 characters of a spell's cell.
char flag_of(int i) {
    const Cell c = spell_cell(i);
    return platform::char_at(c.column + 17, c.row);
}

// Looks at the T/F letters alone, in spell order, so the index found is the spell number; -1 means
// that no letter, or more than one, has the highlight colours.
int highlighted_spell() {
    std::vector<Cell> letters;
    for (int i = 0; i < kSpells; ++i)
        letters.push_back({spell_cell(i).column + 17, spell_cell(i).row});
    return highlighted(letters);
}

class SpellBookTest : public SubScreenTest {
  protected:
    void set_spell_bytes(std::uint8_t value) {
        std::fill_n(record_.begin() + kFirst, kBytes, value);
    }
};

TEST_F(SpellBookTest, DrawsTheGridOfTheFirst96NamesRightAligned) {
    set_spell_bytes(0);
    ASSERT_FALSE(run(vd::spell_book_screen, {}));
    EXPECT_EQ(text_at(1, 1, 18), "   Energy Blast: F");
    EXPECT_EQ(text_at(1, 24, 18), "    Deep Freeze: F");
    EXPECT_EQ(text_at(20, 1, 18), " Draining Cloud: F");
    EXPECT_EQ(text_at(20, 24, 18), "    Knock Knock: F");
    EXPECT_EQ(text_at(40, 1, 18), "         Blades: F");
    EXPECT_EQ(text_at(40, 24, 18), "       Illusion: F");
    EXPECT_EQ(text_at(60, 1, 18), "     Wizard Eye: F");
    EXPECT_EQ(text_at(60, 24, 18), "     Death Wish: F");
    // The longest names with ": " fill the 17 characters exactly.
    EXPECT_EQ(text_at(1, 6, 18), "Dazzling Lights: F");
    EXPECT_EQ(text_at(1, 9, 18), "Prismic Missile: F");
    EXPECT_EQ(text_at(40, 14, 18), "Cure Lesser Cnd: F");
    EXPECT_EQ(text_at(60, 11, 18), "Enchanted Blade: F");
    EXPECT_EQ(platform::row_trimmed(25),
              " ESC-Exit/Save Enter-Get/UnGet spell   Arrows-move   F1-HELP");
    EXPECT_EQ(platform::attr_at(2, 25), kLegendAttr);
    EXPECT_EQ(platform::attr_at(1, 2), kNormalAttr);
    EXPECT_EQ(platform::attr_at(80, 12), kNormalAttr);  // cleared in 14 on 1
    EXPECT_EQ(highlighted_spell(), 0);
}

TEST_F(SpellBookTest, NamesAfterTheFirst96AreNotShown) {
    set_spell_bytes(0);
    ASSERT_FALSE(run(vd::spell_book_screen, {}));
    const std::string screen = platform::screen_dump();
    for (int i = kSpells; i < vd::kSpellNameCount; ++i) {
        EXPECT_EQ(screen.find(vd::spell_names[i]), std::string::npos) << vd::spell_names[i];
    }
}

TEST_F(SpellBookTest, CopyInShowsEachBitAsItsOwnSpell) {
    // Spell i is bit i mod 8 of byte 542 + i / 8: light one spell per byte.
    for (std::size_t b = 0; b < kBytes; ++b) record_[kFirst + b] = 1u << (b % 8);
    ASSERT_FALSE(run(vd::spell_book_screen, {}));
    for (int i = 0; i < kSpells; ++i) {
        // The diagonal pattern gives neighbouring bytes different bits, so a shifted byte or a
        // reversed bit order shows. Spell 9 is bit 1 of byte 1 and known; spell 10 is bit 2 of
        // byte 1 and not.
        const bool known = i % 8 == (i / 8) % 8;
        EXPECT_EQ(flag_of(i), known ? 'T' : 'F') << "spell " << i;
    }
}

TEST_F(SpellBookTest, AllBitsSetShowsEverySpellKnown) {
    set_spell_bytes(255);
    ASSERT_FALSE(run(vd::spell_book_screen, {}));
    for (int i = 0; i < kSpells; ++i) EXPECT_EQ(flag_of(i), 'T') << "spell " << i;
}

TEST_F(SpellBookTest, LightningAloneIsTheTopBitOfTheFirstByte) {
    set_spell_bytes(0);
    const vd::CharacterRecord before = record_;
    ASSERT_TRUE(
        run(vd::spell_book_screen, keys_then(repeat(key::kDown, 7), {key::kEnter, key::kEsc})));
    // Seven Downs lead from spell 0 to spell 7, which is bit 7 of byte 0: 1 << 7 = 128. The whole
    // record is compared, so a stray write elsewhere fails too.
    vd::CharacterRecord expected = before;
    expected[kFirst] = 128;
    EXPECT_EQ(record_, expected);
    EXPECT_EQ(text_at(1, 8, 18), "      Lightning: T");
}

TEST_F(SpellBookTest, TogglingChangesOneBitAndLeavesTheRestOfTheRecord) {
    struct Case {
        std::uint8_t start;
        std::vector<int> keys;
        std::size_t byte;
        std::uint8_t expected;
    };
    // Up from spell 0 wraps to 95: byte 95 / 8 = 11, bit 95 % 8 = 7, value 128. Left from 0 lands
    // on 72: byte 9, bit 0, and 255 without that bit is 254.
    const std::vector<Case> cases = {
        {255, {key::kEnter}, kFirst, 254},                  // spell 0 taken away
        {0, {' '}, kFirst, 1},                              // the space bar toggles too
        {0, {'x'}, kFirst, 1},                              // so does any unlisted key
        {0, {key::kEnter, key::kEnter}, kFirst, 0},         // twice is no change
        {0, {key::kUp, key::kEnter}, kFirst + 11, 128},     // spell 95
        {0, {key::kRight, key::kEnter}, kFirst + 3, 1},     // spell 24
        {255, {key::kLeft, key::kEnter}, kFirst + 9, 254},  // spell 72
    };
    for (const Case& c : cases) {
        // Each run writes its result into record_, so every case needs a fresh one.
        record_ = patterned_record();
        set_spell_bytes(c.start);
        vd::CharacterRecord expected = record_;
        expected[c.byte] = c.expected;
        ASSERT_TRUE(run(vd::spell_book_screen, keys_then(c.keys, {key::kEsc})));
        EXPECT_EQ(record_, expected) << "byte " << c.byte;
    }
}

TEST_F(SpellBookTest, F2GrantsEverySpellAndTouchesNothingElse) {
    set_spell_bytes(0);
    // A mix of set and clear bits tells granting from flipping: flipped, 0x5A would become 0xA5
    // and not 255.
    record_[kFirst + 4] = 0x5A;
    vd::CharacterRecord expected = record_;
    std::fill_n(expected.begin() + kFirst, kBytes, 255);
    ASSERT_TRUE(run(vd::spell_book_screen, {key::kF2, key::kEsc}));
    EXPECT_EQ(record_, expected);
    for (int i = 0; i < kSpells; ++i) EXPECT_EQ(flag_of(i), 'T') << "spell " << i;
}

TEST_F(SpellBookTest, EscWithoutChangesKeepsTheBytes) {
    // The spell bytes keep the fixture's pattern here, so a bit lost or moved between record and
    // screen would show.
    const vd::CharacterRecord before = record_;
    ASSERT_TRUE(run(vd::spell_book_screen, {key::kDown, key::kRight, key::kEsc}));
    EXPECT_EQ(record_, before);
    EXPECT_EQ(platform::attr_at(1, 25), kHighlightAttr);  // last line cleared on the way out
    EXPECT_EQ(con::window_left(), 1);
    EXPECT_EQ(con::window_top(), 1);
    EXPECT_EQ(con::window_right(), 80);
    EXPECT_EQ(con::window_bottom(), 25);
}

TEST_F(SpellBookTest, MovesWrapAcrossColumnsAndEnds) {
    struct Case {
        int start;
        int key;
        int end;
    };
    // Left and Right move by 24, Up and Down by 1, all modulo 96: 95 + 24 = 119 gives 23, and 0 -
    // 24 gives 72.
    const Case cases[] = {
        {0, key::kLeft, 72},  {95, key::kRight, 23}, {23, key::kDown, 24},  {0, key::kUp, 95},
        {95, key::kDown, 0},  {30, key::kLeft, 6},   {30, key::kRight, 54}, {71, key::kRight, 95},
        {72, key::kRight, 0}, {24, key::kLeft, 0},   {24, key::kUp, 23},
    };
    for (const Case& c : cases) {
        // The highlight starts on spell 0, so c.start Downs bring it to the start cell. Without an
        // Esc the grid stays up to be read.
        ASSERT_FALSE(run(vd::spell_book_screen, keys_then(repeat(key::kDown, c.start), {c.key})));
        EXPECT_EQ(highlighted_spell(), c.end) << "start " << c.start << " key " << c.key;
    }
}

TEST_F(SpellBookTest, HelpPageListsTheKeysThenTheGridReturns) {
    set_spell_bytes(0);
    ASSERT_FALSE(run(vd::spell_book_screen, {key::kDown, key::kF1}));
    EXPECT_EQ(platform::row_trimmed(2), "  F1 - help screen");
    EXPECT_EQ(platform::row_trimmed(4), "  F2 - Turn on ALL Spells");
    EXPECT_NE(platform::screen_dump().find(
                  "-- Hit any Key to continue --     (Alt+1 .. Alt+0 work as F1 .. F10)"),
              std::string::npos);

    // An extended key dismisses the page whole: its code is not taken as a toggle.
    const vd::CharacterRecord before = record_;
    // Any unlisted key toggles in the grid, so a leftover part of F5 would flip spell 1 and change
    // the record.
    ASSERT_TRUE(run(vd::spell_book_screen, {key::kDown, key::kF1, key::kF5, key::kEsc}));
    EXPECT_EQ(record_, before);
    EXPECT_EQ(text_at(1, 1, 18), "   Energy Blast: F");
    EXPECT_EQ(highlighted_spell(), 1);
}

}  // namespace
