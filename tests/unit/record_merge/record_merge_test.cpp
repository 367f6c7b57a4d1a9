/*
 * Checks merge_visit, which takes a record as the player's visit found it, the player's edited
 * copy and the game's copy, and returns the game's copy with the player's changes put onto it.
 * What counts as changed is decided by comparing the edited copy with the entered one, field by
 * field, with spells taken bit by bit. The helpers read and write fields by key, so the cases need
 * no offsets.
 */
#include "model/record_merge.h"

#include <gtest/gtest.h>

#include <functional>

#include "model/record_layout.h"

namespace vd {
namespace {

using layout::FieldRef;

FieldRef field(std::string_view key) {
    const std::optional<FieldRef> f = layout::find_by_key(layout::kCharacterRecord, key);
    EXPECT_TRUE(f) << key;
    return *f;
}

std::int64_t get(const CharacterRecord& r, std::string_view key) {
    return layout::get_value(field(key), r);
}
void set(CharacterRecord& r, std::string_view key, std::int64_t v) {
    layout::set_value(field(key), r, v);
}

CharacterRecord base_record() {
    CharacterRecord r{};
    // Neighbouring bytes differ, so a value put in the wrong place tends to show. Strength, at
    // 368, starts as 368 * 7 mod 256 = 16, which makes the 18 and the 3 used below real changes.
    for (std::size_t i = 0; i < r.size(); ++i) r[i] = static_cast<std::uint8_t>(i * 7);
    return r;
}

TEST(RecordMergeTest, ThePlayersChangedFieldsGoOntoTheirRecordAndNothingElse) {
    using Change = std::function<void(CharacterRecord&)>;
    struct Case {
        const char* what;
        Change player;
        Change game;
        Change expected;  // on the game's record
    };
    // In the spell case both bits lie in byte 542, which starts as 0xD2. The player's flip gives
    // 0xD3 and the game's gives 0xD0, and the merge must give 0xD1. Taking the whole byte from
    // either side would lose the other's change.
    const Case cases[] = {
        {"different fields: both stay", [](auto& r) { set(r, "strength", 18); },
         [](auto& r) { set(r, "hp", 40); }, [](auto& r) { set(r, "strength", 18); }},
        {"the same field: the player's value, whole", [](auto& r) { set(r, "gold", 256); },
         [](auto& r) { set(r, "gold", 300); }, [](auto& r) { set(r, "gold", 256); }},
        {"changed and changed back is no change",
         [](auto& r) {
             set(r, "strength", get(r, "strength") + 1);
             set(r, "strength", get(r, "strength") - 1);
         },
         [](auto& r) { set(r, "strength", 3); }, [](auto&) {}},
        {"two spells of one byte: each side's bit",
         [](auto& r) { set(r, "spells[0]", !get(r, "spells[0]")); },
         [](auto& r) { set(r, "spells[1]", !get(r, "spells[1]")); },
         [](auto& r) { set(r, "spells[0]", !get(r, "spells[0]")); }},
        {"an inventory entry, member by member", [](auto& r) { set(r, "items[3].charges", 5); },
         [](auto& r) { set(r, "items[3].item", 12); },
         [](auto& r) { set(r, "items[3].charges", 5); }},
        {"a byte no field names is the player's when the visit changed it",
         [](auto& r) {
             for (std::size_t i = 0; i < r.size(); ++i) {
                 if (!layout::record_byte_is_named(i)) {
                     // Flips the first unnamed byte only. The XOR with a nonzero value changes the
                     // byte whatever it held, and the expected change below has to find the same
                     // one.
                     r[i] ^= 0x5A;
                     break;
                 }
             }
         },
         [](auto& r) { set(r, "hp", 1); },
         [](auto& r) {
             for (std::size_t i = 0; i < r.size(); ++i) {
                 if (!layout::record_byte_is_named(i)) {
                     r[i] ^= 0x5A;
                     break;
                 }
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CharacterRecord entered = base_record();
        CharacterRecord edited = entered;
        c.player(edited);
        CharacterRecord theirs = entered;
        c.game(theirs);
        // Starts from the game's finished record, so a field the player left alone must keep the
        // game's value.
        CharacterRecord expected = theirs;
        c.expected(expected);
        EXPECT_EQ(merge_visit(entered, edited, theirs), expected);
    }
}

TEST(RecordMergeTest, APositionMergesByItsFields) {
    PositionRecord entered{};
    PositionRecord edited = entered, theirs = entered;
    // Two separate fields of the position, one changed on each side, so the merge has to take one
    // from either copy.
    const FieldRef x = layout::kPositionRecord[0], y = layout::kPositionRecord[1];
    layout::set_value(x, edited, 4);
    layout::set_value(y, theirs, 9);
    const PositionRecord merged = merge_visit(entered, edited, theirs);
    EXPECT_EQ(layout::get_value(x, merged), 4);
    EXPECT_EQ(layout::get_value(y, merged), 9);
}

}  // namespace
}  // namespace vd
