/*
 * Drives a save session and the backup code against real files in a temporary directory. A typical
 * test builds bytes from seeded noise, writes them as GAME.DBS, opens the session, reads records
 * into a buffer, changes some bytes, writes them back and compares the files on disk with what it
 * worked out itself. Six 584-byte records end the file, so places are counted back from its end.
 * The backup code remembers across calls which path it has already copied, so a test that plays
 * several runs on one path clears that memory between them.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "commands/batch_console.h"
#include "common/bytes.h"
#include "editor/message_window.h"
#include "model/save_backup.h"
#include "model/save_session.h"
#include "platform/file_replace.h"
#include "tests/support/temp_files.h"

namespace vd {
namespace {

namespace fs = std::filesystem;
using test_support::Bytes;
using test_support::read_bytes;
using test_support::write_bytes;

// The same size and seed give the same bytes, so a test can call this again for its expected
// content instead of keeping a copy. Changing a seed in one place means changing it wherever that
// content is compared.
Bytes noise(std::size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    Bytes bytes(size);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(generator());
    return bytes;
}

// A save file of `length` bytes whose six slots start with the given 8-byte names.
Bytes save_with_names(std::size_t length, const std::array<std::string, 6>& names) {
    Bytes bytes = noise(length, 7);
    for (int slot = 0; slot < kSlotCount; ++slot) {
        // With 9000 bytes, slot 0 starts at 9000 - 3504 = 5496 and slot 5 at 9000 - 584 = 8416.
        // The length must be at least 3504, or the unsigned subtraction wraps.
        const std::size_t at = length - slot_distance_from_end(slot);
        for (std::size_t i = 0; i < 8; ++i) {
            // Short names are padded with zeros and longer ones cut at eight. A name of exactly
            // eight, such as BRANDOCK, has no zero after it in the file, only noise, so the reader
            // has to end the string itself.
            bytes[at + i] = i < names[slot].size() ? static_cast<std::uint8_t>(names[slot][i]) : 0;
        }
    }
    return bytes;
}

// Between them these hold a full eight letters, a space, dots, an apostrophe, a digit and an
// exclamation mark, all of which the name check accepts.
const std::array<std::string, 6> kGoodNames = {"BRANDOCK", "J.R. BOB", "O'HARA",
                                               "KORVEN",   "MIRA 2",   "THESSA!"};

// Points a standard stream at a file for the lifetime of the object.
class Redirect {
  public:
    Redirect(int fd, const fs::path& path, int flags) : fd_(fd) {
        // Text still buffered belongs to the old destination; without this flush it would turn up
        // in the file.
        std::fflush(stdout);
        saved_ = ::dup(fd);
        // The mode counts only when O_CREAT makes the file. After dup2 the stream's own number
        // refers to the file, so this extra descriptor can be closed.
        const int file = ::open(path.c_str(), flags, 0600);
        ::dup2(file, fd);
        ::close(file);
    }
    ~Redirect() {
        // Has to come before the stream is put back: whatever the body printed may still sit in
        // the buffer and would otherwise go to the real output and be missing from the file.
        std::fflush(stdout);
        ::dup2(saved_, fd_);
        ::close(saved_);
    }

  private:
    int fd_;
    // A duplicate that keeps the original stream open while fd_ points at the file; the destructor
    // restores from it and closes it.
    int saved_;
};

// Gives each test its own directory, path, session and record buffer.
class SaveFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        path_ = dir_ / "GAME.DBS";
        session_ = SaveSession{};
    }
    void TearDown() override { session_ = SaveSession{}; }

    // Runs `body` with `answers` as standard input; returns what went to standard output.
    std::string with_console(const std::string& answers, const std::function<void()>& body) {
        write_bytes(dir_ / "answers", Bytes(answers.begin(), answers.end()));
        {
            // The inner block ends both redirections, flushing the output, before the file is read
            // below.
            Redirect in(STDIN_FILENO, dir_ / "answers", O_RDONLY);
            // O_TRUNC matters to tests that call this more than once: a shorter output must not
            // keep the tail of a longer one.
            Redirect out(STDOUT_FILENO, dir_ / "output", O_WRONLY | O_CREAT | O_TRUNC);
            body();
        }
        const Bytes output = read_bytes(dir_ / "output");
        return std::string(output.begin(), output.end());
    }

    // Puts the bytes in place first, because the session works from what it reads at the open.
    // Pass "rb" for a session that cannot write.
    void open(const Bytes& bytes, const char* mode = "r+b") {
        write_bytes(path_, bytes);
        ASSERT_EQ(session_.open(path_.string(), mode), OpenResult::kOpened) << session_.last_error;
    }

    // Must stay ahead of dir_, which is initialised from it. Members are destroyed in reverse
    // order, so the session goes before the directory object.
    test_support::TempDir temp_{"vd-save-file"};
    fs::path dir_ = temp_.path();
    fs::path path_;
    SaveSession session_;
    CharacterRecord record_{};
};

TEST(BadNameChar, LettersDigitsAndMostPunctuationAreAllowed) {
    // Each pair is a byte and the expected result, 1 for bad. The edges are covered from both
    // sides: 31 is bad and the space after it good, and 127 and the sampled bytes above it are
    // bad.
    const std::pair<int, int> cases[] = {
        {'A', 0}, {'z', 0}, {'0', 0}, {'9', 0}, {' ', 0}, {'.', 0}, {'\'', 0}, {'!', 0},
        {'@', 0}, {'[', 0}, {'`', 1}, {'~', 1}, {'=', 1}, {'-', 1}, {'|', 1},  {'{', 1},
        {'}', 1}, {'_', 1}, {0, 1},   {31, 1},  {127, 1}, {128, 1}, {200, 1},  {255, 1},
    };
    // The bytes are held as int and cast here, so 128 and up arrive as such and not as negative
    // characters.
    for (auto [byte, bad] : cases) {
        EXPECT_EQ(bad_name_char(static_cast<std::uint8_t>(byte)), bad) << "byte " << byte;
    }
}

TEST_F(SaveFileTest, ProperNamesNeedNoQuestion) {
    open(save_with_names(9000, kGoodNames));
    // The real console question is passed in, so a name wrongly taken as doubtful would print its
    // text and fail the check for empty output.
    const std::string output =
        with_console("", [&] { ASSERT_TRUE(session_.check_names(ask_keep_doubtful_name)); });
    EXPECT_EQ(output, "");
    EXPECT_EQ(session_.party_count, 6);
    for (int slot = 0; slot < kSlotCount; ++slot) {
        EXPECT_EQ(session_.slot_is_empty(slot), 0);
        EXPECT_EQ(std::string(session_.slot_names[slot].data()), kGoodNames[slot]);
    }
}

TEST_F(SaveFileTest, DoubtfulNamesAreAskedAboutLastSlotFirstAndTheAnswerDecides) {
    struct Case {
        std::array<std::string, 6> names;
        std::string answers;  // one a question, in the order asked; Y keeps
        std::array<std::int16_t, 6> empty;
        int party_count;
        std::vector<std::string> asked;
    };
    // Zero is itself a bad name byte, so an all-zero name is asked about; read as a C string it
    // shows up as "" in the list of names asked.
    const std::string nul8(8, '\0');
    // In the first case slot 1 is asked before slot 0: N empties JO-ANN, Y keeps the all-zero
    // name, and five remain. The "\x01" literals are split from "ABC" because a hex escape would
    // swallow those letters as further digits.
    const Case cases[] = {
        {{nul8, "JO-ANN", "A", "B", "C", "D"}, "NY", {0, 1, 0, 0, 0, 0}, 5, {"JO-ANN", ""}},
        {{"OK", "UNDER_S", "A", "B", "C", "D"}, "N", {0, 1, 0, 0, 0, 0}, 5, {"UNDER_S"}},
        {{"\x01"
          "ABC",
          "X\x80", "A", "B", "C", "D"},
         "NN",
         {1, 1, 0, 0, 0, 0},
         4,
         {"X\x80",
          "\x01"
          "ABC"}},
        {{"A", "B", "C", "D", "E", "TI~DE"}, "N", {0, 0, 0, 0, 0, 1}, 5, {"TI~DE"}},
        {{"A", "B", "C", "D", "E", "TI~DE"}, "Y", {0, 0, 0, 0, 0, 0}, 6, {"TI~DE"}},
    };
    for (const Case& test : cases) {
        open(save_with_names(6000, test.names));
        std::vector<std::string> asked;
        const std::string output = with_console("", [&] {
            ASSERT_TRUE(session_.check_names([&](const std::array<char, 9>& name) {
                EXPECT_EQ(name[8], '\0');
                // The number of names asked so far is the index of this answer, so it must be read
                // before the name is added. A question beyond the listed answers gets a no.
                const bool keep =
                    asked.size() < test.answers.size() && test.answers[asked.size()] == 'Y';
                asked.emplace_back(name.data());
                return keep;
            }));
        });
        EXPECT_EQ(output, "") << "the name check itself says nothing";
        EXPECT_EQ(asked, test.asked) << test.answers;
        EXPECT_EQ(session_.party_count, test.party_count) << test.answers;
        EXPECT_EQ(session_.slot_empty, test.empty) << test.answers;
        session_ = SaveSession{};  // dropped without a close
    }
}

// Batch mode and the editor ask the same question on the console.
TEST_F(SaveFileTest, TheQuestionShowsTheNameBytesAsReadAndOnlyCapitalYKeeps) {
    const std::pair<const char*, bool (*)(const std::array<char, 9>&)> questions[] = {
        {"batch mode", ask_keep_doubtful_name},
        {"editor", ask_about_doubtful_name},
    };
    // The three characters not given are zero, which ends the name for printing.
    const std::array<char, 9> name{'J', 'O', '-', 'A', 'N', 'N'};
    for (const auto& [who, ask] : questions) {
        const auto question = ask;  // a lambda may not capture a structured binding in C++20
        // Starts as true so that the false expected below can only come from the question.
        bool kept = true;
        const std::string output = with_console("n", [&] { kept = question(name); });
        EXPECT_FALSE(kept) << who;
        EXPECT_EQ(output,
                  " There is an apparent problem with one of the character\r\n"
                  "names.\r\n\r\n"
                  "\" JO-ANN \" appears to be a BAD name.\r\n"
                  "Keep This as a character (Y/N/Enter = No)")
            << who;
        // Enter and the end of input both count as No, as does a small y. The first element spells
        // out its type so that the bare braces after it can convert to it.
        for (const auto& [answer, keeps] :
             {std::pair{"Y", true}, {"y", false}, {"\r", false}, {"", false}}) {
            with_console(answer, [&] { kept = question(name); });
            EXPECT_EQ(kept, keeps) << who << " answer " << testing::PrintToString(answer);
        }
    }
}

TEST_F(SaveFileTest, ForcedCountMarksTheLastSlotsWithoutAsking) {
    // A slot is marked empty when its index is below 6 - count: for 3 that is slots 0 to 2, for 1
    // slots 0 to 4. A count of 9 comes back as 6, while -2 empties all six and stays -2.
    struct Case {
        std::int16_t count;
        std::array<std::int16_t, 6> empty;
        std::int16_t kept_count;
    };
    const Case cases[] = {
        {3, {1, 1, 1, 0, 0, 0}, 3},   {1, {1, 1, 1, 1, 1, 0}, 1},
        {6, {0, 0, 0, 0, 0, 0}, 6},   {9, {0, 0, 0, 0, 0, 0}, 6},  // six slots are all there are
        {-2, {1, 1, 1, 1, 1, 1}, -2},
    };
    for (const Case& test : cases) {
        // Every name here is doubtful, so the empty output shows that a forced count bypasses the
        // question.
        open(save_with_names(6000, {"\x01", "-", "_", "~", "`", "\x7f"}));
        // The field is both input and result: it carries the wanted count in and the count in
        // effect out.
        session_.party_count = test.count;
        const std::string output =
            with_console("", [&] { ASSERT_TRUE(session_.force_party_count()); });
        EXPECT_EQ(output, "");
        EXPECT_EQ(session_.slot_empty, test.empty) << test.count;
        EXPECT_EQ(session_.party_count, test.kept_count);
        session_ = SaveSession{};  // dropped without a close
    }
}

TEST_F(SaveFileTest, SlotsAreReadAndWrittenWholeAtTheirPlaceFromTheEnd) {
    const Bytes original = noise(25000, 3);
    open(original);
    for (int slot = 0; slot < kSlotCount; ++slot) {
        ASSERT_TRUE(session_.read_slot(slot, record_)) << session_.last_error;
        // Slot 0 starts at 25000 - 3504 = 21496 and slot 5 at 25000 - 584 = 24416. The offset is
        // worked out here and not taken from slot_distance_from_end, so the two check each other.
        const std::size_t at = original.size() - 584 * (6 - slot);
        EXPECT_TRUE(std::equal(record_.begin(), record_.end(), original.begin() + at));
        ASSERT_TRUE(session_.write_slot(slot, record_));
    }
    ASSERT_TRUE(session_.read_slot(1, record_));
    // Flipping the first and last byte shows that the whole record is written; comparing the
    // entire file afterwards shows that its neighbours are left alone.
    record_[0] ^= 0xFF;
    record_[583] ^= 0xFF;
    ASSERT_TRUE(session_.write_slot(1, record_));
    ASSERT_TRUE(session_.close()) << session_.last_error;

    Bytes expected = original;
    // Slot 1 lies five records from the end, 5 * 584 = 2920, so the changed bytes are at 22080 and
    // 22663.
    expected[25000 - 2920] ^= 0xFF;
    expected[25000 - 2920 + 583] ^= 0xFF;
    EXPECT_EQ(read_bytes(path_), expected);
}

TEST_F(SaveFileTest, AFileTooShortForSixRecordsIsRefused) {
    // Six records take 6 * 584 = 3504 bytes, so this is one byte short and the size below is the
    // smallest accepted. The refused session can be used for the next open.
    write_bytes(path_, noise(3503, 1));
    EXPECT_EQ(session_.open(path_.string(), "r+b"), OpenResult::kTooShort);
    EXPECT_FALSE(session_.is_open());
    EXPECT_NE(session_.last_error.find(path_.string()), std::string::npos) << session_.last_error;
    EXPECT_NE(session_.last_error.find("3503"), std::string::npos) << session_.last_error;

    write_bytes(path_, noise(3504, 1));
    EXPECT_EQ(session_.open(path_.string(), "r+b"), OpenResult::kOpened);
}

TEST_F(SaveFileTest, APositionRecordBeforeTheStartOfTheFileIsNeitherReadNorWritten) {
    // Six records fit, but a full party puts the position 5288 bytes before the end.
    const Bytes original = save_with_names(5000, kGoodNames);
    open(original);
    // Counts six good names and so sets party_count, which decides where the position record lies:
    // 6 * 584 + 1784 = 5288 bytes before the end, or 288 before the start of this file.
    ASSERT_TRUE(session_.check_names([](const std::array<char, 9>&) {
        ADD_FAILURE() << "no name here is doubtful";
        return false;
    }));
    PositionRecord position;
    // A marker, so that a refused read can be seen to leave the buffer alone.
    position.fill(0xAA);
    EXPECT_FALSE(session_.read_position_record(position));
    EXPECT_NE(session_.last_error.find("before the start"), std::string::npos);
    EXPECT_EQ(position[0], 0xAA);
    EXPECT_FALSE(session_.write_position_record(position));

    // With four in the party the distance is 4 * 584 + 1784 = 4120, which puts the record at
    // offset 880.
    session_.party_count = 4;  // 4120 bytes before the end: inside the file
    ASSERT_TRUE(session_.read_position_record(position));
    EXPECT_TRUE(std::equal(position.begin(), position.end(), original.begin() + (5000 - 4120)));
    ASSERT_TRUE(session_.close());
    EXPECT_EQ(read_bytes(path_), original);
}

TEST_F(SaveFileTest, AFailedWriteIsReportedWithTheFileNameAndReason) {
    const Bytes original = noise(6000, 5);
    open(original, "rb");
    ASSERT_TRUE(session_.read_slot(3, record_));
    // The record is unchanged, yet a read-only session still fails the write; opened for update,
    // the same call would succeed without writing. The text looked for below is the system's
    // message for EBADF.
    EXPECT_FALSE(session_.write_slot(3, record_));
    EXPECT_NE(session_.last_error.find(path_.string()), std::string::npos) << session_.last_error;
    EXPECT_NE(session_.last_error.find("Bad file descriptor"), std::string::npos)
        << session_.last_error;
    // Slot numbers run from 0 to 5, and the ones just outside at either end are refused.
    EXPECT_FALSE(session_.read_slot(6, record_));
    EXPECT_FALSE(session_.write_slot(-1, record_));
    session_ = SaveSession{};  // dropped without a close
    EXPECT_EQ(read_bytes(path_), original);
}

TEST_F(SaveFileTest, OnlyAWriteThatChangesAByteMakesTheBackupAndWrites) {
    const Bytes original = noise(9000, 4);
    open(original);
    ASSERT_TRUE(session_.read_slot(2, record_));
    // Succeeds because the bytes equal those in the file; nothing is written, so no copy is due
    // yet.
    ASSERT_TRUE(session_.write_slot(2, record_));
    PositionRecord position;
    ASSERT_TRUE(session_.read_position_record(position));
    ASSERT_TRUE(session_.write_position_record(position));
    EXPECT_FALSE(fs::exists(dir_ / "GAME.DBS.BAK")) << "writing back what is there is no change";

    record_[7] ^= 0x10;
    ASSERT_TRUE(session_.write_slot(2, record_)) << session_.last_error;
    EXPECT_EQ(read_bytes(dir_ / "GAME.DBS.BAK"), original);
    // Slot 2 is four records from the end, so byte 7 of it is at 9000 - 2336 + 7 = 6671. The
    // second change is added to the expected bytes further down.
    Bytes once = original;
    once[9000 - 584 * 4 + 7] ^= 0x10;
    // The buffer still holds the first change, so this write carries both. The copy must stay as
    // the file was before either of them.
    record_[8] ^= 0x20;
    ASSERT_TRUE(session_.write_slot(2, record_));
    EXPECT_EQ(read_bytes(dir_ / "GAME.DBS.BAK"), original) << "one copy per run";
    ASSERT_TRUE(session_.close());
    once[9000 - 584 * 4 + 8] ^= 0x20;
    EXPECT_EQ(read_bytes(path_), once);
}

TEST_F(SaveFileTest, AFileChangedOnTheDiskIsNotWrittenOver) {
    const Bytes original = noise(9000, 6);
    open(original);
    Bytes theirs = original;
    // Slot 0 starts at 5496, so this byte lies outside the record written below: the check covers
    // the whole file, not only the record's own place.
    theirs[100] ^= 1;  // someone else saved, elsewhere in the file
    write_bytes(path_, theirs);
    ASSERT_TRUE(session_.read_slot(0, record_));
    ASSERT_TRUE(session_.write_slot(0, record_))
        << "an unchanged record is not written, so nothing is refused";
    record_[3] ^= 1;
    EXPECT_FALSE(session_.write_slot(0, record_));
    EXPECT_TRUE(session_.changed_on_disk);
    EXPECT_NE(session_.last_error.find("changed on the disk"), std::string::npos)
        << session_.last_error;
    EXPECT_EQ(read_bytes(path_), theirs);
    // The copy is of what this run read, made before the check that found theirs.
    EXPECT_EQ(read_bytes(dir_ / "GAME.DBS.BAK"), original);

    // Read anew, their version is what is kept before the change.
    ASSERT_TRUE(session_.reread());
    // The buffer still comes from the first read, which is fine here because the other save did
    // not touch slot 0. The reread lets this run make a second copy, which pushes the first one to
    // .BAK.1.
    ASSERT_TRUE(session_.write_slot(0, record_)) << session_.last_error;
    EXPECT_FALSE(session_.changed_on_disk);
    EXPECT_EQ(read_bytes(dir_ / "GAME.DBS.BAK"), theirs);
    EXPECT_EQ(read_bytes(dir_ / "GAME.DBS.BAK.1"), original);
}

// A file open for update is looked at in the bytes read under its lock: a
// record is edited from what its write is checked against, and a save by
// someone else in between is seen at the write, never mixed into the record.
TEST_F(SaveFileTest, AnOpenFileIsReadFromTheBytesReadAtTheOpenUntilReadAnew) {
    const Bytes original = save_with_names(9000, kGoodNames);
    open(original);
    Bytes theirs = original;
    // Index 4 when counted from zero, as the calls below do: two records from the end, at 9000 -
    // 1168 + 20 = 7852.
    theirs[9000 - 2 * 584 + 20] ^= 0x40;    // slot 5's gold
    theirs[9000 - 6 * 584 - 1784] ^= 0x01;  // the position record
    write_bytes(path_, theirs);

    // Needed before the position record is read, since the party count of six places it at 9000 -
    // 5288 = 3712.
    ASSERT_TRUE(session_.check_names(ask_keep_doubtful_name));
    ASSERT_TRUE(session_.read_slot(4, record_));
    EXPECT_TRUE(std::equal(record_.begin(), record_.end(), original.end() - 2 * 584));
    PositionRecord position{};
    ASSERT_TRUE(session_.read_position_record(position));
    EXPECT_TRUE(std::equal(position.begin(), position.end(), original.end() - 6 * 584 - 1784));
    // Without a change the write would succeed with nothing to do; a real change forces the
    // comparison with the disk, which finds the other save.
    record_[12] ^= 1;
    EXPECT_FALSE(session_.write_slot(4, record_));
    EXPECT_TRUE(session_.changed_on_disk);
    EXPECT_EQ(read_bytes(path_), theirs);

    ASSERT_TRUE(session_.reread());
    EXPECT_EQ(session_.rereads(), 1u);
    ASSERT_TRUE(session_.read_slot(4, record_));
    EXPECT_TRUE(std::equal(record_.begin(), record_.end(), theirs.end() - 2 * 584));
}

TEST_F(SaveFileTest, TheSessionKnowsWhichFileItOpened) {
    open(noise(9000, 2));
    // The word struct is required, because stat is also the name of a function.
    struct stat info {};
    ASSERT_EQ(::stat(path_.c_str(), &info), 0);
    EXPECT_EQ(session_.device(), info.st_dev);
    EXPECT_EQ(session_.inode(), info.st_ino);
    // Renamed away and another file put under its name: still the one opened.
    fs::rename(path_, dir_ / "OLD.DBS");
    // The new file has the same bytes as the old, so only the inode can tell them apart. Both
    // exist at once and therefore cannot share one.
    write_bytes(path_, noise(9000, 2));
    ASSERT_EQ(::stat((dir_ / "OLD.DBS").c_str(), &info), 0);
    EXPECT_EQ(session_.inode(), info.st_ino);
    ASSERT_TRUE(session_.close());
    open(noise(9000, 3), "rb");
    ASSERT_EQ(::stat(path_.c_str(), &info), 0);
    EXPECT_EQ(session_.inode(), info.st_ino);
}

// A command that first makes sure the file is a save file it means to write
// tidies what killed runs left beside it only then.
TEST_F(SaveFileTest, LeftOversCanWaitForTheCallersWord) {
    const pid_t gone = ::fork();
    // Ends the child at once, without running exit handlers or flushing buffers copied from the
    // test process. Once it is reaped, its id stands for a process that has ended.
    if (gone == 0) ::_exit(0);
    ASSERT_GT(gone, 0);
    ::waitpid(gone, nullptr, 0);
    // The form that counts as a left-over: the copy's name, .tmp-, a process id, a dash and six
    // characters.
    const fs::path stale = dir_ / ("GAME.DBS.BAK.tmp-" + std::to_string(gone) + "-a1B2c3");
    write_bytes(stale, Bytes{1});
    write_bytes(path_, noise(9000, 1));
    ASSERT_EQ(session_.open(path_.string(), "r+b", LeftOvers::kTidyLater), OpenResult::kOpened);
    EXPECT_TRUE(fs::exists(stale));
    session_.tidy_left_overs();
    EXPECT_FALSE(fs::exists(stale));
    ASSERT_TRUE(session_.close());

    // Opened for reading only, the file is not locked, and nothing is tidied.
    write_bytes(stale, Bytes{1});
    ASSERT_EQ(session_.open(path_.string(), "rb", LeftOvers::kTidyLater), OpenResult::kOpened);
    session_.tidy_left_overs();
    EXPECT_TRUE(fs::exists(stale));
}

TEST_F(SaveFileTest, BackupsRotateKeepingFiveAndNamedAfterTheFileAsSpelled) {
    const fs::path twin = dir_ / "game.dbs";
    // Ten bytes are enough here, as the backup functions are called directly and no session checks
    // the size.
    write_bytes(path_, noise(10, 0));
    write_bytes(twin, noise(10, 1));
    std::string error;
    for (unsigned run = 1; run <= 6; ++run) {
        forget_backup_of(path_.string());  // each pass stands for a run of its own
        ASSERT_TRUE(back_up_before_first_change(path_.string(), noise(10, run), &error)) << error;
        // A second call in the same run reports success but copies nothing, so the bytes of seed
        // 99 must not appear in any copy.
        ASSERT_TRUE(back_up_before_first_change(path_.string(), noise(10, 99), &error));
    }
    // Newest first: the copies of runs 6, 5, 4, 3, 2; run 1's is dropped.
    const char* const names[] = {"GAME.DBS.BAK", "GAME.DBS.BAK.1", "GAME.DBS.BAK.2",
                                 "GAME.DBS.BAK.3", "GAME.DBS.BAK.4"};
    for (unsigned age = 0; age < 5; ++age) {
        EXPECT_EQ(read_bytes(dir_ / names[age]), noise(10, 6 - age)) << names[age];
    }
    EXPECT_FALSE(fs::exists(dir_ / "GAME.DBS.BAK.5"));
    EXPECT_FALSE(fs::exists(dir_ / "game.dbs.BAK")) << "the case twin has copies of its own";

    // Needs no forgetting first: the path differs in case, so the copies made for the other file
    // do not count for it.
    ASSERT_TRUE(back_up_before_first_change(twin.string(), noise(10, 1), &error)) << error;
    EXPECT_EQ(read_bytes(dir_ / "game.dbs.BAK"), noise(10, 1));
    EXPECT_EQ(read_bytes(dir_ / "GAME.DBS.BAK"), noise(10, 6));
    // Two saves, five copies of the first and one of the second.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 8);
}

TEST_F(SaveFileTest, ARotationClosesTheNameAnInterruptedRunLeftFree) {
    // Each case: which copy an earlier, interrupted run left missing (-1: none).
    for (const int missing : {-1, 0, 1, 2, 3, 4}) {
        // The path is the same in each pass, so the folder is emptied here and the remembered copy
        // forgotten below.
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        write_bytes(path_, noise(50, 1));
        std::vector<Bytes> older;
        for (int age = 0; age < 5; ++age) {
            older.push_back(noise(50, 10 + static_cast<unsigned>(age)));
            if (age != missing) write_bytes(backup_path(path_.string(), age), older.back());
        }
        forget_backup_of(path_.string());
        std::string error;
        ASSERT_TRUE(back_up_before_first_change(path_.string(), noise(50, 1), &error)) << error;
        // The new copy, then every older one that was there, as long as five fit.
        std::vector<Bytes> expected = {noise(50, 1)};
        // With age 2 missing, ages 0 and 1 move up one place into the gap while 3 and 4 stay where
        // they are. With none missing, age 4 no longer fits and is dropped.
        for (int age = 0; age < 5 && expected.size() < 5; ++age) {
            if (age != missing) expected.push_back(older[static_cast<std::size_t>(age)]);
        }
        for (int age = 0; age < 5; ++age) {
            EXPECT_EQ(read_bytes(backup_path(path_.string(), age)),
                      expected[static_cast<std::size_t>(age)])
                << "missing " << missing << ", age " << age;
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 6)
            << "missing " << missing;
    }
}

TEST_F(SaveFileTest, ACopyLeftByARunThatWroteNothingIsNotMadeTwice) {
    write_bytes(path_, noise(50, 1));
    write_bytes(dir_ / "GAME.DBS.BAK", noise(50, 1));  // made, then the write failed
    write_bytes(dir_ / "GAME.DBS.BAK.1", noise(50, 2));
    // The memory is cleared, so what prevents a second copy is that the newest one already holds
    // these very bytes.
    forget_backup_of(path_.string());
    std::string error;
    ASSERT_TRUE(back_up_before_first_change(path_.string(), noise(50, 1), &error)) << error;
    EXPECT_EQ(read_bytes(dir_ / "GAME.DBS.BAK"), noise(50, 1));
    EXPECT_EQ(read_bytes(dir_ / "GAME.DBS.BAK.1"), noise(50, 2));
    EXPECT_FALSE(fs::exists(dir_ / "GAME.DBS.BAK.2"));
}

TEST_F(SaveFileTest, OpeningForUpdateRemovesOnlyTemporariesOfOurNaming) {
    const Bytes original = noise(9000, 3);
    // A process id that no longer runs: a child that has ended and been reaped.
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ASSERT_GT(gone, 0);
    ::waitpid(gone, nullptr, 0);
    const std::string dead = std::to_string(gone);
    // The parent of the test process, which is still running.
    const std::string alive = std::to_string(::getppid());
    // Holding the lock, a temporary of a process that runs is stale too: no
    // veldrin makes a copy of a file another one has locked (its id was reused).
    const std::vector<std::string> stale = {"GAME.DBS.BAK.tmp-" + dead + "-a1B2c3",
                                            "GAME.DBS.BAK.tmp-" + alive + "-a1B2c3"};
    const std::vector<std::string> kept = {
        "GAME.DBS.BAK.a1B2c3",                    // not of our naming
        "GAME.DBS.BAK.tmp-" + dead + "-a1B2",     // nor this
        "OTHER.DBS.BAK.tmp-" + dead + "-a1B2c3",  // beside another file
        "GAME.DBS.tmp-" + dead + "-a1B2c3",       // no copy of ours is named so
    };
    for (const std::string& name : stale) write_bytes(dir_ / name, Bytes{1});
    for (const std::string& name : kept) write_bytes(dir_ / name, Bytes{2});
    // Opens with the default for left-overs, which tidies as part of the open.
    open(original);
    for (const std::string& name : stale) EXPECT_FALSE(fs::exists(dir_ / name)) << name;
    for (const std::string& name : kept) EXPECT_TRUE(fs::exists(dir_ / name)) << name;
    ASSERT_TRUE(session_.close());

    // Without a lock (a character file), only those of ended processes go.
    for (const std::string& name : stale) write_bytes(dir_ / ("HERO.CHR" + name.substr(12)), {3});
    // Cutting the 12 characters of GAME.DBS.BAK leaves names such as HERO.CHR.tmp-, id and suffix.
    // Of the two files only the one with the ended process's id is removed, so the count is 1.
    EXPECT_EQ(platform::remove_stale_temporaries((dir_ / "HERO.CHR").string()), 1);
    EXPECT_FALSE(fs::exists(dir_ / ("HERO.CHR.tmp-" + dead + "-a1B2c3")));
    EXPECT_TRUE(fs::exists(dir_ / ("HERO.CHR.tmp-" + alive + "-a1B2c3")));
}

TEST_F(SaveFileTest, AWriteCutShortByAKillIsNoGameToKeepButASaveSinceIs) {
    const Bytes original = noise(9000, 4);
    Bytes meant = original;
    // Slot 4, at 7832.
    const std::size_t at = 9000 - 584 * 2;
    // The XOR changes each byte of the record, so a half-written one differs from both the old and
    // the new version.
    for (std::size_t i = 0; i < 584; ++i) meant[at + i] ^= 0x5A;
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    // The note a killed run left: magic, offset (little-endian), the bytes it meant.
    Bytes note = {'V', 'D', 'W', 'R', 'I', 'T', 'E', '1'};
    // 7832 is 0x1E98, stored as 98 1E and six zero bytes.
    for (int i = 0; i < 8; ++i) note.push_back(static_cast<std::uint8_t>(at >> (8 * i)));
    note.insert(note.end(), meant.begin() + static_cast<long>(at),
                meant.begin() + static_cast<long>(at + 584));
    const std::string note_name = "GAME.DBS.BAK.tmp-" + std::to_string(gone) + "-q1W2e3";
    Bytes torn = original;
    // The first 300 bytes of the record are new and the other 284 still old.
    std::copy(meant.begin() + static_cast<long>(at), meant.begin() + static_cast<long>(at + 300),
              torn.begin() + static_cast<long>(at));
    Bytes saved_since = torn;
    saved_since[100] ^= 1;  // the game saved after the killed run

    // A file that differs from the newest copy only by the torn write is no state worth keeping,
    // so the old copy stands. A change elsewhere, or a record written to its end, makes it a state
    // of its own, and the next change copies it.
    struct Case {
        const char* name;
        Bytes file;
        bool copied;  // whether the next change makes a new copy of the file
    };
    const Case cases[] = {{"cut short", torn, false},
                          {"saved since", saved_since, true},
                          {"written whole", meant, true}};
    for (const Case& c : cases) {
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        forget_backup_of(path_.string());
        write_bytes(dir_ / "GAME.DBS.BAK", original);
        write_bytes(dir_ / "GAME.DBS.BAK.1", noise(9000, 5));
        write_bytes(dir_ / note_name, note);
        // As mkstemp makes it: open to nobody else.
        fs::permissions(dir_ / note_name, fs::perms::owner_read | fs::perms::owner_write);
        open(c.file);
        EXPECT_FALSE(fs::exists(dir_ / note_name)) << c.name;
        ASSERT_TRUE(session_.read_slot(5, record_)) << c.name;
        record_[0] ^= 0x20;
        ASSERT_TRUE(session_.write_slot(5, record_)) << session_.last_error;
        ASSERT_TRUE(session_.close());
        EXPECT_EQ(read_bytes(dir_ / "GAME.DBS.BAK") == c.file, c.copied) << c.name;
        // A new copy pushes the original to .BAK.1; without one it stays the newest.
        EXPECT_EQ(read_bytes(dir_ / (c.copied ? "GAME.DBS.BAK.1" : "GAME.DBS.BAK")) == original,
                  true)
            << c.name;
        // The save and two copies, plus one more when a new copy was made.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()),
                  c.copied ? 4 : 3)
            << c.name << ": no note is left behind";
    }
}

TEST_F(SaveFileTest, ABackupThatCannotBeMadeSaysWhyAndMovesNothing) {
    // A directory under a copy's name blocks the rotation at its start, middle or end. The last is
    // refused even though .BAK.2 and .BAK.3 are free, so a place that is not needed yet counts
    // too.
    for (const char* blocker : {"GAME.DBS.BAK", "GAME.DBS.BAK.2", "GAME.DBS.BAK.4"}) {
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        write_bytes(path_, noise(100, 1));
        write_bytes(dir_ / "GAME.DBS.BAK", noise(100, 2));
        write_bytes(dir_ / "GAME.DBS.BAK.1", noise(100, 3));
        fs::remove_all(dir_ / blocker);
        fs::create_directory(dir_ / blocker);
        std::string error;
        EXPECT_FALSE(back_up_before_first_change(path_.string(), noise(100, 1), &error));
        EXPECT_NE(error.find(blocker), std::string::npos) << error;
        if (std::string(blocker) != "GAME.DBS.BAK") {
            EXPECT_EQ(read_bytes(dir_ / "GAME.DBS.BAK"), noise(100, 2)) << blocker;
        }
        EXPECT_EQ(read_bytes(dir_ / "GAME.DBS.BAK.1"), noise(100, 3)) << blocker;
        // The save, .BAK and .BAK.1, plus the blocking directory when it has a name of its own.
        const long files = std::string(blocker) == "GAME.DBS.BAK" ? 3 : 4;
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), files)
            << "no temporary file is left behind";
    }
}

TEST_F(SaveFileTest, TheScenarioDatabaseAndNonOrdinaryFilesAreNotOpened) {
    for (const char* name : {"SCENARIO.DBS", "scenario.gld", "Scenario.Dbs"}) {
        // The content is plain noise, so the refusal rests on the name, whatever its case.
        write_bytes(dir_ / name, noise(42008, 1));
        EXPECT_EQ(session_.open((dir_ / name).string(), "r+b"), OpenResult::kScenarioDatabase)
            << name;
        EXPECT_FALSE(session_.is_open());
        EXPECT_NE(session_.last_error.find("scenario database"), std::string::npos);
    }
    const fs::path fifo = dir_ / "PIPE.DBS";
    // Opening a FIFO for reading normally waits for a writer, and none comes here, so the test
    // would hang if the session waited.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const char* mode : {"rb", "r+b"}) {
        EXPECT_EQ(session_.open(fifo.string(), mode), OpenResult::kCannotOpen) << mode;
        EXPECT_NE(session_.last_error.find("not an ordinary file"), std::string::npos);
    }
    EXPECT_EQ(session_.open("/dev/null", "r+b"), OpenResult::kCannotOpen);
    EXPECT_FALSE(session_.is_open());
}

}  // namespace
}  // namespace vd
