/*
 * Asks on a cleared console whether a slot with a doubtful name is a character, taking the answer
 * from one key press, so "y" means no like other keys, and turns a failure message into the
 * program's ending with status 1.
 */
#include "commands/batch_console.h"

#include "model/editor_state.h"
#include "platform/console.h"
#include "platform/program_exit.h"

namespace vd {

bool ask_keep_doubtful_name(const std::array<char, 9>& name) {
    con::text_colour(con::colours::kWhite);
    con::text_background(con::colours::kBlack);
    con::clear();
    con::print(" There is an apparent problem with one of the character\r\n");
    con::print("names.\r\n\r\n");
    con::print("\" ");
    con::print_glyphs(name.data());  // as read, but never a control of the terminal
    con::print(" \" appears to be a BAD name.\r\n");
    con::print("Keep This as a character (Y/N/Enter = No)");
    return con::read_key() == 'Y';
}

platform::ExitStatus batch_failure(const std::string& message) {
    return quit_program(1, platform::error_line(message));
}

}  // namespace vd
