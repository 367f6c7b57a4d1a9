// Golden files: a test's output compared with a file kept beside the test.
// VELDRIN_UPDATE_GOLDEN=1 in the environment writes the files instead, for a
// change that is meant; the diff of the files is then what the reviewer reads.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace vd::test_support {

inline bool updating_golden_files() {
    const char* update = std::getenv("VELDRIN_UPDATE_GOLDEN");
    return update != nullptr && std::string(update) == "1";
}

// Fails with the first differing line when `actual` is not the file's text.
inline void expect_golden(const std::filesystem::path& file, const std::string& actual) {
    if (updating_golden_files()) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << actual;
        ASSERT_TRUE(out.good()) << "cannot write " << file;
        return;
    }
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in.good()) << file << " is missing; VELDRIN_UPDATE_GOLDEN=1 writes it";
    const std::string expected((std::istreambuf_iterator<char>(in)), {});
    if (expected == actual) return;
    std::istringstream e(expected), a(actual);
    std::string el, al;
    int line = 1;
    while (true) {
        const bool more_e = static_cast<bool>(std::getline(e, el));
        const bool more_a = static_cast<bool>(std::getline(a, al));
        if (!more_e && !more_a) break;
        if (!more_e || !more_a || el != al) {
            ADD_FAILURE()
                << file << " differs at line " << line
                << "\n  expected: " << (more_e ? el : "(end)")
                << "\n  actual:   " << (more_a ? al : "(end)")
                << "\n(VELDRIN_UPDATE_GOLDEN=1 rewrites the file when the change is meant)";
            return;
        }
        ++line;
    }
    ADD_FAILURE() << file << " differs (line ends)";
}

}  // namespace vd::test_support
