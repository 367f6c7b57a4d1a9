// The catalogue compiled into the editor is the layout of the database the
// build was configured with, row for row, in 66-byte NUL-filled rows.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "common/scenario_file.h"
#include "model/item_catalogue.h"
#include "tools/catalogue_generator/catalogue_layout.h"

namespace vd {
namespace {

TEST(ItemCatalogue, MatchesTheDatabaseItWasBuiltFrom) {
    std::FILE* in = std::fopen(CATALOGUE_DATABASE_PATH, "rb");
    ASSERT_NE(in, nullptr) << CATALOGUE_DATABASE_PATH;
    for (int n = 0; n < kCatalogueRowCount; ++n) {
        ScenarioItemRecord record{};
        ASSERT_TRUE(read_item_record(in, n, record)) << n;
        EXPECT_STREQ(catalogue_row(n), catalogue_row_for(n, record).text.c_str()) << n;
    }
    std::fclose(in);
}

TEST(ItemCatalogue, RowsAreNulFilledBlocksOf66) {
    const char* base = &item_catalogue[0][0];
    for (int n = 0; n < kCatalogueRowCount; ++n) {
        const char* row = base + n * kCatalogueRowSize;
        EXPECT_EQ(row, catalogue_row(n));
        const std::size_t length = strnlen(row, kCatalogueRowSize);
        ASSERT_LT(length, kCatalogueRowSize) << n;
        for (std::size_t i = length; i < kCatalogueRowSize; ++i) EXPECT_EQ(row[i], 0) << n;
    }
    EXPECT_STREQ(catalogue_row(0), " - ");
}

TEST(ItemCatalogue, NumbersWithoutARowReadNothingOutside) {
    for (int n : {-32768, -1, 571, 600, 32767})
        EXPECT_STREQ(catalogue_row(n), kUnknownItemRow) << n;
}

}  // namespace
}  // namespace vd
