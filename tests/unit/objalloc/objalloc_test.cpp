/*
 * Checks the handle-based allocator against layouts worked out by hand. A typical test starts it,
 * allocates a few blocks, fills them with a pattern, then frees or resizes some and compares
 * offsets, contents, total free bytes and top space. The last two differ by the holes between
 * blocks, and that difference decides when a request has to compact. The allocator is one global
 * instance, so the fixture shuts it down and restores the default sizes around each test; a test
 * that wants other sizes configures them before starting it. Later tests damage the table on
 * purpose, or hand in their own memory.
 */
#include "toolkit/objalloc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "allocator_fixture.h"
#include "platform/program_exit.h"

using namespace tk;

namespace {

using ObjallocTest = AllocatorTest;

// objalloc_active() answers 0 for active and -1 for inactive, so its result must not be read as a
// boolean.
TEST_F(ObjallocTest, DefaultsAfterInit) {
    EXPECT_EQ(objalloc_active(), -1);
    ASSERT_EQ(objalloc_init(), 0);
    EXPECT_EQ(objalloc_active(), 0);
    EXPECT_EQ(objalloc_free_bytes(), 28672);
    EXPECT_EQ(objalloc_free_handles(), 511);
    EXPECT_EQ(objalloc_check(), 0);
    EXPECT_EQ(objalloc_shutdown(), 0);
    EXPECT_EQ(objalloc_active(), -1);
}

TEST_F(ObjallocTest, WorkedExampleHoleThenCompactingAllocation) {
    ASSERT_EQ(objalloc_init(), 0);
    MemObjectEntry* a = objalloc_alloc(100);
    MemObjectEntry* b = objalloc_alloc(200);
    MemObjectEntry* c = objalloc_alloc(300);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(offset(a), 0);
    EXPECT_EQ(offset(b), 100);
    EXPECT_EQ(offset(c), 300);
    // The pattern advances by 7 per byte and repeats only after 256 bytes, so data displaced by
    // the 200 bytes of the hole would not match.
    fill(c, 42);

    ASSERT_EQ(objalloc_free(b), 0);
    // The blocks end at 600, so the top is 28672 - 600 = 28072. The total also counts the 200-byte
    // hole, giving 28272.
    EXPECT_EQ(objalloc_top_free(), 28072);
    EXPECT_EQ(objalloc_free_bytes(), 28272);
    EXPECT_EQ(offset(c), 300) << "freeing alone moves nothing";

    // 28100 lies between the top space and the total, so only a compaction can serve it. Block c
    // moves from 300..600 to 100..400; source and target share 100 bytes, so the move has to cope
    // with overlap. The new block then ends at 28500 and leaves 172.
    MemObjectEntry* d = objalloc_alloc(28100);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(offset(c), 100) << "the 300-byte block slides down over the hole";
    EXPECT_TRUE(holds(c, 42, 300));
    EXPECT_EQ(offset(d), 400);
    EXPECT_EQ(objalloc_free_bytes(), 172);
    EXPECT_EQ(objalloc_top_free(), 172);
    EXPECT_EQ(objalloc_check(), 0);
}

TEST_F(ObjallocTest, RequestBeyondTotalFreeFailsWithoutCompacting) {
    ASSERT_EQ(objalloc_init(), 0);
    MemObjectEntry* a = objalloc_alloc(100);
    MemObjectEntry* b = objalloc_alloc(200);
    MemObjectEntry* c = objalloc_alloc(300);
    ASSERT_TRUE(a && b && c);
    ASSERT_EQ(objalloc_free(b), 0);
    // One byte more than the 28272 free. The unchanged offset and top space afterwards show that
    // the refusal came before any block was moved.
    EXPECT_EQ(objalloc_alloc(28273), nullptr);
    EXPECT_EQ(offset(c), 300);
    EXPECT_EQ(objalloc_top_free(), 28072);
    EXPECT_NE(objalloc_alloc(28272), nullptr) << "exactly the free bytes still fit";
    EXPECT_EQ(objalloc_free_bytes(), 0);
    EXPECT_EQ(objalloc_check(), 0);
}

TEST_F(ObjallocTest, BaseEntryHoldsOneOfTheHandles) {
    ASSERT_EQ(objalloc_init(), 0);
    std::vector<MemObjectEntry*> handles;
    // 511 blocks of 10 bytes use just 5110 of the 28672 bytes, so the next request can fail only
    // for want of a handle.
    for (int i = 0; i < 511; ++i) {
        MemObjectEntry* h = objalloc_alloc(10);
        ASSERT_NE(h, nullptr) << "request " << i;
        handles.push_back(h);
    }
    EXPECT_EQ(objalloc_free_handles(), 0);
    EXPECT_GT(objalloc_free_bytes(), 10);
    EXPECT_EQ(objalloc_alloc(10), nullptr);
    EXPECT_EQ(objalloc_check(), 0);

    // With the table full, the freed entry is the only one available, so the next allocation has
    // to return this very handle.
    ASSERT_EQ(objalloc_free(handles[17]), 0);
    EXPECT_EQ(objalloc_alloc(10), handles[17]) << "the lowest free entry is reused";
}

TEST_F(ObjallocTest, FreeingTwiceIsRefusedAndChangesNothing) {
    ASSERT_EQ(objalloc_init(), 0);
    MemObjectEntry* a = objalloc_alloc(100);
    MemObjectEntry* b = objalloc_alloc(100);
    ASSERT_EQ(objalloc_free(a), 0);
    std::int32_t free_bytes = objalloc_free_bytes();
    std::int32_t free_handles = objalloc_free_handles();
    EXPECT_EQ(objalloc_free(a), -1);
    EXPECT_EQ(objalloc_free_bytes(), free_bytes);
    EXPECT_EQ(objalloc_free_handles(), free_handles);
    // The neighbour keeps its size, so the refused second free did not touch another entry either.
    EXPECT_EQ(objalloc_size(b), 100);
    EXPECT_EQ(objalloc_check(), 0);
}

TEST_F(ObjallocTest, ForeignHandlesAreRefused) {
    ASSERT_EQ(objalloc_init(), 0);
    MemObjectEntry* a = objalloc_alloc(100);
    MemObjectEntry outside{};
    // Borrowing a real block pointer makes the entry look live by its contents; its address is
    // what gives it away.
    outside.block = a->block;
    // Lies inside the table but between entry boundaries, so a plain range check would let it
    // through.
    auto* misaligned = reinterpret_cast<MemObjectEntry*>(reinterpret_cast<std::uint8_t*>(a) + 4);
    // The cast gives the list a single element type; with a bare nullptr among the pointers the
    // type could not be deduced. The base entry is included because it belongs to the allocator
    // and may not be freed or resized by a caller.
    for (MemObjectEntry* h :
         {static_cast<MemObjectEntry*>(nullptr), &outside, misaligned, objalloc_table()}) {
        EXPECT_EQ(objalloc_free(h), -1);
        EXPECT_EQ(objalloc_resize(h, 10), -1);
        // Size reports a refused handle as 0, not -1, so the result alone cannot tell it from a
        // live block of 0 bytes.
        EXPECT_EQ(objalloc_size(h), 0);
    }
    EXPECT_EQ(objalloc_check(), 0);
}

// Five blocks of 100; the 1st, 3rd and 4th freed leave holes, and freeing the
// 5th (the tail) gives back only its own 100 bytes to the top. A request that
// fits the free bytes but not the top then compacts.
TEST_F(ObjallocTest, FreeingTheTailKeepsTheHolesBelowItUntilACompaction) {
    ASSERT_EQ(objalloc_init(), 0);
    MemObjectEntry* blocks[5];
    for (MemObjectEntry*& h : blocks) h = objalloc_alloc(100);
    MemObjectEntry* b = blocks[1];
    fill(b, 7);
    for (int i : {0, 2, 3}) ASSERT_EQ(objalloc_free(blocks[i]), 0);
    EXPECT_EQ(objalloc_top_free(), 28672 - 500);
    ASSERT_EQ(objalloc_free(blocks[4]), 0);
    // The top now starts at 400, where the freed tail began, although 200..400 is free as well:
    // 28672 - 400 = 28272. Those 200 bytes and the first hole of 100 appear only in the total.
    EXPECT_EQ(objalloc_top_free(), 28272);
    EXPECT_EQ(objalloc_free_bytes(), 28572);
    EXPECT_EQ(objalloc_check(), 0);

    MemObjectEntry* big = objalloc_alloc(28400);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(offset(b), 0);
    EXPECT_TRUE(holds(b, 7, 100));
    EXPECT_EQ(offset(big), 100);
    EXPECT_EQ(objalloc_top_free(), 172);
    EXPECT_EQ(objalloc_check(), 0);
}

TEST_F(ObjallocTest, GrowingTheTailInPlace) {
    ASSERT_EQ(objalloc_init(), 0);
    MemObjectEntry* a = objalloc_alloc(100);
    MemObjectEntry* b = objalloc_alloc(100);
    fill(b, 3);
    // Nothing lies above b, so the extra 900 bytes come straight from the top and b keeps its
    // offset.
    ASSERT_EQ(objalloc_resize(b, 1000), 0);
    EXPECT_EQ(offset(b), 100);
    EXPECT_EQ(objalloc_size(b), 1000);
    EXPECT_TRUE(holds(b, 3, 100));
    EXPECT_EQ(objalloc_top_free(), 28672 - 1100);
    EXPECT_EQ(objalloc_free_bytes(), 28672 - 1100);
    // Shrinking the tail hands the 960 bytes back to the top at once and leaves no hole, so no
    // compaction is needed.
    ASSERT_EQ(objalloc_resize(b, 40), 0);
    EXPECT_EQ(objalloc_top_free(), 28672 - 140);
    EXPECT_EQ(offset(a), 0);
    EXPECT_EQ(objalloc_check(), 0);
}

TEST_F(ObjallocTest, GrowingTheMiddleBlockMovesTheBlocksAbove) {
    ASSERT_EQ(objalloc_init(), 0);
    MemObjectEntry* a = objalloc_alloc(100);
    MemObjectEntry* b = objalloc_alloc(200);
    MemObjectEntry* c = objalloc_alloc(300);
    fill(a, 1);
    fill(b, 2);
    fill(c, 3);
    // Block b ends at 300, exactly where c starts, so c has to move up by 50 before b may use the
    // bytes. Only the first 200 bytes of b are checked, as the added ones have no defined
    // contents.
    ASSERT_EQ(objalloc_resize(b, 250), 0);
    EXPECT_EQ(offset(a), 0);
    EXPECT_EQ(offset(b), 100);
    EXPECT_EQ(offset(c), 350);
    EXPECT_TRUE(holds(a, 1, 100));
    EXPECT_TRUE(holds(b, 2, 200));
    EXPECT_TRUE(holds(c, 3, 300));
    EXPECT_EQ(objalloc_top_free(), 28672 - 650);
    EXPECT_EQ(objalloc_check(), 0);
}

TEST_F(ObjallocTest, GrowingUsesTheHolesAboveBeforeCompacting) {
    ASSERT_EQ(objalloc_init(), 0);
    // The layout is a at 0, gap1 at 100, b at 130, gap2 at 230 and c at 270, ending at 370.
    MemObjectEntry* a = objalloc_alloc(100);
    MemObjectEntry* gap1 = objalloc_alloc(30);
    MemObjectEntry* b = objalloc_alloc(100);
    MemObjectEntry* gap2 = objalloc_alloc(40);
    MemObjectEntry* c = objalloc_alloc(100);
    fill(a, 1);
    fill(b, 2);
    fill(c, 3);
    objalloc_free(gap1);
    objalloc_free(gap2);

    // The hole right after the block is enough: nothing moves.
    ASSERT_EQ(objalloc_resize(a, 120), 0);
    // Block a now ends at 120, which leaves 10 bytes of the first hole.
    EXPECT_EQ(offset(b), 130);
    // 10 left after a, 40 after b: b slides up 40, the remaining 10 stay a hole.
    ASSERT_EQ(objalloc_resize(a, 160), 0);
    EXPECT_EQ(offset(a), 0);
    // The slide closes the second hole completely: b occupies 170..270 and touches c, which stays
    // where it was. The top space is not needed.
    EXPECT_EQ(offset(b), 170);
    EXPECT_EQ(offset(c), 270);
    EXPECT_TRUE(holds(a, 1, 100));
    EXPECT_TRUE(holds(b, 2, 100));
    EXPECT_TRUE(holds(c, 3, 100));
    EXPECT_EQ(objalloc_free_bytes(), 28672 - 360);
    EXPECT_EQ(objalloc_check(), 0);
}

TEST_F(ObjallocTest, GrowingBeyondTheHolesCompactsAndUsesTheTop) {
    ASSERT_EQ(objalloc_configure(1000, 16), 0);
    ASSERT_EQ(objalloc_init(), 0);
    MemObjectEntry* a = objalloc_alloc(100);
    MemObjectEntry* hole_below = objalloc_alloc(50);
    MemObjectEntry* b = objalloc_alloc(100);
    MemObjectEntry* c = objalloc_alloc(100);
    fill(a, 1);
    fill(b, 2);
    fill(c, 3);
    objalloc_free(hole_below);
    // Block b lies at 150 with c directly above it, so there is no hole to grow into. Its move to
    // 100 shows that the hole below was closed first, even though the 650 bytes at the top would
    // cover the extra 500. Afterwards b ends at 700, c at 800, and 200 bytes remain.
    ASSERT_EQ(objalloc_resize(b, 600), 0);
    EXPECT_EQ(offset(a), 0);
    EXPECT_EQ(offset(b), 100);
    EXPECT_EQ(offset(c), 700);
    EXPECT_TRUE(holds(a, 1, 100));
    EXPECT_TRUE(holds(b, 2, 100));
    EXPECT_TRUE(holds(c, 3, 100));
    EXPECT_EQ(objalloc_top_free(), 200);
    EXPECT_EQ(objalloc_free_bytes(), 200);
    EXPECT_EQ(objalloc_check(), 0);

    // The tail itself, with holes below but too little at the top.
    objalloc_resize(a, 50);
    // Block c wants 250 more bytes, but the top has 200; the 50 given up by a make up the rest.
    // Compacting moves b to 50 and c to 650, and c then ends exactly at 1000.
    ASSERT_EQ(objalloc_resize(c, 350), 0);
    EXPECT_EQ(offset(b), 50);
    EXPECT_EQ(offset(c), 650);
    EXPECT_TRUE(holds(c, 3, 100));
    EXPECT_EQ(objalloc_free_bytes(), 0);
    EXPECT_EQ(objalloc_check(), 0);
}

TEST_F(ObjallocTest, ResizeRefusals) {
    ASSERT_EQ(objalloc_configure(1000, 16), 0);
    ASSERT_EQ(objalloc_init(), 0);
    MemObjectEntry* a = objalloc_alloc(100);
    MemObjectEntry* b = objalloc_alloc(100);
    // 800 bytes are free and growing from 100 to 901 takes 801, so this misses by a single byte. A
    // refused resize must leave size, layout and counters as they were.
    EXPECT_EQ(objalloc_resize(a, 901), -1);
    EXPECT_EQ(objalloc_resize(a, -1), -1);
    EXPECT_EQ(objalloc_size(a), 100);
    EXPECT_EQ(offset(b), 100);
    EXPECT_EQ(objalloc_free_bytes(), 800);
    ASSERT_EQ(objalloc_free(b), 0);
    // A freed handle still points into the table, yet it may not be brought back to life by a
    // resize.
    EXPECT_EQ(objalloc_resize(b, 10), -1);
    EXPECT_EQ(objalloc_check(), 0);
}

TEST_F(ObjallocTest, ShrinkingBelowTheTailLeavesAHole) {
    ASSERT_EQ(objalloc_init(), 0);
    MemObjectEntry* a = objalloc_alloc(100);
    MemObjectEntry* b = objalloc_alloc(100);
    ASSERT_EQ(objalloc_resize(a, 60), 0);
    EXPECT_EQ(offset(b), 100);
    EXPECT_EQ(objalloc_free_bytes(), 28672 - 160);
    // The 40 bytes given up by a lie below b, so they count in the total but not at the top until
    // the compaction below.
    EXPECT_EQ(objalloc_top_free(), 28672 - 200);
    EXPECT_EQ(objalloc_compact(), 0);
    EXPECT_EQ(offset(b), 60);
    EXPECT_EQ(objalloc_top_free(), 28672 - 160);
    EXPECT_EQ(objalloc_check(), 0);
}

// Each case breaks the table in one way that objalloc_check must notice.
struct Corruption {
    // Also becomes the suffix of the test name, so it must be unique and consist of letters and
    // digits.
    const char* name;
    // A plain function pointer, so the lambdas that fill it cannot capture anything and must reach
    // the table through the three handles.
    void (*apply)(MemObjectEntry* a, MemObjectEntry* b, MemObjectEntry* c);
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of Corruption.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const Corruption& c, std::ostream* os) {
    *os << c.name;
}

class ObjallocCheckTest : public AllocatorTest, public ::testing::WithParamInterface<Corruption> {};

TEST_P(ObjallocCheckTest, NoticesCorruption) {
    ASSERT_EQ(objalloc_init(), 0);
    MemObjectEntry* a = objalloc_alloc(100);
    MemObjectEntry* b = objalloc_alloc(200);
    MemObjectEntry* c = objalloc_alloc(300);
    // Proves that the table is sound before the damage, so the -1 below can only come from the
    // applied change.
    ASSERT_EQ(objalloc_check(), 0);
    GetParam().apply(a, b, c);
    EXPECT_EQ(objalloc_check(), -1);
}

// The blocks start at 0, 100 and 300. One extra byte on b makes it end at 301, inside c, and also
// upsets the byte count. Skipping b leaves a live entry that no link reaches. The loop runs from a
// to b and back, so a walk that waits for a null link would never end. Moving c by 40000 puts it
// at 40300, past the 28672 bytes of the arena.
INSTANTIATE_TEST_SUITE_P(
    Cases, ObjallocCheckTest,
    ::testing::Values(
        Corruption{"SizeGrown",
                   [](MemObjectEntry*, MemObjectEntry* b, MemObjectEntry*) { b->size += 1; }},
        Corruption{"Overlap",
                   [](MemObjectEntry* a, MemObjectEntry* b, MemObjectEntry*) {
                       // Same sizes, so only the chain walk sees it.
                       b->block = a->block + 50;
                   }},
        Corruption{"StrayEntry",
                   [](MemObjectEntry*, MemObjectEntry*, MemObjectEntry* c) {
                       // Entries are handed out lowest first, so the one after the third
                       // allocation is still unused. Giving it a block without linking it makes
                       // the table disagree with the chain.
                       MemObjectEntry* spare = c + 1;
                       spare->block = c->block;
                   }},
        Corruption{"ChainCutShort",
                   [](MemObjectEntry* a, MemObjectEntry*, MemObjectEntry*) { a->next = nullptr; }},
        Corruption{"ChainSkipsABlock",
                   [](MemObjectEntry* a, MemObjectEntry*, MemObjectEntry* c) { a->next = c; }},
        Corruption{"ChainLoops",
                   [](MemObjectEntry* a, MemObjectEntry* b, MemObjectEntry*) { b->next = a; }},
        Corruption{"NextOutsideTheTable",
                   [](MemObjectEntry*, MemObjectEntry* b, MemObjectEntry*) {
                       // Static because objalloc_check() runs after the lambda has returned and
                       // the link must still point to an existing object.
                       static MemObjectEntry elsewhere{};
                       b->next = &elsewhere;
                   }},
        Corruption{"BlockOutsideTheArena",
                   [](MemObjectEntry*, MemObjectEntry*, MemObjectEntry* c) { c->block += 40000; }}),
    [](const ::testing::TestParamInfo<Corruption>& info) { return info.param.name; });

TEST_F(ObjallocTest, SecondInitialisationIsRefused) {
    ASSERT_EQ(objalloc_init(), 0);
    MemObjectEntry* a = objalloc_alloc(100);
    fill(a, 9);
    // Aligned and large enough to be accepted otherwise, so the refusal below comes from the
    // allocator being active.
    alignas(MemObjectEntry) static std::uint8_t block[4096];
    EXPECT_EQ(objalloc_init(), -1);
    EXPECT_EQ(objalloc_init_block(block, sizeof block, 8), -1);
    EXPECT_EQ(objalloc_size(a), 100);
    EXPECT_TRUE(holds(a, 9, 100));
    EXPECT_EQ(objalloc_free_bytes(), 28572);
    EXPECT_EQ(objalloc_check(), 0);
    // After a shutdown it may start again.
    objalloc_shutdown();
    // The configured sizes outlast a shutdown, so no new objalloc_configure() call is needed here.
    EXPECT_EQ(objalloc_init(), 0);
    EXPECT_EQ(objalloc_free_bytes(), 28672);
}

TEST_F(ObjallocTest, ConfigureAndInitLimits) {
    EXPECT_EQ(objalloc_configure(-1, 10), -1);
    EXPECT_EQ(objalloc_configure(100, 0), -1);
    // Configuring accepts this size; the upper limit is enforced only when the arena is set up.
    // Cut to 16 bits, 65536 would become 0.
    EXPECT_EQ(objalloc_configure(65536, 10), 0);
    EXPECT_EQ(objalloc_init(), -1) << "an arena above 65535 bytes is not truncated";
    EXPECT_EQ(objalloc_active(), -1);
    EXPECT_EQ(objalloc_configure(0, 1), 0);
    ASSERT_EQ(objalloc_init(), 0);
    EXPECT_EQ(objalloc_free_bytes(), 0);
    EXPECT_EQ(objalloc_free_handles(), 0);
    // Even a block of 0 bytes needs an entry of its own, so this fails although no bytes are asked
    // for.
    EXPECT_EQ(objalloc_alloc(0), nullptr) << "the base entry is the only handle";
    EXPECT_EQ(objalloc_check(), 0);
}

TEST_F(ObjallocTest, InitBlockSplitsTheBlock) {
    alignas(MemObjectEntry) static std::uint8_t block[2048];
    std::memset(block, 0xAB, sizeof block);  // the table part is cleared by the allocator
    constexpr std::int32_t kHandles = 8;
    const auto table_bytes = static_cast<std::int32_t>(kHandles * sizeof(MemObjectEntry));

    // One byte short of the table alone, so there is no room even for an empty arena.
    EXPECT_EQ(objalloc_init_block(block, table_bytes - 1, kHandles), -1);
    EXPECT_EQ(objalloc_init_block(nullptr, 2048, kHandles), -1);
    EXPECT_EQ(objalloc_init_block(block, 2048, 0), -1);
    EXPECT_EQ(objalloc_active(), -1);

    ASSERT_EQ(objalloc_init_block(block, 2048, kHandles), 0);
    // The table comes first and the arena follows directly, so the caller's block pays for both.
    EXPECT_EQ(reinterpret_cast<std::uint8_t*>(objalloc_table()), block);
    EXPECT_EQ(objalloc_arena(), block + table_bytes);
    EXPECT_EQ(objalloc_free_bytes(), 2048 - table_bytes);
    EXPECT_EQ(objalloc_free_handles(), kHandles - 1);
    EXPECT_EQ(objalloc_check(), 0);
    for (int i = 0; i < kHandles - 1; ++i) ASSERT_NE(objalloc_alloc(10), nullptr);
    EXPECT_EQ(objalloc_alloc(10), nullptr);
    EXPECT_EQ(objalloc_check(), 0);
    objalloc_shutdown();

    // A block that is not aligned for an entry: the table starts at the next boundary.
    ASSERT_EQ(objalloc_init_block(block + 1, 2047, kHandles), 0);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(objalloc_table()) % alignof(MemObjectEntry), 0u);
    EXPECT_EQ(objalloc_arena() + objalloc_free_bytes(), block + 2048);
    EXPECT_NE(objalloc_alloc(100), nullptr);
    EXPECT_EQ(objalloc_check(), 0);
}

