// tallymar as a user runs it: the real program in a game directory of its own,
// its whole output compared.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/scenario_builder.h"

namespace {

namespace fs = std::filesystem;
using vd::test_support::GameDirectory;
using vd::test_support::make_item_record;
using vd::test_support::ScenarioBuilder;

// What one run left behind. A status from 0 to 255 is the program's own exit status, 1000 and
// above means a signal ended it, and -1 stands until the child has been waited for.
struct ProgramRun {
    std::string out;
    std::string err;
    int status = -1;
};

// Binary mode keeps carriage returns and zero bytes as they are, so comparisons are byte for byte.
// A file that cannot be opened reads as an empty string, with no error raised.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Forks, execs tallymar inside `directory` and collects both streams. Standard output comes
// through a pipe, standard error through a file in a scratch directory, so the parent has one pipe
// to drain and the game directory gains no file from the harness.
ProgramRun run_tallymar(const fs::path& directory, const std::vector<std::string>& arguments = {}) {
    GameDirectory scratch;
    const fs::path err_path = scratch / "stderr";
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) throw std::runtime_error("pipe");
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipe_ends[1], 1);
        // Opened before the chdir below, so the path still resolves from the test's own working
        // directory.
        const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(err, 2);
        ::close(pipe_ends[0]);
        // 120 here and 121 after a failed exec stay apart from the statuses 0, 1 and 2 that the
        // tests expect of tallymar. `_exit` leaves without running the test process's exit
        // handlers in the child.
        if (::chdir(directory.c_str()) != 0) ::_exit(120);
        // The pointers borrow the strings of `arguments`, which live until the exec replaces the
        // process. execv needs the closing null pointer.
        std::vector<char*> argv{const_cast<char*>(TALLYMAR_PATH)};
        for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::alarm(60);  // kept across exec: a report that hangs fails instead of blocking
        ::execv(TALLYMAR_PATH, argv.data());
        ::_exit(121);
    }
    ::close(pipe_ends[1]);
    ProgramRun run;
    char buffer[65536];
    // Reads to end of file before waiting: a report larger than the pipe's buffer would otherwise
    // block the child while the parent waits for it. End of file comes only once every write end
    // is closed, hence the parent's own close above.
    for (ssize_t got; (got = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) {
        run.out.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipe_ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A run stopped by the alarm dies of SIGALRM, 14 on Linux, and gives 1014, which no exit
    // status can equal.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    run.err = read_file(err_path);
    return run;
}

// Read once, on the first call, then shared by the tests. A missing golden file gives an empty
// text, which the shape test below rejects.
const std::string& golden() {
    static const std::string text = read_file(fs::path(GOLDEN_DIR) / "sample_report.txt");
    return text;
}

// The golden report up to and including the line of `item` in section A.
std::string golden_through_item(int item) {
    const std::string section_a = "\n\n----- A. Complete Item List -----\n";
    std::size_t at = golden().find(section_a);
    // Starting past the title, the next newline is the one that ends the column header.
    at = golden().find('\n', at + section_a.size());  // the column header
    // Items count from 0, so item + 1 newlines are passed: for item 299 the loop runs 300 times
    // and stops at the end of that item's line.
    for (int n = 0; n <= item; ++n) at = golden().find('\n', at + 1);
    return golden().substr(0, at + 1);
}

// The text still includes section A's title and column header, since the program prints both
// before it reads the first item record.
std::string golden_before_section_a() {
    const std::string section_a = "\n\n----- A. Complete Item List -----\n";
    const std::size_t at = golden().find(section_a);
    const std::size_t header_end = golden().find('\n', at + section_a.size());
    return golden().substr(0, header_end + 1);
}

const char* const kNoScenario =
    "\nError reading from Scenario file\n"
    "This program must be run in the directory where the\n"
    "'SCENARIO.DBS' file for Quellmarch\n"
    "or the 'SCENARIO.GLD' file for Arcanfel Gold\n"
    "is located\n";

void copy_sample(const fs::path& to) {
    fs::copy_file(SAMPLE_SCENARIO_PATH, to);
}

// The other tests trust this text, so its line ends, opening, ending and number of sections are
// checked by themselves.
TEST(Tallymar, GoldenFileHasTheReportsShape) {
    // Guards the golden file itself against a careless re-capture.
    const std::string& text = golden();
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_TRUE(text.starts_with("Quellmarch Item Lists\n\n\nTable of Contents\n\nA. "));
    EXPECT_TRUE(text.ends_with("100) Restore Life\n101) Invisibility\n"));
    std::size_t headers = 0;
    // Stepping `at` by one moves past the match just found, or the same header would be found for
    // ever. The leading newline counts a header only at the start of a line.
    for (std::size_t at = 0; (at = text.find("\nItem#Item Name", at)) != std::string::npos; ++at) {
        ++headers;
    }
    // One header for each section, A to T.
    EXPECT_EQ(headers, 20u);
}

TEST(Tallymar, SampleDatabaseGivesTheGoldenReport) {
    struct Case {
        const char* what;
        std::vector<std::string> sample_as;  // names the sample is copied under
        std::vector<std::string> arguments;
        const char* said = "";  // on standard error
    };
    // A lone "-" or "/" counts as a word. "--" ends the options: it is not listed among the
    // ignored words itself, and the "--help" after it is a word too, so the report is still made.
    const Case cases[] = {
        {"SCENARIO.DBS", {"SCENARIO.DBS"}, {}},
        {"a word is ignored, and said to be",
         {"SCENARIO.DBS"},
         {"extra", "-", "/"},
         "tallymar: ignored 'extra', '-', '/': the report takes no arguments; it reads the "
         "scenario database of the current directory\n"},
        {"a path is a word, not a switch",
         {"SCENARIO.DBS"},
         {"--", "/tmp", "--help"},
         "tallymar: ignored '/tmp', '--help': the report takes no arguments; it reads the "
         "scenario database of the current directory\n"},
        {"only the gold edition's file", {"SCENARIO.GLD"}, {}},
        {"lower-case name", {"scenario.dbs"}, {}},
        {"mixed-case gold name", {"Scenario.Gld"}, {}},
    };
    for (const auto& c : cases) {
        GameDirectory game;
        for (const auto& name : c.sample_as) copy_sample(game / name);
        const ProgramRun run = run_tallymar(game.path(), c.arguments);
        EXPECT_EQ(run.status, 0) << c.what;
        EXPECT_EQ(run.err, c.said) << c.what;
        // Compared inside EXPECT_TRUE, so a failure prints this short message and not two whole
        // reports.
        EXPECT_TRUE(run.out == golden()) << c.what << ": output differs from the golden report";
    }
}

TEST(Tallymar, DbsIsChosenOverGld) {
    GameDirectory game;
    copy_sample(game / "SCENARIO.DBS");
    // The gold file holds a different database, so reading it by mistake would change the report.
    ScenarioBuilder().set(1, make_item_record("Gold Only Thing")).write(game / "SCENARIO.GLD");
    const ProgramRun run = run_tallymar(game.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.out == golden());
}

TEST(Tallymar, WithoutADatabaseFiveLinesAndStatusOne) {
    GameDirectory empty;
    GameDirectory directory_only;
    // A directory by the right name does not count as the database, nor do the near misses
    // SCENARIO.DB and SCENARIO.DBS.BAK below.
    fs::create_directory(directory_only / "SCENARIO.DBS");
    GameDirectory other_files;
    copy_sample(other_files / "SCENARIO.DB");
    copy_sample(other_files / "SCENARIO.DBS.BAK");
    for (const GameDirectory* game : {&empty, &directory_only, &other_files}) {
        const ProgramRun run = run_tallymar(game->path());
        EXPECT_EQ(run.status, 1) << "no report was made";
        // The message goes to standard output, where the report would have gone, and standard
        // error stays empty.
        EXPECT_EQ(run.out, kNoScenario);
        EXPECT_EQ(run.err, "");
    }
}

// Opening a FIFO that has no writer blocks, and /dev/zero never ends. A program that tried either
// could hang until the alarm, which would show as a status above 1000 instead of 1.
TEST(Tallymar, AFifoOrDeviceNamedAsTheDatabaseIsNotOpened) {
    GameDirectory fifo;
    ASSERT_EQ(::mkfifo((fifo / "SCENARIO.DBS").c_str(), 0600), 0);
    GameDirectory device;
    fs::create_symlink("/dev/zero", device / "scenario.gld");
    for (const GameDirectory* game : {&fifo, &device}) {
        const ProgramRun run = run_tallymar(game->path());
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, kNoScenario);
    }
}

