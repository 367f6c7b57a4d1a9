/*
 * Prints the report in a single run over one open scenario file, whose stream, name and record
 * buffer the sections share as file-level state. Each section goes back to the start of the item
 * area, reads every record in order and prints those that match. Finished lines are kept per item,
 * so later sections seldom format again. A short read prints a message, closes the file and
 * returns false, which ends the whole report.
 */
#include "report/item_report.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/item_format.h"
#include "common/scenario_file.h"
#include "common/spell_names.h"
#include "report/item_line.h"

namespace vd {

namespace {

std::FILE* scenario = nullptr;
std::string scenario_name;
ScenarioItemRecord record_buffer{};
// Room for the whole item area: each section's pass is then one read.
char scenario_buffer[1 << 16];

// Five heading lines and the 21 sections A to U make the 26 entries. The letters are fixed text
// here, while the category sections work theirs out, so a change in the order or number of
// categories must be made in both places.
constexpr std::array<const char*, 26> table_of_contents = {
    "Quellmarch Item Lists",
    "",
    "",
    "Table of Contents",
    "",
    "A. Complete Item List",
    "B. Cursed Items",
    "C. Regeneration Items",
    "D. Short Range Weapons",
    "E. Extended Range Weapons",
    "F. Thrown Weapons",
    "G. Long Range Weapons",
    "H. Weapons (AMMO)",
    "I. Accessories",
    "J. Head Armor",
    "K. Upper Armor",
    "L. Lower Armor",
    "M. Gauntlets",
    "N. Footwear",
    "O. Shields",
    "P. Potions",
    "Q. Scrolls",
    "R. Misc Items",
    "S. Food, Keys, Special Ammo",
    "T. Powders",
    "U. Spell Reference",
};

void put(const char* text) {
    std::fputs(text, stdout);
}

// The stream must be open. Whichever section fails calls this itself, so its caller must not close
// again.
void close_scenario() {
    std::fclose(scenario);
    scenario = nullptr;
}

// Each item's line as it was last made: the sections after the first print
// most records again, and a record read back the same has the same line.
struct MadeLine {
    // Tells an entry never filled from one made for a record of zeros, which would otherwise
    // compare equal and print an empty line.
    bool made = false;
    ScenarioItemRecord record{};
    std::string line;
};
std::array<MadeLine, kItemCount> made_lines;

// The item number indexes the table unchecked, so it must lie from 0 to kItemCount - 1. The whole
// record is compared, and any changed byte makes the line anew.
void print_report_line(long n, const ScenarioItemRecord& record) {
    MadeLine& m = made_lines[static_cast<std::size_t>(n)];
    if (!m.made || m.record != record) {
        m.line.clear();
        append_item_line(m.line, n, record);
        m.record = record;
        m.made = true;
    }
    std::fwrite(m.line.data(), 1, m.line.size(), stdout);
}

using ItemFilter = bool (*)(const ScenarioItemRecord&);

// Sections A to C: every record from item 0, the lines of those that match.
bool print_selected_items(const char* title, ItemFilter wanted) {
    rewind_item_area(scenario);
    put(title);
    print_column_header();
    for (long n = 0; n < kItemCount; ++n) {
        // Anything but a full record counts as a failure, including the end of the file before
        // kItemCount records.
        if (read_next_item_record(scenario, record_buffer) != kItemRecordSize) {
            put("Error reading from the file");
            close_scenario();
            return false;
        }
        if (wanted(record_buffer)) print_report_line(n, record_buffer);
    }
    return true;
}

}  // namespace

// The first column is five wide to match the item lines, where a three-place number is followed by
// a bracket and a blank.
void print_column_header() {
    std::printf("%-5s%-22s%-6s%-6s%-4s%-4s%s\n", "Item#", "Item Name", "Dmg/AC", " Pls", "Reg",
                "Crs", "Spec.Abil or Spell#(Lvl)");
}

void print_item_line(long item_number, const ScenarioItemRecord& record) {
    // One buffer for every line of the report.
    static std::string line;
    line.clear();
    append_item_line(line, item_number, record);
    std::fwrite(line.data(), 1, line.size(), stdout);
}

// Needs the stream that print_item_report opened, and must not be called after a section has
// failed, since the stream is then closed and null.
bool print_category_section(std::uint8_t category, const char* name) {
    rewind_item_area(scenario);
    // Sections A to C come before the categories, so category 0 is lettered D and category 16 is
    // T.
    std::printf("\n\n----- %c. %s -----\n", 'D' + category, name);
    print_column_header();
    for (long n = 0; n < kItemCount; ++n) {
        if (read_next_item_record(scenario, record_buffer) != kItemRecordSize) {
            // Names the file actually open, which may be the gold edition's.
            std::printf("Error reading from '%s'", scenario_name.c_str());
            close_scenario();
            return false;
        }
        if (get_u8(record_buffer, item_field::category) == category) {
            print_report_line(n, record_buffer);
        }
    }
    put("\n");
    return true;
}

bool print_item_report() {
    scenario = open_scenario_file(&scenario_name);
    if (!scenario) {
        put("\nError reading from Scenario file\n");
        put("This program must be run in the directory where the\n");
        put("'SCENARIO.DBS' file for Quellmarch\n");
        put("or the 'SCENARIO.GLD' file for Arcanfel Gold\n");
        put("is located\n");
        return false;
    }
    std::setvbuf(scenario, scenario_buffer, _IOFBF, sizeof scenario_buffer);
    rewind_item_area(scenario);
    for (const char* line : table_of_contents) std::printf("%s\n", line);

    // The first section to return false stops the chain, so no later one reads from the closed
    // stream.
    if (!print_selected_items("\n\n----- A. Complete Item List -----\n",
                              [](const ScenarioItemRecord&) { return true; }) ||
        !print_selected_items(
            "\n\n----- B. CURSED ITEMS -----\n",
            [](const ScenarioItemRecord& r) { return get_u8(r, item_field::cursed) != 0; }) ||
        !print_selected_items(
            "\n\n----- C. Regeneration ITEMS -----\n",
            [](const ScenarioItemRecord& r) { return get_u8(r, item_field::regeneration) != 0; })) {
        return false;
    }
    for (int category = 0; category < kItemCategoryCount; ++category) {
        if (!print_category_section(static_cast<std::uint8_t>(category),
                                    item_category_name(category))) {
            return false;
        }
    }
    put("\n----- U. SPELL REFERENCE -----\n");
    // Spells are numbered from 0, their index in the name table.
    for (long i = 0; i < kSpellNameCount; ++i) std::printf("%3ld) %s\n", i, spell_names[i]);
    close_scenario();
    return true;
}

}  // namespace vd