TEST_F(ObjallocTest, InitBlockTableSizeDoesNotOverflow) {
    alignas(MemObjectEntry) static std::uint8_t block[64];
    // The table size does not fit 32 bits here. With entries of 24 bytes, for example, a wrapped
    // signed product would be -24 and would seem to fit into 64 bytes.
    EXPECT_EQ(objalloc_init_block(block, sizeof block, 0x7FFFFFFF), -1);
}

TEST_F(ObjallocTest, InactiveAllocatorRefusesEverything) {
    EXPECT_EQ(objalloc_alloc(10), nullptr);
    EXPECT_EQ(objalloc_free(nullptr), -1);
    // Compacting while inactive counts as success with nothing to do, whereas the check reports
    // failure.
    EXPECT_EQ(objalloc_compact(), 0);
    EXPECT_EQ(objalloc_check(), -1);
    EXPECT_EQ(objalloc_free_bytes(), 0);
    EXPECT_EQ(objalloc_free_handles(), 0);
}

TEST_F(ObjallocTest, BlocksAboveTheLimitAreRefused) {
    // Far more than 65536 bytes stay free after four entries, so the refusals below come from the
    // limit on a single block and not from lack of room.
    alignas(MemObjectEntry) static std::uint8_t block[200000];
    ASSERT_EQ(objalloc_init_block(block, sizeof block, 4), 0);
    EXPECT_EQ(objalloc_alloc(65536), nullptr);
    MemObjectEntry* a = objalloc_alloc(65535);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(objalloc_resize(a, 65536), -1);
    EXPECT_EQ(objalloc_size(a), 65535);
}

TEST_F(ObjallocTest, FatalWritesItsLineAndEndsWithStatusOne) {
    try {
        // Ending the program shows up here as a ProgramExit exception that carries the status and
        // the text, which lets the test go on and inspect both.
        objalloc_fatal("table corrupt");
        FAIL() << "objalloc_fatal returned";
    } catch (const platform::ProgramExit& exit) {
        EXPECT_EQ(exit.status, 1);
        EXPECT_EQ(exit.stderr_text, "objalloc: table corrupt\r\n");
    }
}

}  // namespace