TEST(Tallymar, HelpAndVersionSayWhatItIsInsteadOfTheReport) {
    GameDirectory game;
    copy_sample(game / "SCENARIO.DBS");
    for (const char* option : {"-h", "--help"}) {
        const ProgramRun run = run_tallymar(game.path(), {option});
        EXPECT_EQ(run.status, 0) << option;
        EXPECT_TRUE(run.out.starts_with("Usage: tallymar\n")) << run.out;
        EXPECT_EQ(run.out.find("Item Lists"), std::string::npos) << option;
    }
    const ProgramRun version = run_tallymar(game.path(), {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(version.out.starts_with("tallymar ")) << version.out;
    // The first newline is also the last byte, so there is exactly one line.
    EXPECT_EQ(version.out.find('\n'), version.out.size() - 1) << "one line";
    EXPECT_EQ(version.err, "");

    // What follows is ignored, and said to be; the option still does its job.
    const ProgramRun extra = run_tallymar(game.path(), {"--version", "x", "-h"});
    // The first option decides: "-h" after "--version" is reported as ignored and prints no usage.
    EXPECT_EQ(extra.status, 0);
    EXPECT_EQ(extra.out, version.out);
    EXPECT_EQ(extra.err, "tallymar: ignored 'x', '-h': --version takes no arguments\n");
}

TEST(Tallymar, AnOptionItDoesNotKnowIsRefusedWithTheUsage) {
    GameDirectory game;
    copy_sample(game / "SCENARIO.DBS");
    // Slash forms such as "/?" are refused as options, although a lone "/" is only an ignored
    // word. A plain word before the unknown option does not hide it, and the message names the
    // option alone.
    const struct {
        std::vector<std::string> arguments;
        const char* named;
    } cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"-x"}, "-x"},
        {{"/?"}, "/?"},
        {{"/H"}, "/H"},
        {{"extra", "-help"}, "-help"},
        {{"--help", "--verbose"}, "--verbose"},  // a mistake anywhere is a mistake
        {{"-\x1b[2J"}, "-\\x1B[2J"},             // shown inertly
    };
    for (const auto& c : cases) {
        const ProgramRun run = run_tallymar(game.path(), c.arguments);
        EXPECT_EQ(run.status, 2) << c.named;
        EXPECT_EQ(run.out, "") << c.named << ": no report, no usage on standard output";
        EXPECT_EQ(run.err, std::string("tallymar: unknown option '") + c.named +
                               "'\nUsage: tallymar [-h | --help | --version]\n");
    }
}

