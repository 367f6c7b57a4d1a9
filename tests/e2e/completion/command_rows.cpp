// Prints the table of commands by field name, a row a line: the option, a tab,
// its usage line. The completion's drift guard reads it.
#include <cstdio>
#include <string>

#include "commands/field_commands.h"

int main() {
    for (const vd::Command& c : vd::by_name_commands()) {
        std::printf("%s\t%s\n", std::string(c.option).c_str(), std::string(c.usage).c_str());
    }
    return 0;
}
