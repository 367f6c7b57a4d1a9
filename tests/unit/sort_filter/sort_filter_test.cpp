/*
 * Tests a generic sort and a character filter that both work in place on the caller's memory. The
 * sort is compared with std::sort on integers, then tried on five-byte records with a descending
 * order, and finally on arguments that leave nothing to sort. The filter must leave a terminated
 * string and return its new length. Parameterized cases carry names, given directly for the sort
 * and built from the texts for the filter.
 */
#include "toolkit/sort_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

int compare_ints(const void* a, const void* b) {
    int x = *static_cast<const int*>(a);
    int y = *static_cast<const int*>(b);
    // Subtracting would overflow for the smallest and largest int, which meet in the "Negatives"
    // case.
    return (x > y) - (x < y);
}

struct SortCase {
    // Becomes part of the test name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    std::vector<int> input;
};

// GoogleTest finds this overload through the namespace of SortCase, so it has to stay in the same
// one.
void PrintTo(const SortCase& c, std::ostream* os) {
    *os << c.name;
}

class ShellSortTest : public ::testing::TestWithParam<SortCase> {};

TEST_P(ShellSortTest, SortsIntegersAscending) {
    std::vector<int> values = GetParam().input;
    std::vector<int> expected = values;
    std::sort(expected.begin(), expected.end());
    tk::shell_sort(values.data(), values.size(), sizeof(int), compare_ints);
    EXPECT_EQ(values, expected);
}

std::vector<int> shuffled(int n, unsigned seed) {
    std::vector<int> v(n);
    std::mt19937 rng(seed);
    // Values run from -25 to 24. With only 50 distinct ones, 257 elements are certain to contain
    // duplicates. The fixed seed gives the same input on each run.
    for (int& x : v) x = static_cast<int>(rng() % 50) - 25;
    return v;
}

// The smallest int is written as -2147483647 - 1 because 2147483648 does not fit an int before the
// minus applies.
INSTANTIATE_TEST_SUITE_P(
    Inputs, ShellSortTest,
    ::testing::Values(SortCase{"Empty", {}}, SortCase{"One", {7}}, SortCase{"TwoSwapped", {2, 1}},
                      SortCase{"Sorted", {1, 2, 3, 4, 5}},
                      SortCase{"Reversed", {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
                      SortCase{"Duplicates", {3, 1, 3, 1, 2, 2, 3}},
                      SortCase{"Negatives", {0, -5, 5, -1, 1, -2147483647 - 1, 2147483647}},
                      SortCase{"Random", shuffled(257, 1)}, SortCase{"RandomOdd", shuffled(99, 2)}),
    [](const ::testing::TestParamInfo<SortCase>& info) { return info.param.name; });

// Records of an odd size, with a payload that must travel with its key.
struct Record {
    char key;
    char payload[4];
};
// Five bytes is no multiple of a machine word, so an exchange that moved only whole words would
// leave part of a record behind.
static_assert(sizeof(Record) == 5);

TEST(ShellSort, ExchangesWholeRecordsByTheCallersOrder) {
    std::array<Record, 6> records{
        {{'d', "fou"}, {'a', "one"}, {'f', "six"}, {'b', "two"}, {'e', "fiv"}, {'c', "thr"}}};
    // The arguments are swapped in the subtraction, so a larger key counts as smaller and 'f'
    // comes first.
    tk::shell_sort(
        records.data(), records.size(), sizeof(Record), [](const void* x, const void* y) {
            // Descending: the caller decides what "greater" means.
            return static_cast<const Record*>(y)->key - static_cast<const Record*>(x)->key;
        });
    std::string keys;
    for (const Record& r : records) keys += r.key;
    EXPECT_EQ(keys, "fedcba");
    // "six" belongs to key 'f' and "one" to 'a'; finding them at the two ends shows that the
    // payload moved with its key.
    EXPECT_EQ(std::string(records[0].payload, 3), "six");
    EXPECT_EQ(std::string(records[5].payload, 3), "one");
}

TEST(ShellSort, NothingToSortIsHarmless) {
    int calls = 0;
    // Counts each comparison and calls the elements equal. As it captures `calls`, it cannot
    // become a plain function pointer, so the sort must accept other callables too.
    auto counting = [&](const void*, const void*) { return ++calls, 0; };
    // A null base, a single element and an element size of 0 must each return before the first
    // comparison.
    tk::shell_sort(nullptr, 10, 4, counting);
    int one = 5;
    tk::shell_sort(&one, 1, sizeof one, counting);
    tk::shell_sort(&one, 4, 0, counting);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(one, 5);
}

struct FilterCase {
    const char* text;
    const char* remove;
    const char* expected;
};

void PrintTo(const FilterCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

// Letters and digits of a text, every other run as one '_': "C:\\SAVE" is "C_SAVE".
std::string name_part(const char* text) {
    std::string part;
    for (const char* p = text; *p; ++p) {
        // isalnum is undefined for negative values, which a plain char above 0x7F can have.
        if (std::isalnum(static_cast<unsigned char>(*p))) {
            part += *p;
        } else if (part.empty() || part.back() != '_') {
            part += '_';
        }
    }
    // Keeps the name readable for an empty text: filtering "abc" from "" is called
    // "nothing_without_abc".
    return part.empty() ? "nothing" : part;
}

// "hello_world_without_lo".
std::string filter_case_name(const ::testing::TestParamInfo<FilterCase>& info) {
    return name_part(info.param.text) + "_without_" + name_part(info.param.remove);
}

class FilterTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterTest, RemovesEveryListedCharacter) {
    const FilterCase& c = GetParam();
    // The filter writes into its argument and a literal must not be changed, so it gets a copy
    // with room for the terminating NUL.
    std::vector<char> buffer(std::strlen(c.text) + 1);
    std::memcpy(buffer.data(), c.text, buffer.size());
    int length = tk::filter_characters(buffer.data(), c.remove);
    EXPECT_STREQ(buffer.data(), c.expected);
    EXPECT_EQ(length, static_cast<int>(std::strlen(c.expected)));
}

// The cases include an empty text, an empty list, a text that vanishes completely, and "Case"
// without "c", which stays whole because the match respects case.
INSTANTIATE_TEST_SUITE_P(Inputs, FilterTest,
                         ::testing::Values(FilterCase{"hello world", "lo", "he wrd"},
                                           FilterCase{"", "abc", ""}, FilterCase{"abc", "", "abc"},
                                           FilterCase{"aaaa", "a", ""},
                                           FilterCase{"  lead and trail  ", " ", "leadandtrail"},
                                           FilterCase{"C:\\SAVE\\GAME.DBS", "\\:", "CSAVEGAME.DBS"},
                                           FilterCase{"Case", "c", "Case"},
                                           FilterCase{"x-y-z", "-", "xyz"},
                                           FilterCase{"12,345,678", ",", "12345678"}),
                         filter_case_name);

// A null text counts as empty and gives 0. A null list removes nothing, so the length of the
// unchanged text comes back.
TEST(Filter, NullArguments) {
    EXPECT_EQ(tk::filter_characters(nullptr, "a"), 0);
    char text[] = "keep";
    EXPECT_EQ(tk::filter_characters(text, nullptr), 4);
    EXPECT_STREQ(text, "keep");
}

}  // namespace
