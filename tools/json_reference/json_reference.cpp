// Writes the reference of JSON format 1 from the record layout: the JSON
// Schema (--schema) or the manual page veldrin-json(5) (--manual).
#include "commands/json_reference.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    std::string text;
    if (argc == 2 && std::strcmp(argv[1], "--schema") == 0) {
        text = vd::json_schema().dump(2) + "\n";
    } else if (argc == 2 && std::strcmp(argv[1], "--manual") == 0) {
        text = vd::json_manual_page();
    } else {
        std::fputs("usage: json_reference --schema | --manual\n", stderr);
        return 2;
    }
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
                   std::fflush(stdout) == 0
               ? 0
               : 1;
}