TEST(Tallymar, ShortFileStopsAtTheFirstIncompleteRecord) {
    const auto sample = read_file(SAMPLE_SCENARIO_PATH);
    // 42008 is 896 bytes ahead of the items plus 571 records of 72 bytes, items 0 to 570. The
    // lengths below are worked out from this.
    ASSERT_EQ(sample.size(), 42008u);
    struct Case {
        std::size_t length;
        std::string expected;
    };
    // One byte short of the full size, 42007 spoils only item 570, so the list ends with 569. 896
    // + 72 * 300 holds items 0 to 299 whole. The other lengths hold no complete record, and even
    // an empty file counts as a database found, so the missing-file message is not given.
    const Case cases[] = {
        {42007, golden_through_item(569) + "Error reading from the file"},
        {896 + 72 * 300, golden_through_item(299) + "Error reading from the file"},
        {896 + 40, golden_before_section_a() + "Error reading from the file"},
        {896, golden_before_section_a() + "Error reading from the file"},
        {100, golden_before_section_a() + "Error reading from the file"},
        {0, golden_before_section_a() + "Error reading from the file"},
    };
    for (const auto& c : cases) {
        GameDirectory game;
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before the program starts.
        std::ofstream(game / "SCENARIO.DBS", std::ios::binary) << sample.substr(0, c.length);
        const ProgramRun run = run_tallymar(game.path());
        EXPECT_EQ(run.status, 1) << c.length << " bytes: the report was not made";
        EXPECT_EQ(run.err, "") << c.length;
        EXPECT_TRUE(run.out == c.expected) << c.length << " bytes: output differs";
        EXPECT_EQ(read_file(game / "SCENARIO.DBS").size(), c.length) << "the file was changed";
    }
}

