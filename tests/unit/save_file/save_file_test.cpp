#include "editor/save_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "editor/save_backup.h"
#include "tests/support/temp_files.h"

namespace vd {
namespace {

namespace fs = std::filesystem;
using test_support::Bytes;
using test_support::read_bytes;
using test_support::write_bytes;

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
        const std::size_t at = length - slot_distance_from_end(slot);
        for (std::size_t i = 0; i < 8; ++i) {
            bytes[at + i] = i < names[slot].size() ? static_cast<std::uint8_t>(names[slot][i]) : 0;
        }
    }
    return bytes;
}

const std::array<std::string, 6> kGoodNames = {"BRANDOCK", "J.R. BOB", "O'HARA",
                                               "KORVEN",   "MIRA 2",   "THESSA!"};

// Points a standard stream at a file for the lifetime of the object.
class Redirect {
  public:
    Redirect(int fd, const fs::path& path, int flags) : fd_(fd) {
        std::fflush(stdout);
        saved_ = ::dup(fd);
        const int file = ::open(path.c_str(), flags, 0600);
        ::dup2(file, fd);
        ::close(file);
    }
    ~Redirect() {
        std::fflush(stdout);
        ::dup2(saved_, fd_);
        ::close(saved_);
    }

  private:
    int fd_;
    int saved_;
};

class SaveFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        path_ = dir_ / "GAME.DBS";
        save_file = SaveFile{};
    }
    void TearDown() override {
        if (save_file.stream) std::fclose(save_file.stream);
        save_file = SaveFile{};
    }

    // Runs `body` with `answers` as standard input; returns what went to standard output.
    std::string with_console(const std::string& answers, const std::function<void()>& body) {
        write_bytes(dir_ / "answers", Bytes(answers.begin(), answers.end()));
        {
            Redirect in(STDIN_FILENO, dir_ / "answers", O_RDONLY);
            Redirect out(STDOUT_FILENO, dir_ / "output", O_WRONLY | O_CREAT | O_TRUNC);
            body();
        }
        const Bytes output = read_bytes(dir_ / "output");
        return std::string(output.begin(), output.end());
    }

    void open(const Bytes& bytes, const char* mode = "r+b") {
        write_bytes(path_, bytes);
        ASSERT_EQ(open_save_file(path_.string(), mode), OpenResult::kOpened)
            << save_file.last_error;
    }

    test_support::TempDir temp_{"vd-save-file"};
    fs::path dir_ = temp_.path();
    fs::path path_;
};

TEST(BadNameChar, LettersDigitsAndMostPunctuationAreAllowed) {
    const std::pair<int, int> cases[] = {
        {'A', 0}, {'z', 0}, {'0', 0}, {'9', 0}, {' ', 0}, {'.', 0}, {'\'', 0}, {'!', 0},
        {'@', 0}, {'[', 0}, {'`', 1}, {'~', 1}, {'=', 1}, {'-', 1}, {'|', 1},  {'{', 1},
        {'}', 1}, {'_', 1}, {0, 1},   {31, 1},  {127, 1}, {128, 1}, {200, 1},  {255, 1},
    };
    for (auto [byte, bad] : cases) {
        EXPECT_EQ(bad_name_char(static_cast<std::uint8_t>(byte)), bad) << "byte " << byte;
    }
}

TEST_F(SaveFileTest, ProperNamesNeedNoQuestion) {
    open(save_with_names(9000, kGoodNames));
    const std::string output = with_console("", [] { ASSERT_TRUE(check_names()); });
    EXPECT_EQ(output, "");
    EXPECT_EQ(save_file.party_count, 6);
    for (int slot = 0; slot < kSlotCount; ++slot) {
        EXPECT_EQ(slot_is_empty(slot), 0);
        EXPECT_EQ(std::string(save_file.slot_names[slot].data()), kGoodNames[slot]);
    }
}

