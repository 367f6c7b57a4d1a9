// The rules of JSON text apart from what it means: a number is whole by its
// spelling, a byte order mark is skipped, nesting has a bound, a key is given
// once, and a failure says where.
#include "commands/json_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace vd {
namespace {

TEST(JsonText, ANumberIsWholeByItsSpelling) {
    // The last column cannot be had from a double: 1e-400 would underflow to zero and
    // 1.00000000000000000001 would round to 1, both seeming whole. By the digits, 180e-1 is 18 and
    // whole, while 1.25e1 is 12.5 and not. A zero stays whole under any exponent, even one too
    // large for 32 bits.
    const struct {
        const char* spelling;
        bool whole;
    } cases[] = {
        {"18", true},       {"-0", true},
        {"1e1", true},      {"18.0", true},
        {"1.5e1", true},    {"180e-1", true},
        {"0.0e-5", true},   {"0e-99999999999", true},
        {"1E+2", true},     {"1e400", true},
        {"18.5", false},    {"1e-400", false},
        {"-1e-400", false}, {"0.1", false},
        {"1.25e1", false},  {"1.00000000000000000001", false},
        {"123e-2", false},  {"1e-99999999999", false},
    };
    for (const auto& c : cases) EXPECT_EQ(spells_whole_number(c.spelling), c.whole) << c.spelling;
}

TEST(JsonText, WholeNumbersAreIntegersAndOthersAreNotANumber) {
    Json doc;
    JsonTextFailure failure;
    ASSERT_TRUE(parse_json_text(R"([1e1, 18.0, -0, 1e-400, 18.5, 1e30])", &doc, &failure))
        << failure.why;
    EXPECT_TRUE(doc[0].is_number_integer());
    EXPECT_EQ(doc[0], 10);
    EXPECT_EQ(doc[1], 18);
    EXPECT_EQ(doc[2], 0);
    // A number that is not whole is kept as NaN instead of failing the parse, so 1e-400 does not
    // pass for 0.
    EXPECT_TRUE(std::isnan(doc[3].get<double>()));
    EXPECT_TRUE(std::isnan(doc[4].get<double>()));
    // 1e30 is whole but exceeds a 64-bit integer, so it stays a float.
    EXPECT_TRUE(doc[5].is_number_float());
}

TEST(JsonText, AByteOrderMarkIsSkippedOnlyInFront) {
    Json doc;
    JsonTextFailure failure;
    ASSERT_TRUE(parse_json_text("\xEF\xBB\xBF{\"a\": 1}", &doc, &failure)) << failure.why;
    EXPECT_EQ(doc["a"], 1);
    // After even one space the mark is no longer in front, and the text is refused.
    EXPECT_FALSE(parse_json_text(" \xEF\xBB\xBF{\"a\": 1}", &doc, &failure));
    // Two of the three bytes are not a mark, so they are left in place.
    EXPECT_EQ(without_byte_order_mark("\xEF\xBB"), "\xEF\xBB");
}

TEST(JsonText, NestingHasABound) {
    auto nested = [](std::size_t depth) {
        return std::string(depth, '[') + std::string(depth, ']');
    };
    Json doc;
    JsonTextFailure failure;
    EXPECT_TRUE(parse_json_text(nested(kMaxJsonDepth), &doc, &failure)) << failure.why;
    // One level past the bound tests the exact edge; a million levels could exhaust the stack of a
    // reader that recurses for each level.
    for (const std::size_t depth : {kMaxJsonDepth + 1, std::size_t{1000000}}) {
        EXPECT_FALSE(parse_json_text(nested(depth), &doc, &failure)) << depth;
        EXPECT_EQ(failure.why, "nests arrays and objects more than " +
                                   std::to_string(kMaxJsonDepth) +
                                   " deep, which no export does; it is not read");
    }
    // Unclosed, the same.
    EXPECT_FALSE(parse_json_text(std::string(1000000, '['), &doc, &failure));
    // The depth is reported, not the missing brackets, so the bound must take effect before the
    // end of the text is reached.
    EXPECT_NE(failure.why.find("more than"), std::string::npos) << failure.why;
}

TEST(JsonText, AKeyIsGivenOnceInEachObject) {
    Json doc;
    JsonTextFailure failure;
    // The same key in two sibling objects is accepted: repeats count within one object only.
    EXPECT_TRUE(parse_json_text(R"({"a": {"b": 1}, "c": {"b": 2}})", &doc, &failure));
    EXPECT_FALSE(parse_json_text(R"({"a": {"b": 1, "b": 2}})", &doc, &failure));
    EXPECT_EQ(failure.why, "\"b\" is given twice; each key may be given once");
}

TEST(JsonText, AFailureSaysWhereAndWhat) {
    Json doc;
    JsonTextFailure failure;
    EXPECT_FALSE(parse_json_text("{\n  \"a\": x}", &doc, &failure));
    // Lines and columns count from 1: the second line has two spaces, then "a" with its quotes in
    // columns 3 to 5, the colon, a space, and x in column 8.
    EXPECT_EQ(failure.why, "is not valid JSON: an unexpected \"x\" at line 2, column 8");
    EXPECT_FALSE(parse_json_text("{\"gold\": 1e400}", &doc, &failure));
    // 1e400 is beyond the largest double, about 1.8e308. The flag and the last key let a caller
    // name the field concerned.
    EXPECT_TRUE(failure.number_too_large);
    EXPECT_EQ(failure.last_key, "gold");
    EXPECT_FALSE(parse_json_text("{\"a\": 1", &doc, &failure));
    EXPECT_NE(failure.why.find("the text ends before the JSON does"), std::string::npos);
}

}  // namespace
}  // namespace vd
