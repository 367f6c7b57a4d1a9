// Finding a typed name the way DOS would, on a Unix file system whose names
// have case and are stored as UTF-8.
#include "platform/dos_files.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/temp_files.h"

namespace {

namespace fs = std::filesystem;

struct Case {
    const char* what;
    std::vector<std::string> tree;  // files; a name ending in '/' is a directory
    std::string typed;              // relative to the case's folder
    std::string found;              // relative to the case's folder
};

void make_tree(const fs::path& root, const std::vector<std::string>& tree) {
    for (const std::string& entry : tree) {
        if (entry.back() == '/') {
            fs::create_directories(root / entry);
        } else {
            fs::create_directories((root / entry).parent_path());
            std::ofstream(root / entry) << "x";
        }
    }
}

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.what;
}

class FindDosName : public ::testing::TestWithParam<Case> {};

// Absolute paths, so that the current directory plays no part.
TEST_P(FindDosName, ResolvesEachPartOfThePath) {
    const Case& c = GetParam();
    vd::test_support::TempDir temp("vd-dos-names");
    make_tree(temp.path(), c.tree);
    const std::string root = temp.path().string() + "/";
    EXPECT_EQ(platform::find_dos_name(root + c.typed), root + c.found);
}

const Case kCases[] = {
    {"as typed when it exists", {"save.dbs", "SAVE.DBS"}, "save.dbs", "save.dbs"},
    {"the file name in another case", {"SAVE.DBS"}, "save.dbs", "SAVE.DBS"},
    {"the directory in another case too", {"GAMES/SAVE.DBS"}, "games/save.dbs", "GAMES/SAVE.DBS"},
    {"upper-cased text finds a lower-case tree",
     {"sub/deep/save.dbs"},
     "SUB/DEEP/SAVE.DBS",
     "sub/deep/save.dbs"},
    {"several spellings: the first in name order",
     {"save.DBS", "Save.dbs", "sAVE.dbs"},
     "SAVE.DBS",
     "Save.dbs"},
    {"several spellings: the one spelled as typed wins over name order",
     {"GAMES/SAVE.DBS", "games/SAVE.DBS"},
     "games/save.dbs",
     "games/SAVE.DBS"},
    {"a directory part skips a file of that name", {"SUB", "sub/A.DBS"}, "Sub/a.dbs", "sub/A.DBS"},
    {"code page text finds the UTF-8 name", {"CAF\xC3\x89.DBS"}, "CAF\x90.DBS", "CAF\xC3\x89.DBS"},
    {"code page text ignoring case", {"CAF\xC3\x89.DBS"}, "caf\x82.dbs", "CAF\xC3\x89.DBS"},
    {"UTF-8 text ignoring case", {"CAF\xC3\x89.DBS"}, "caf\xC3\xA9.dbs", "CAF\xC3\x89.DBS"},
    {"a new file goes into the directory found", {"SUB/"}, "sub/hero.chr", "SUB/hero.chr"},
    {"nothing found: kept as typed", {"SUB/"}, "other/x.dbs", "other/x.dbs"},
    {"a letter is not its accented form", {"CAFE.DBS"}, "CAF\x82.DBS", "CAF\x82.DBS"},
};

INSTANTIATE_TEST_SUITE_P(Paths, FindDosName, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name;
                             for (const char* p = info.param.what; *p; ++p) {
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return name;
                         });

// The directory reads a lookup costs: none for a name that exists as typed,
// one per directory while it stays as it was, and a fresh one as soon as a
// file is made or renamed there, so no answer is stale.
class DosNameReads : public ::testing::Test {
  protected:
    void SetUp() override { make_tree(temp_.path(), {"GAMES/SAVE.DBS", "GAMES/PARTY.DBS"}); }
    // Entries last changed an hour ago: a read of them can be kept.
    void settle(const fs::path& dir) {
        fs::last_write_time(dir, fs::file_time_type::clock::now() - std::chrono::hours(1));
    }
    std::string root() const { return temp_.path().string() + "/"; }
    std::string games() const { return root() + "GAMES/"; }
    // The name found and the directory reads it took.
    std::pair<std::string, std::size_t> find(const std::string& typed) {
        const std::size_t before = platform::directory_reads();
        std::string found = platform::find_dos_name(typed);
        return {found, platform::directory_reads() - before};
    }
    vd::test_support::TempDir temp_{"vd-dos-reads"};
};

TEST_F(DosNameReads, ANameThatExistsAsTypedReadsNoDirectory) {
    EXPECT_EQ(find(games() + "SAVE.DBS"), std::make_pair(games() + "SAVE.DBS", std::size_t{0}));
    // Only the part typed in another case costs a read: the file is then there as typed.
    EXPECT_EQ(find(root() + "games/SAVE.DBS"),
              std::make_pair(games() + "SAVE.DBS", std::size_t{1}));
}

TEST_F(DosNameReads, ADirectoryIsReadOnceWhileItStaysAsItWas) {
    settle(games());
    std::size_t reads = 0;
    for (int round = 0; round < 3; ++round) {
        for (const char* typed : {"save.dbs", "Party.dbs", "SCENARIO.GLD", "hero.chr"}) {
            reads += find(games() + typed).second;
        }
    }
    EXPECT_EQ(reads, 1u);
    EXPECT_EQ(find(games() + "party.DBS").first, games() + "PARTY.DBS");
}

