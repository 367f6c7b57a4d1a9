// The generator as the build runs it: its output for names that need escaping,
// and a clear failure, with no output left behind, for a database that is no database.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/scenario_builder.h"

namespace vd {
namespace {

using test_support::GameDirectory;
using test_support::make_item_record;
using test_support::ScenarioBuilder;

int run_generator(const std::filesystem::path& database, const std::filesystem::path& output,
                  const std::filesystem::path& messages) {
    // Single quotes keep a path with blanks in one piece. The generator's error output goes to a
    // file, where the tests can look for its wording.
    const std::string command = std::string("'") + CATALOGUE_GENERATOR_PATH + "' '" +
                                database.string() + "' '" + output.string() + "' 2>'" +
                                messages.string() + "'";
    const int status = std::system(command.c_str());
    // std::system() gives a wait status, not the exit code itself. -1 lies outside the range of
    // exit codes, so it cannot pass for a result of the generator.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that cannot be opened gives an empty string, so a search in it simply finds nothing.
std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(CatalogueGenerator, EscapesQuotesBackslashesAndHighBytes) {
    GameDirectory dir;
    ScenarioBuilder builder;
    builder.set(1, make_item_record("Tom's \"Lute\""));
    builder.set(2, make_item_record("Back\\slash"));
    builder.set(3, make_item_record("Caf\x82"));
    builder.write(dir / "SCENARIO.DBS");

    // Stops the test at once on failure, since there would be no rows to search, and shows the
    // generator's own message.
    ASSERT_EQ(run_generator(dir / "SCENARIO.DBS", dir / "rows.cpp", dir / "messages"), 0)
        << read_text(dir / "messages");
    const std::string source = read_text(dir / "rows.cpp");
    EXPECT_NE(source.find("/*   0 */ \" - \",\n"), std::string::npos);
    EXPECT_NE(source.find("/*   1 */ \"TOM'S/\\\"LUTE\\\"\",\n"), std::string::npos) << source;
    EXPECT_NE(source.find("/*   2 */ \"BACK\\\\SLASH\",\n"), std::string::npos);
    // The byte 0x82 is 130, in octal 202. An octal escape ends after three digits at most, so a
    // character after it cannot become part of it, as it could with a hexadecimal one.
    EXPECT_NE(source.find("/*   3 */ \"CAF\\202\",\n"), std::string::npos);
    EXPECT_NE(source.find("/* 570 */ \" -?-\",\n"), std::string::npos);
}

TEST(CatalogueGenerator, ShortOrMissingDatabaseFailsWithoutOutput) {
    GameDirectory dir;
    // One byte short of the full length, so only the last record, item 570, is incomplete.
    ScenarioBuilder().write(dir / "SHORT.DBS", kItemAreaEnd - 1);
    EXPECT_EQ(run_generator(dir / "SHORT.DBS", dir / "rows.cpp", dir / "messages"), 1);
    EXPECT_NE(read_text(dir / "messages").find("no whole record for item 570"), std::string::npos)
        << read_text(dir / "messages");
    EXPECT_FALSE(std::filesystem::exists(dir / "rows.cpp"));
    // The temporary name must be gone as well: a failed run may leave neither a finished nor a
    // half-written output.
    EXPECT_FALSE(std::filesystem::exists(dir / "rows.cpp.tmp"));

    EXPECT_EQ(run_generator(dir / "NONE.DBS", dir / "rows.cpp", dir / "messages"), 1);
    EXPECT_NE(read_text(dir / "messages").find("cannot open the scenario database"),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir / "rows.cpp"));
}

}  // namespace
}  // namespace vd
