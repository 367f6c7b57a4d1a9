// Ctrl-Z on the character's screens, reached from the statistics screen as a
// user reaches them: every kind of change taken back one by one to the record
// as it was on entering, one more ringing the bell; the highlight on the field
// that went back and its value shown.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "editor/field_editor.h"
#include "editor/position_editor.h"
#include "editor/screen_settings.h"
#include "editor/screens.h"
#include "editor/statistics_screen.h"
#include "model/character_record.h"
#include "platform/keys.h"
#include "tests/support/record_offsets.h"
#include "tests/support/screen_recorder.h"
#include "toolkit/window_routines.h"

namespace {

using namespace vd;
using vd::test_support::attr;
using vd::test_support::Picture;

constexpr std::uint8_t kHighlight = attr(14, 3);

// Fills the record with a repeating pattern, then sets the few bytes the tests depend on. The name
// is copied with its closing zero, seven bytes in all, so the text ends before the pattern
// resumes.
CharacterRecord sample_record() {
    CharacterRecord r{};
    for (std::size_t i = 0; i < r.size(); ++i) r[i] = static_cast<std::uint8_t>(i * 7 + 3);
    const char name[] = "ISELDA";
    std::copy(name, name + sizeof name, r.begin());
    r[rec::kSpellsKnown] = 0;  // spells 0 to 7 unknown, so that a toggle learns them
    // The pattern alone would give (368 * 7 + 3) mod 256 = 19, the very value a typed 25 is
    // clamped to; that edit would then change nothing and be no undo step.
    r[368] = 5;                // STRENGTH below the 19 that safe editing clamps to
    return r;
}

// The statistics screen with safe editing on and no scenario database.
int statistics(CharacterRecord& record) {
    return statistics_screen(record);
}

// Needs a field editor already open, where Ctrl-Y empties the field. Outside an editor the same
// key is redo, so the keys before this must open one.
std::vector<int> typed(const std::string& text) {
    std::vector<int> keys{key::kCtrlY};
    for (char c : text) keys.push_back(static_cast<unsigned char>(c));
    keys.push_back(key::kEnter);
    return keys;
}

// Keeps the parts in order, so a key's index in the joined script is also the index of the wait
// that reads it.
std::vector<int> join(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

std::vector<int> times(int k, int n) {
    return std::vector<int>(n, k);
}

// Runs a screen over a key script and keeps a trace of it: states[i] and bells[i] are the record
// and the bell count after i keys. The tests find their checkpoints by counting keys in the
// script.
class EditUndoTest : public ::testing::Test {
  protected:
    // Also called by hand between the cases of a table, since the framework calls it just once per
    // test. It resets the records but not states or bells, which run only appends to, so tests
    // that index them clear them first.
    void SetUp() override {
        screen_colours = kDefaultScreenColours;
        tk::default_window_settings(&window_settings);
        tk::setup_win_rtn();
        build_statistics_fields();
        edited = sample_record();
        entry = edited;
    }

    // Runs `screen` over the keys; at every key wait the record and the bells
    // so far are kept. True when the screen returned.
    template <typename Screen, typename Record>
    bool run(Screen screen, const std::vector<int>& keys, Record& edited_record) {
        // The span views the caller's own record, so the hooks see each change as the screen makes
        // it. It also lets one run serve character and position records, whatever their sizes.
        const std::span<std::uint8_t> record(edited_record);
        display = &vd::test_support::attach_recorder();
        for (int k : keys) display->push_key(k);
        // One hook more than there are keys: with three keys, waits 0 to 2 read them and wait 3 is
        // the one at which the script has run out.
        for (std::size_t i = 0; i <= keys.size(); ++i) {
            display->hooks[i] = [this, record] {
                states.emplace_back(record.begin(), record.end());
                bells.push_back(display->bells());
            };
        }
        try {
            screen(edited_record);
        } catch (const platform::ScriptExhausted&) {
            // The normal end of a script that doesn't leave the screen, not a failure; tests
            // expect false and then inspect the last picture.
            return false;
        }
        // A screen that returns on its last key has no further wait, so the final record and bell
        // count are added here. The entry at index keys.size() thus stands for the end of the
        // script.
        states.emplace_back(record.begin(), record.end());
        bells.push_back(display->bells());
        return true;
    }

    // The records the changes went through, each once, in order.
    static std::vector<std::vector<std::uint8_t>> distinct(
        const std::vector<std::vector<std::uint8_t>>& all, std::size_t from, std::size_t to) {
        // Drops only repeats that follow each other, as keys that just move leave the record
        // alone. States A A B B A come out as A B A, so a change back to an earlier value still
        // counts. The index to is not included.
        std::vector<std::vector<std::uint8_t>> out;
        for (std::size_t i = from; i < to; ++i) {
            if (out.empty() || out.back() != all[i]) out.push_back(all[i]);
        }
        return out;
    }

    CharacterRecord edited{};
    // The record the undo steps must come back to. A test that alters edited after SetUp has to
    // copy it here again.
    CharacterRecord entry;
    vd::test_support::RecordingDisplay* display = nullptr;
    std::vector<std::vector<std::uint8_t>> states;
    // Running totals, not bells per key: a 0 at some index means that no key up to there rang.
    std::vector<int> bells;
};

// Each case: keys that make `changes` changes, then as many Ctrl-Z, one Ctrl-Z
// more, and the keys that leave. The undo steps must go back through the
// records the changes made, newest first, to the record on entering.
struct Case {
    const char* what;
    std::vector<int> changes;
    // Undo steps, not keys: moves don't count, and opening, typing and closing an editor make one
    // step together.
    int count;
    // One Esc leaves the statistics screen; a script that ends on a sub-screen needs a second.
    std::vector<int> leave;
};

TEST_F(EditUndoTest, EveryKindOfChangeGoesBackStepByStepToTheEntryThenTheBell) {
    // The first case makes five steps: 25 typed, F3, F8, 77 typed and F4. Its digit 5 opens the
    // editor, and the Ctrl-Y from typed then clears that digit.
    const Case cases[] = {
        {"statistics: Enter edit (safe editing clamps), F3..F8, a digit opening the editor",
         join({{key::kEnter},
               typed("25"),
               {key::kDown, key::kF3, key::kDown, key::kF8, key::kDown},
               {'5'},
               typed("77"),
               {key::kRight, key::kF4}}),
         5,
         {key::kEsc}},
        {"spell book: Enter, the space bar, F2",
         join({{key::kCtrlS, key::kEnter, key::kDown, ' ', key::kRight, key::kF2}}),
         3,
         {key::kEsc, key::kEsc}},
        {"identity: portrait, race and rank typed",
         join({{key::kF10, key::kEnter},
               typed("9"),
               {key::kDown, key::kEnter},
               typed("7"),
               {key::kUp, key::kEnter},
               typed("300")}),
         3,
         {key::kEsc, key::kEsc}},
        {"resistances: base and current",
         join({{key::kCtrlR, key::kEnter},
               typed("200"),
               {key::kRight, key::kEnter},
               typed("10"),
               {key::kDown, key::kEnter},
               typed("0")}),
         3,
         {key::kEsc, key::kEsc}},
        {"inventory: item number, charges, weight, an item from the list",
         join({{key::kTab, key::kEnter},
               typed("5"),
               {key::kDown, key::kF2},
               typed("9"),
               {key::kDown, key::kF3},
               typed("50"),
               {key::kDown, key::kCtrlL, key::kDown, key::kDown, key::kEnter}}),
         4,
         {key::kEsc, key::kEsc}},
        {"across screens: a statistic, a spell, an item, a resistance; undone on the statistics "
         "screen",
         join({{key::kF5, key::kCtrlS, key::kEnter, key::kEsc, key::kTab, key::kEnter},
               typed("3"),
               {key::kEsc, key::kCtrlR, key::kEnter},
               typed("1"),
               {key::kEsc}}),
         4,
         {key::kEsc}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        states.clear();
        bells.clear();
        const std::vector<int> keys = join({c.changes, times(key::kCtrlZ, c.count + 1), c.leave});
        ASSERT_TRUE(run(statistics, keys, edited));
        // This state already holds all the changes, as the wait comes after the last change key.
        const std::size_t first_undo = c.changes.size();  // the wait for the first Ctrl-Z
        const auto forward = distinct(states, 0, first_undo + 1);
        // The extra one is the record on entering. This must stop the test on failure, because the
        // loop below indexes forward by c.count.
        ASSERT_EQ(forward.size(), static_cast<std::size_t>(c.count + 1)) << "changes made";
        EXPECT_EQ(forward.front(), std::vector<std::uint8_t>(entry.begin(), entry.end()));
        for (int u = 1; u <= c.count; ++u) {
            // With three changes, the first Ctrl-Z must give forward[2], the second forward[1] and
            // the third forward[0], the record on entering.
            EXPECT_EQ(states[first_undo + u], forward[c.count - u]) << "after Ctrl-Z number " << u;
        }
        EXPECT_EQ(bells[first_undo + c.count], 0) << "no bell while there was a change to undo";
        // Since the counts run on, 0 before this key and 1 after it pin the bell to the extra
        // Ctrl-Z.
        EXPECT_EQ(bells[first_undo + c.count + 1], 1) << "one Ctrl-Z too many rings the bell";
        EXPECT_EQ(edited, entry) << "the screens left with the record as on entering";
    }
}

// The statistics screen's highlight goes to the field that went back, its
// value as it was shown.
TEST_F(EditUndoTest, TheHighlightGoesToTheFieldThatWentBackWithItsValue) {
    edited[368] = 12;  // STRENGTH
    edited[376] = 40;  // Wand & dagger
    // Taken again, as the two values above were set after SetUp made its copy.
    entry = edited;
    // Both fields are left before the undo: the Up moves off the wand field, so the highlight can
    // be there again only if Ctrl-Z brought it back.
    const std::vector<int> keys =
        join({{key::kEnter},
              typed("15"),
              times(key::kDown, 10),
              {key::kRight, key::kF4, key::kUp, key::kCtrlZ, key::kCtrlZ}});
    ASSERT_FALSE(run(statistics, keys, edited));
    const std::vector<Picture>& p = display->pictures;
    const FieldDescriptor& strength = statistics_fields[0];
    const FieldDescriptor& wand = statistics_fields[27];
    // The last two pictures belong to the waits after the first and the second Ctrl-Z.
    const Picture& after_first = p[p.size() - 2];
    EXPECT_EQ(after_first.attr_at(wand.column, wand.row), kHighlight);
    // The blank after 40 is compared as well, so a digit left over from a longer value would show.
    EXPECT_EQ(after_first.text(wand.row, wand.column, wand.column + 17), "Wand & dagger: 40 ");
    // One Ctrl-Z takes back just the newest change, so STRENGTH still shows the typed 15.
    EXPECT_EQ(after_first.text(strength.row, 1, 16), "    STRENGTH: 15");
    const Picture& after_second = p.back();
    EXPECT_EQ(after_second.attr_at(strength.column, strength.row), kHighlight);
    EXPECT_NE(after_second.attr_at(wand.column, wand.row), kHighlight);
    EXPECT_EQ(after_second.text(strength.row, 1, 16), "    STRENGTH: 12");
    EXPECT_EQ(edited, entry);
}

TEST_F(EditUndoTest, OnTheSubScreensTheHighlightGoesBackToo) {
    struct Place {
        const char* what;
        std::vector<int> keys;
        int column, row;  // the first cell of the field that went back
        const char* shown;
    };
    // Each script changes a field, moves off it and presses Ctrl-Z. In the spell book two Downs
    // reach spell 2, in row 3, and its F shows that the toggle was undone; the other entries check
    // the label alone.
    const Place places[] = {
        {"spell book",
         {key::kCtrlS, key::kDown, key::kDown, key::kEnter, key::kUp, key::kCtrlZ},
         1,
         3,
         "  Psionic Fires: F"},
        {"identity",
         join({{key::kF10, key::kDown, key::kEnter}, typed("3"), {key::kDown}, {key::kCtrlZ}}), 1,
         2, "    Race: "},
        {"resistances",
         join({{key::kCtrlR, key::kRight, key::kEnter}, typed("9"), {key::kLeft, key::kCtrlZ}}), 23,
         4, "     Fire : "},
        {"inventory",
         join({{key::kTab, key::kDown, key::kDown, key::kF2}, typed("1"), {key::kUp, key::kCtrlZ}}),
         1, 5, "3 : "},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.what);
        SetUp();
        ASSERT_FALSE(run(statistics, place.keys, edited));
        const Picture& p = display->pictures.back();
        EXPECT_EQ(p.attr_at(place.column, place.row), kHighlight) << p.dump();
        const std::string shown = place.shown;
        // The end column is inclusive, hence the - 1: the 18 characters of the spell cell run from
        // column 1 to 18.
        EXPECT_EQ(
            p.text(place.row, place.column, place.column + static_cast<int>(shown.size()) - 1),
            shown);
        EXPECT_EQ(edited, entry);
    }
}

TEST_F(EditUndoTest, InsideTheValueEditorCtrlZIsAKeyLikeAnyOther) {
    // The editor takes it as a character: the conversion stops there.
    const std::vector<int> keys = {key::kEnter, key::kCtrlY, '4', key::kCtrlZ, '9', key::kEnter};
    ASSERT_FALSE(run(statistics, keys, edited));
    EXPECT_EQ(edited[368], 4);
    // An undo at this point would have found no change and rung the bell.
    EXPECT_EQ(display->bells(), 0);
}

TEST_F(EditUndoTest, AChangeThatLeavesTheValueIsNoStep) {
    edited[368] = 18;
    entry = edited;
    // F3 stores the 18 that is there; the one Ctrl-Z finds nothing to undo.
    ASSERT_FALSE(run(statistics, {key::kF3, key::kCtrlZ}, edited));
    // The bell is the proof: had F3 been kept as a step, Ctrl-Z would have taken it back in
    // silence.
    EXPECT_EQ(display->bells(), 1);
    EXPECT_EQ(edited, entry);
}

TEST_F(EditUndoTest, EachVisitToTheScreensStartsWithNothingToUndo) {
    ASSERT_TRUE(run(statistics, {key::kF3, key::kEsc}, edited));
    // Holds the change made by F3, from 5 to 18, so the second visit starts from a record that
    // differs from the first one.
    const CharacterRecord after_first_visit = edited;
    ASSERT_TRUE(run(statistics, {key::kCtrlZ, key::kEsc}, edited));
    // The Ctrl-Z of the second visit finds no step, although the first visit left a change behind.
    EXPECT_EQ(display->bells(), 1);
    EXPECT_EQ(edited, after_first_visit);
}

TEST_F(EditUndoTest, ThePositionEditorUndoesItsFieldsBackToTheRecordAsRead) {
    PositionRecord position_record{};
    for (std::size_t i = 0; i < position_record.size(); ++i) {
        position_record[i] = static_cast<std::uint8_t>(i + 1);
    }
    const PositionRecord read = position_record;
    // SetUp builds the statistics fields only, so the position editor's own have to be built here.
    build_position_fields();
    // Two changes, Map# and X, and three Ctrl-Z: the third has nothing left and rings the bell.
    // The x opens the editor, and typed clears it before 65535 goes in.
    const std::vector<int> keys = join({{key::kEnter},
                                        typed("14"),
                                        {key::kDown, key::kDown, 'x'},
                                        typed("65535"),
                                        times(key::kCtrlZ, 3),
                                        {key::kEsc}});
    states.clear();
    bells.clear();
    ASSERT_TRUE(run(position_screen, keys, position_record));
    EXPECT_EQ(position_record, read);
    EXPECT_EQ(display->bells(), 1);
    // Esc is read at the last wait, after the third Ctrl-Z; two pictures earlier is the one after
    // the first.
    const Picture& after_first_undo = display->pictures[display->pictures.size() - 3];
    EXPECT_EQ(after_first_undo.attr_at(1, 5), kHighlight) << "X, the field that went back";
    // The two bytes of X hold 7 and 8 from the pattern, low byte first: 7 + 8 * 256 = 2055.
    EXPECT_EQ(after_first_undo.text(5, 1, 12), "     X: 2055");
    EXPECT_EQ(after_first_undo.text(3, 1, 12), "  Map#: 14  ");
}

}  // namespace

namespace {

// Ctrl-Y puts back what Ctrl-Z took, on every screen of the character, until
// a new change; one more rings the bell.
TEST_F(EditUndoTest, CtrlYRedoesWhatCtrlZTookUntilANewChange) {
    // Hides the Case above within this test; it has no count, since the checks below are written
    // for exactly two changes.
    struct Case {
        const char* what;
        std::vector<int> changes;  // two changes
        std::vector<int> leave;
    };
    const Case cases[] = {
        {"statistics", {key::kF3, key::kDown, key::kF8}, {key::kEsc}},
        {"spell book", {key::kCtrlS, key::kEnter, key::kDown, ' '}, {key::kEsc, key::kEsc}},
        {"inventory",
         join({{key::kTab, key::kEnter}, typed("5"), {key::kDown, key::kF2}, typed("9")}),
         {key::kEsc, key::kEsc}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        states.clear();
        bells.clear();
        const std::vector<int> keys =
            join({c.changes, times(key::kCtrlZ, 2), times(key::kCtrlY, 3), c.leave});
        ASSERT_TRUE(run(statistics, keys, edited));
        const std::size_t first_undo = c.changes.size();
        const auto forward = distinct(states, 0, first_undo + 1);
        ASSERT_EQ(forward.size(), 3u) << "two changes made";
        // Counted in keys from first_undo: 2 is after both undos, 3 and 4 after the redos, and 5
        // after the Ctrl-Y that finds nothing.
        EXPECT_EQ(states[first_undo + 2], forward[0]) << "both undone";
        EXPECT_EQ(states[first_undo + 3], forward[1]) << "the first redone";
        EXPECT_EQ(states[first_undo + 4], forward[2]) << "the second redone";
        EXPECT_EQ(bells[first_undo + 4], 0);
        EXPECT_EQ(bells[first_undo + 5], 1) << "one Ctrl-Y too many rings the bell";
        // Leaving the screen keeps what was redone, so the record ends with both changes in it.
        EXPECT_EQ(std::vector<std::uint8_t>(edited.begin(), edited.end()), forward[2]);
    }
    // A new change after an undo: nothing is left to redo.
    SetUp();
    // STRENGTH goes from 5 to 18, back to 5, then to 100. A redo that outlived the F4 would put 18
    // back and ring no bell.
    ASSERT_FALSE(run(statistics, {key::kF3, key::kCtrlZ, key::kF4, key::kCtrlY}, edited));
    EXPECT_EQ(display->bells(), 1);
    EXPECT_EQ(edited[368], 100) << "F4's change stands";
}

}  // namespace
