// Entry points of the editor's screens. Each screen is modal, edits the
// record it is given in place (the position editor the save file's position
// record) and returns when the user presses Esc.
#pragma once

#include "editor/edit_undo.h"
#include "editor/visit_write.h"
#include "model/character_record.h"
#include "model/save_session.h"
#include "model/scenario_database.h"

namespace vd {

// A character on its screens: the record they edit, the one undo they
// share, which goes back as far as the record was when its screens were
// entered, and the scenario database the inventory refills entries from
// (none: they are cleared instead).
struct EditedCharacter {
    explicit EditedCharacter(CharacterRecord& edited, ScenarioDatabase* database = nullptr)
        : record(edited), scenario(database) {
        undo.start(record);
    }
    CharacterRecord& record;
    EditUndo undo;
    ScenarioDatabase* scenario;
};

// What the main screen hands a character's screens besides the record.
struct CharacterSettings {
    bool safe_editing = true;  // Enter holds a value to its field's safe range
    ScenarioDatabase* scenario = nullptr;
};

void build_statistics_fields();  // once at start-up
// The statistics screen and the screens it opens; returns 0.
int statistics_screen(CharacterRecord& record, const CharacterSettings& settings = {});

void spell_book_screen(EditedCharacter& character);
void identity_screen(EditedCharacter& character);
void resistances_screen(EditedCharacter& character);
void inventory_screen(EditedCharacter& character);
// F1 on the main screen: the party's position read, edited and written back.
// A game save meanwhile meets the edits as write_position_visit says.
void edit_position(SaveSession& session, const VisitContext& context = {});

}  // namespace vd