TEST_F(SaveFileTest, DoubtfulNamesAreAskedAboutLastSlotFirstAndOnlyCapitalYKeeps) {
    struct Case {
        std::array<std::string, 6> names;
        std::string answers;
        std::array<std::int16_t, 6> empty;
        int party_count;
        int questions;
    };
    const std::string nul8(8, '\0');
    const Case cases[] = {
        {{nul8, "JO-ANN", "A", "B", "C", "D"}, "yY", {0, 1, 0, 0, 0, 0}, 5, 2},
        {{"OK", "UNDER_S", "A", "B", "C", "D"}, "\r", {0, 1, 0, 0, 0, 0}, 5, 1},
        {{"\x01"
          "ABC",
          "X\x80", "A", "B", "C", "D"},
         "NN",
         {1, 1, 0, 0, 0, 0},
         4,
         2},
        {{"A", "B", "C", "D", "E", "TI~DE"}, "", {0, 0, 0, 0, 0, 1}, 5, 1},  // end of input is no
        {{"A", "B", "C", "D", "E", "TI~DE"}, "Y", {0, 0, 0, 0, 0, 0}, 6, 1},
    };
    for (const Case& test : cases) {
        open(save_with_names(6000, test.names));
        const std::string output = with_console(test.answers, [] { ASSERT_TRUE(check_names()); });
        EXPECT_EQ(save_file.party_count, test.party_count) << test.answers;
        EXPECT_EQ(save_file.slot_empty, test.empty) << test.answers;
        std::size_t questions = 0;
        for (std::size_t at = 0;
             (at = output.find("appears to be a BAD name", at)) != std::string::npos; ++at) {
            ++questions;
        }
        EXPECT_EQ(questions, static_cast<std::size_t>(test.questions));
        std::fclose(save_file.stream);
        save_file.stream = nullptr;
    }
}

TEST_F(SaveFileTest, TheQuestionShowsTheNameBytesAsRead) {
    open(save_with_names(6000, {"A", "B", "C", "D", "E", "JO-ANN"}));
    const std::string output = with_console("n", [] { ASSERT_TRUE(check_names()); });
    EXPECT_EQ(output,
              " There is an apparent problem with one of the character\r\n"
              "names.\r\n\r\n"
              "\" JO-ANN \" appears to be a BAD name.\r\n"
              "Keep This as a character (Y/N/Enter = No)");
}

TEST_F(SaveFileTest, ForcedCountMarksTheLastSlotsWithoutAsking) {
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
        open(save_with_names(6000, {"\x01", "-", "_", "~", "`", "\x7f"}));
        save_file.party_count = test.count;
        const std::string output = with_console("", [] { ASSERT_TRUE(force_party_count()); });
        EXPECT_EQ(output, "");
        EXPECT_EQ(save_file.slot_empty, test.empty) << test.count;
        EXPECT_EQ(save_file.party_count, test.kept_count);
        std::fclose(save_file.stream);
        save_file.stream = nullptr;
    }
}

TEST_F(SaveFileTest, SlotsAreReadAndWrittenWholeAtTheirPlaceFromTheEnd) {
    const Bytes original = noise(25000, 3);
    open(original);
    for (int slot = 0; slot < kSlotCount; ++slot) {
        ASSERT_TRUE(read_slot(slot)) << save_file.last_error;
        const std::size_t at = original.size() - 584 * (6 - slot);
        EXPECT_TRUE(
            std::equal(current_record.begin(), current_record.end(), original.begin() + at));
        ASSERT_TRUE(write_slot(slot));
    }
    ASSERT_TRUE(read_slot(1));
    current_record[0] ^= 0xFF;
    current_record[583] ^= 0xFF;
    ASSERT_TRUE(write_slot(1));
    ASSERT_TRUE(close_save_file()) << save_file.last_error;

    Bytes expected = original;
    expected[25000 - 2920] ^= 0xFF;
    expected[25000 - 2920 + 583] ^= 0xFF;
    EXPECT_EQ(read_bytes(path_), expected);
}

