// make_scenario ITEMS.TSV OUTPUT: writes a scenario database from an item table.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/program_exit.h"
#include "tools/make_scenario/item_table.h"
#include "tools/make_scenario/scenario_database.h"

// Each stage must succeed before the next starts, so a table that can't be read or parsed leaves
// the output path untouched. Returns 2 for a wrong argument count, 1 for a failed read, parse or
// write, and 0 once the database is in place.
int main(int argc, char** argv) {
    return platform::run_program([&] {
        if (argc != 3) {
            std::fprintf(stderr, "usage: make_scenario ITEMS.TSV OUTPUT.DBS\n");
            return 2;
        }
        std::ifstream in(argv[1], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "make_scenario: cannot read %s\n", argv[1]);
            return 1;
        }
        std::ostringstream text;
        // An empty table inserts no characters and sets failbit on `text`; str() is then empty and
        // goes to the parser.
        text << in.rdbuf();
        std::vector<vd::ScenarioItemRecord> records;
        std::string error;
        if (!vd::parse_item_table(text.str(), argv[1], records, error)) {
            std::fprintf(stderr, "make_scenario: %s\n", error.c_str());
            return 1;
        }
        if (!vd::write_file_atomically(argv[2], vd::build_scenario_database(records), error)) {
            std::fprintf(stderr, "make_scenario: %s\n", error.c_str());
            return 1;
        }
        return 0;
    });
}
