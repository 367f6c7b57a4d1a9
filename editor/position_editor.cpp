/*
 * Lets the user edit the party's position record on a screen of its own and hands the result on
 * for writing. edit_position reads the record, fills the shared table position_fields, runs the
 * key loop of position_screen on the record in memory, and passes the record as read and as edited
 * to write_position_visit. Drawing and editing both go through position_fields, so the table must
 * be built before the screen opens. One index stands for the same field in the layout, the label
 * pads, the table and the screen rows.
 */
#include "editor/position_editor.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "editor/field_screen.h"
#include "editor/message_window.h"
#include "editor/screen_settings.h"
#include "editor/screens.h"
#include "editor/visit_write.h"
#include "editor/write_back.h"
#include "model/editor_state.h"
#include "model/record_layout.h"
#include "platform/console.h"
#include "platform/keys.h"

namespace vd {

// Filled by build_position_fields; the drawing and editing code here reads it without checking
// that this was done.
FieldDescriptor position_fields[kPositionFields];

namespace {

using namespace con::colours;

// The blanks before each label; the fields are the layout's, in its order.
constexpr int kLabelPads[kPositionFields] = {2, 0, 5, 5, 0, 4, 4, 4, 4};
// build_position_fields indexes the layout and the pads with one counter, so a layout of another
// length must stop the build instead of being overrun or cut short.
static_assert(std::size(layout::kPositionFields) == kPositionFields);

// Display text only: nothing here reads the numbers back, so choosing a place means typing its
// values into the fields by hand.
constexpr const char* kKnownPlaces[] = {
    "14, 5,0,6 New City (Paluke's)", "21,10,7,5 Ukpyr",          " 0, 5,4,5 Tower of Dane",
    "22, 7,6,6 Giant Cave",          "22, 0,3,5 Witches Cave",   " 7,12,3,6 Haunted Clearing",
    "19, 0,6,2 Munkharama",          " 3, 0,3,5 Orkogre Castle", "18,11,0,0 Rattkin Ruins",
    "20, 4,4,4 City of Sky",         " 9,10,3,3 Isle of Crypts", "25, 1,1,4 Dragon's Cave",
    " 2, 8,1,3 Man o'Tree's grove",  "16, 8,6,3 Nyctalinth",     "14,14,1,5 Wikum PowerBoat",
    "13, 5,2,5 Unknown Forest",
};
// The right-hand table runs out of rows here; the rest goes below the fields.
constexpr int kPlacesOnTheRight = 14;

void draw_facing_legend() {
    con::set_window(40, 2, 80, 6);
    use_colours(kYellow, kBlue);
    con::clear();
    con::print("FACING LEGEND:");
    const std::span<const std::string_view> names = layout::names_of(layout::Names::kFacing);
    for (std::size_t n = 0; n < names.size(); ++n) {
        // A string_view need not end in a NUL, so the length goes along as the precision, which
        // printf-style formats take as an int.
        con::print("\r\n  %d - %.*s", static_cast<int>(n), static_cast<int>(names[n].size()),
                   names[n].data());
    }
}

void draw_known_places() {
    con::set_window(40, 8, 80, 24);
    use_colours(kYellow, kBlack);
    con::clear();
    con::print("Known Positions: (Map,Sub,X,Y) ");
    for (int i = 0; i < static_cast<int>(std::size(kKnownPlaces)); ++i) {
        // Entries 14 and 15, the PowerBoat and the Unknown Forest, land in this left-hand window.
        // It needs no clearing, as draw_position_screen has already cleared the whole screen.
        if (i == kPlacesOnTheRight) con::set_window(1, 13, 40, 24);
        con::print("\r\n%s", kKnownPlaces[i]);
    }
}

void draw_position_field(const PositionRecord& record, int i) {
    draw_field(position_fields[i], record);
}

}  // namespace

void build_position_fields() {
    for (int i = 0; i < kPositionFields; ++i) {
        const layout::Field& f = layout::kPositionFields[i];
        // Field i goes on row 3 + i, under the heading on row 2: field 2, for example, gets 5
        // blanks before its label and row 5.
        set_layout_field(&position_fields[i], f, kLabelPads[i], ": ", 1, 3 + i);
    }
}

void draw_position_screen(const PositionRecord& record) {
    use_colours(kYellow, kBlack);
    con::set_window(1, 1, 80, screen_colours.screen_rows);
    con::clear();
    draw_facing_legend();
    draw_known_places();
    // The legend and the places each left a smaller window set; the fields' rows count from the
    // top of the screen, so the whole window must be back before they are drawn.
    con::set_window(1, 1, 80, screen_colours.screen_rows);
    con::goto_xy(1, 2);
    con::print("Current Location:");
    use_normal_colours();
    for (int i = 0; i < kPositionFields; ++i) draw_field(position_fields[i], record);
    draw_field_legend(kChangeStatLegend, 24);
}

// Changes `record` in place and returns only on Esc, which discards nothing: the caller goes on to
// write with whatever the record then holds.
void position_screen(PositionRecord& record) {
    // The position editor's own undo, back to the record as read on entering.
    EditUndo position_undo;
    // Must come before the first edit, since it fixes the state that undo can lead back to.
    position_undo.start(record);
    FieldScreen screen{kPositionFields, [&record](int i) { draw_position_field(record, i); },
                       [&record] { draw_position_screen(record); }};
    screen.undo = &position_undo;
    screen.which = EditScreen::kPosition;
    open_field_screen(screen);
    for (;;) {
        switch (next_field_key(screen)) {
            case key::kF1:
                show_field_help(
                    screen,
                    {
                        "This screen allows editing of your party's position within the game",
                        "",
                        "Quellmarch uses a type of mapping which roughly equates to regions",
                        "which I call \"Map\"'s and Sub regions which I call \"SubMap\"'s.",
                        "",
                        "It appears that they use a rather smallish square map section ",
                        "(something like 8x8) for each SubMap so don't adjust the X or Y values",
                        "above 8 or so",
                        "",
                        " F1 - help screen",
                        "",
                        "ESC - Exit this screen",
                        kUndoHelpLine,
                    });
                break;
            case key::kEsc:
                leave_field_screen();
                return;
            default:  // Enter and every other key
                // The field number is copied when the key arrives, so the undo entry and the edit
                // name the same field even if screen.current moves meanwhile.
                edit_on_field_screen(screen, [&position_undo, &record, i = screen.current] {
                    position_undo.track(EditScreen::kPosition, i,
                                        [&record, i] { edit_value(position_fields[i], record); });
                });
                break;
        }
    }
}

void edit_position(SaveSession& session, const VisitContext& context) {
    // Nothing is edited, and so nothing written back, unless all 18 bytes were read.
    PositionRecord record{};
    if (!session.read_position_record(record)) {
        show_message(session.last_error + ". The party's position was not changed.");
        return;
    }
    // Copied before position_screen changes the record in place; afterwards the values as read
    // would be lost to write_position_visit.
    const PositionRecord entered = record;
    build_position_fields();
    position_screen(record);
    write_position_visit(session, context, entered, record);
}

}  // namespace vd