TEST_F(SaveFileTest, AFileTooShortForSixRecordsIsRefused) {
    write_bytes(path_, noise(3503, 1));
    EXPECT_EQ(open_save_file(path_.string(), "r+b"), OpenResult::kTooShort);
    EXPECT_EQ(save_file.stream, nullptr);
    EXPECT_NE(save_file.last_error.find(path_.string()), std::string::npos) << save_file.last_error;
    EXPECT_NE(save_file.last_error.find("3503"), std::string::npos) << save_file.last_error;

    write_bytes(path_, noise(3504, 1));
    EXPECT_EQ(open_save_file(path_.string(), "r+b"), OpenResult::kOpened);
}

TEST_F(SaveFileTest, APositionRecordBeforeTheStartOfTheFileIsNeitherReadNorWritten) {
    // Six records fit, but a full party puts the position 5288 bytes before the end.
    const Bytes original = save_with_names(5000, kGoodNames);
    open(original);
    ASSERT_TRUE(check_names());
    PositionRecord position;
    position.fill(0xAA);
    EXPECT_FALSE(read_position_record(position));
    EXPECT_NE(save_file.last_error.find("before the start"), std::string::npos);
    EXPECT_EQ(position[0], 0xAA);
    EXPECT_FALSE(write_position_record(position));

    save_file.party_count = 4;  // 4120 bytes before the end: inside the file
    ASSERT_TRUE(read_position_record(position));
    EXPECT_TRUE(std::equal(position.begin(), position.end(), original.begin() + (5000 - 4120)));
    ASSERT_TRUE(close_save_file());
    EXPECT_EQ(read_bytes(path_), original);
}

TEST_F(SaveFileTest, AFailedWriteIsReportedWithTheFileNameAndReason) {
    const Bytes original = noise(6000, 5);
    open(original, "rb");
    ASSERT_TRUE(read_slot(3));
    EXPECT_FALSE(write_slot(3));
    EXPECT_NE(save_file.last_error.find(path_.string()), std::string::npos) << save_file.last_error;
    EXPECT_NE(save_file.last_error.find("Bad file descriptor"), std::string::npos)
        << save_file.last_error;
    EXPECT_FALSE(read_slot(6));
    EXPECT_FALSE(write_slot(-1));
    std::fclose(save_file.stream);
    save_file.stream = nullptr;
    EXPECT_EQ(read_bytes(path_), original);
}

TEST_F(SaveFileTest, BackupIsAWholeCopyThatReplacesAnOlderOne) {
    const Bytes original = noise(30000, 9);
    write_bytes(path_, original);
    write_bytes(dir_ / "GAME.DBS.bak", noise(10, 1));  // an older copy in another case
    std::string error;
    ASSERT_TRUE(make_backup(path_.string(), &error)) << error;
    EXPECT_EQ(read_bytes(dir_ / "GAME.DBS.bak"), original);
    EXPECT_FALSE(fs::exists(dir_ / "GAME.DBS.BAK"));
    EXPECT_EQ(read_bytes(path_), original);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

TEST_F(SaveFileTest, ABackupThatCannotBeMadeSaysWhyAndLeavesNoLitter) {
    const Bytes original = noise(8000, 9);
    write_bytes(path_, original);
    fs::create_directory(dir_ / "GAME.DBS.BAK");
    write_bytes(dir_ / "GAME.DBS.BAK" / "inside", noise(1, 1));
    std::string error;
    EXPECT_FALSE(make_backup(path_.string(), &error));
    EXPECT_NE(error.find("GAME.DBS.BAK"), std::string::npos) << error;
    EXPECT_EQ(read_bytes(path_), original);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);

    EXPECT_FALSE(make_backup((dir_ / "MISSING.DBS").string(), &error));
    EXPECT_NE(error.find("MISSING.DBS"), std::string::npos) << error;
}

}  // namespace
}  // namespace vd