// A text of exactly the lines between one section title and the next.
std::string section(const std::string& out, const std::string& title) {
    const std::size_t start = out.find(title);
    // Returned in place of the section, so the comparison fails with the missing title in its
    // message.
    if (start == std::string::npos) return "(no section " + title + ")";
    // The newline just before the next title's dashes is left out; the blank lines ahead of it
    // stay in the result. The last section runs to the end of the output.
    const std::size_t next = out.find("\n-----", start + title.size());
    return out.substr(start, next == std::string::npos ? std::string::npos : next - start);
}

TEST(Tallymar, SectionsSelectByCurseRegenerationAndCategoryByte) {
    ScenarioBuilder builder;
    // Category 0 selects the short range section, so the untouched items get a value that none of
    // the category sections checked below lists.
    builder.set_all_categories(200);
    auto& blade = builder.item(7);
    // This replaces the whole record, so the category and flags must be set after it.
    blade = make_item_record("Bent Blade");
    // The arguments 1, 4 and -3 show as "-2-1": the least is 1 - 3 = -2, the greatest 4 - 3 = 1.
    vd::test_support::set_item_damage(blade, 1, 4, -3);
    blade[vd::item_field::category] = 0;
    blade[vd::item_field::cursed] = 1;
    auto& salts = builder.item(3);
    salts = make_item_record("Grey Salts");
    salts[vd::item_field::category] = 16;
    salts[vd::item_field::regeneration] = 35;
    auto& stray = builder.item(9);
    stray = make_item_record("Stray Thing With A Very Lo");  // bytes 22 to 25 are no name
    stray[vd::item_field::category] = 17;
    stray[vd::item_field::cursed] = 1;
    GameDirectory game;
    builder.write(game / "SCENARIO.DBS");
    const ProgramRun run = run_tallymar(game.path());
    ASSERT_EQ(run.status, 0);

    const std::string header =
        "Item#Item Name             Dmg/AC Pls  Reg Crs Spec.Abil or Spell#(Lvl)\n";
    const std::string blank22(22, ' ');
    // After the five characters of the number, a row has 22 for the name and 19 for the other
    // columns. Here the name is 10 + 12, and the rest is 6 + 9 + 4 = 19.
    const std::string blade_line =
        "  7) Bent Blade" + std::string(12, ' ') + " -2-1 " + std::string(5 + 4, ' ') + " *C*\n";
    const std::string salts_line =
        "  3) Grey Salts" + std::string(12 + 11, ' ') + " R-2" + std::string(4, ' ') + "\n";
    const std::string stray_line =
        "  9) Stray Thing With A Ver" + std::string(11 + 4, ' ') + " *C*\n";
    const std::string blank_line = "  0) " + blank22 + std::string(19, ' ') + "\n";
    // Rows follow the item number, 7 before 9, whatever the order in which the items were built.
    EXPECT_EQ(section(run.out, "----- B. CURSED ITEMS -----\n"),
              "----- B. CURSED ITEMS -----\n" + header + blade_line + stray_line + "\n");
    EXPECT_EQ(section(run.out, "----- C. Regeneration ITEMS -----\n"),
              "----- C. Regeneration ITEMS -----\n" + header + salts_line + "\n");
    EXPECT_EQ(section(run.out, "----- D. Short Range Weapons -----\n"),
              "----- D. Short Range Weapons -----\n" + header + blade_line + "\n\n");
    // A section that selects no item still prints its title and column header.
    EXPECT_EQ(section(run.out, "----- E. Extended Range Weapons -----\n"),
              "----- E. Extended Range Weapons -----\n" + header + "\n\n");
    EXPECT_EQ(section(run.out, "----- T. Powders -----\n"),
              "----- T. Powders -----\n" + header + salts_line + "\n");
    const std::string a = section(run.out, "----- A. Complete Item List -----\n");
    EXPECT_NE(a.find(blank_line), std::string::npos);
    EXPECT_NE(a.find(stray_line), std::string::npos);
    // In the complete and cursed lists only: category 17 has no section.
    std::size_t strays = 0;
    for (std::size_t at = 0; (at = run.out.find("Stray", at)) != std::string::npos; ++at) ++strays;
    EXPECT_EQ(strays, 2u);
}

}  // namespace