TEST_F(DosNameReads, FilesMadeOrRenamedAfterAReadAreFound) {
    const fs::path dir = temp_.path() / "GAMES";
    for (bool settled : {true, false}) {
        SCOPED_TRACE(settled ? "a directory that had settled" : "a directory changed just now");
        fs::remove(dir / "SAVE.DBS.BAK.1");
        if (settled) settle(dir);
        EXPECT_EQ(find(games() + "save.dbs.bak").first, games() + "save.dbs.bak");
        // Made in the same tick of the file system's clock as the read, when not settled.
        std::ofstream(dir / "SAVE.DBS.BAK") << "x";
        EXPECT_EQ(find(games() + "save.dbs.bak").first, games() + "SAVE.DBS.BAK");
        fs::rename(dir / "SAVE.DBS.BAK", dir / "SAVE.DBS.BAK.1");
        EXPECT_EQ(find(games() + "save.dbs.bak").first, games() + "save.dbs.bak");
        EXPECT_EQ(find(games() + "save.dbs.bak.1").first, games() + "SAVE.DBS.BAK.1");
    }
}

// The listing reads its directory as the lookups do: once while it stays as
// it was, and again as soon as a file is made there; links to files are
// listed, links to directories and dangling ones are not.
TEST_F(DosNameReads, TheListingSharesTheLookupsReadAndSeesNewFiles) {
    const fs::path dir = temp_.path() / "GAMES";
    fs::create_symlink("SAVE.DBS", dir / "LINK.DBS");
    fs::create_symlink("/", dir / "ROOT.DBS");
    fs::create_symlink("NOWHERE", dir / "DANGLING.DBS");
    fs::create_directory(dir / "FOLDER.DBS");
    settle(dir);
    const auto names = [&] {
        std::vector<std::string> found;
        for (const platform::DosMatch& m : platform::find_dos_files(games() + "*.dbs")) {
            found.push_back(m.name);
        }
        return found;
    };
    EXPECT_EQ(find(games() + "hero.chr").second, 1u);
    std::size_t before = platform::directory_reads();
    EXPECT_EQ(names(), (std::vector<std::string>{"LINK.DBS", "PARTY.DBS", "SAVE.DBS"}));
    EXPECT_EQ(platform::directory_reads() - before, 0u);

    std::ofstream(dir / "NEW.DBS") << "x";
    before = platform::directory_reads();
    EXPECT_EQ(names(), (std::vector<std::string>{"LINK.DBS", "NEW.DBS", "PARTY.DBS", "SAVE.DBS"}));
    EXPECT_EQ(platform::directory_reads() - before, 1u);
}

TEST(DosPattern, MatchesNameAndExtensionApartIgnoringCase) {
    const struct {
        const char* pattern;
        const char* name;
        bool matches;
    } cases[] = {
        {"*.DBS", "save.dbs", true},
        {"*.*", "README", true},
        {"*", "SAVE.DBS", false},
        {"S?VE*.DBS", "save1.dbs", true},
        {"SAVE?.DBS", "SAVE.DBS", true},  // '?' also matches the end of the part
        {"SAVE.DB", "SAVE.DBS", false},
        // Accented letters: one character each, in either case and either form.
        {"CAF?.DBS", "CAF\xC3\x89.DBS", true},
        {"caf\xC3\xA9*.dbs",
         "CAF\xC3\x89"
         "1.DBS",
         true},
        {"CAF\x82.*", "CAF\xC3\x89.DBS", true},
        {"CAFE.*", "CAF\xC3\x89.DBS", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::dos_pattern_matches(c.pattern, c.name), c.matches)
            << c.pattern << " against " << c.name;
    }
}

TEST(FindDosFiles, TheListingFindsItsDirectoryIgnoringCase) {
    vd::test_support::TempDir temp("vd-dos-names");
    make_tree(temp.path(), {"SAVES/ONE.DBS", "SAVES/TWO.DBS", "SAVES/NOTE.TXT"});
    const auto matches = platform::find_dos_files(temp.path().string() + "/saves/*.dbs");
    ASSERT_EQ(matches.size(), 2u);
    EXPECT_EQ(matches[0].path, temp.path().string() + "/SAVES/ONE.DBS");
    EXPECT_EQ(matches[1].name, "TWO.DBS");
}

}  // namespace

// The normal form of a path is the one std::filesystem gives, for the paths
// a user types and for any mix of names, dots and slashes; only the root
// spelled with slashes alone is "/" here, where the library keeps "//".
std::string standard_normal(const std::string& path) {
    if (!path.empty() && path.find_first_not_of('/') == std::string::npos) return "/";
    return fs::path(path).lexically_normal().string();
}

TEST(NormalPath, IsWhatTheStandardLibraryGives) {
    const char* const typed[] = {"",
                                 "/",
                                 "//",
                                 ".",
                                 "..",
                                 "./",
                                 "../",
                                 "a",
                                 "a/",
                                 "a/.",
                                 "a/..",
                                 "a/../",
                                 "./a//b/../c",
                                 "/../a",
                                 "/..",
                                 "../a/..",
                                 "a/b/../../..",
                                 "SAVE.DBS",
                                 "./SAVE.DBS",
                                 "dir//SAVE.DBS",
                                 "/home/p/../p/game/./SAVE.DBS"};
    for (const char* path : typed) {
        EXPECT_EQ(platform::normal_path(path), standard_normal(path)) << '"' << path << '"';
    }
    const char* const pieces[] = {"", ".", "..", "a", "bc", "..."};
    std::uint32_t seed = 1;
    for (int n = 0; n < 20000; ++n) {
        std::string path;
        const int parts = static_cast<int>((seed = seed * 1103515245u + 12345u) >> 16) % 6;
        if ((seed >> 8) & 1) path += '/';
        for (int i = 0; i < parts; ++i) {
            seed = seed * 1103515245u + 12345u;
            if (i > 0) path += '/';
            path += pieces[(seed >> 16) % std::size(pieces)];
        }
        if ((seed >> 9) & 1) path += '/';
        ASSERT_EQ(platform::normal_path(path), standard_normal(path)) << '"' << path << '"';
    }
}
