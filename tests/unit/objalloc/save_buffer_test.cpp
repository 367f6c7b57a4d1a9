/*
 * Checks where a SaveBuffer gets its memory and how it gives it back. While the allocator is
 * active the buffer holds one of its blocks, otherwise it comes from the heap. Tests acquire a
 * buffer, disturb its source by a move, compaction, shutdown or arranged failure, then look at
 * ok(), data() and the allocator's free counts.
 */
#include "toolkit/save_buffer.h"

#include <gtest/gtest.h>

#include <utility>

#include "allocator_fixture.h"

using namespace tk;

namespace {

class SaveBufferTest : public AllocatorTest {
  protected:
    void TearDown() override {
        // The number of arranged failures is shared state and may not be used up by a test, so it
        // is cleared here before it can reach the next one.
        fail_heap_allocations(0);
        AllocatorTest::TearDown();
    }
};

TEST_F(SaveBufferTest, ComesFromTheHeapWhileTheAllocatorIsInactive) {
    SaveBuffer buffer = SaveBuffer::acquire(372);
    ASSERT_TRUE(buffer.ok());
    EXPECT_FALSE(buffer.from_allocator());
    EXPECT_EQ(buffer.size(), 372u);
    buffer.data()[371] = 1;  // the whole size is usable (checked under the sanitizer)
}

TEST_F(SaveBufferTest, HeapFailuresCanBeArranged) {
    // Makes the next two heap requests fail; the third acquisition succeeds again without a reset.
    fail_heap_allocations(2);
    EXPECT_FALSE(SaveBuffer::acquire(10).ok());
    SaveBuffer second = SaveBuffer::acquire(10);
    EXPECT_FALSE(second.ok());
    EXPECT_FALSE(second.from_allocator());
    EXPECT_EQ(second.data(), nullptr);
    EXPECT_TRUE(SaveBuffer::acquire(10).ok());
}

TEST_F(SaveBufferTest, ComesFromTheAllocatorWhileActiveAndGoesBack) {
    ASSERT_EQ(objalloc_init(), 0);
    fail_heap_allocations(5);  // must not matter
    {
        SaveBuffer buffer = SaveBuffer::acquire(400);
        ASSERT_TRUE(buffer.ok());
        EXPECT_TRUE(buffer.from_allocator());
        EXPECT_EQ(objalloc_free_bytes(), 28672 - 400);
        EXPECT_EQ(objalloc_free_handles(), 510);
        // Ownership passes without a second allocation. Both objects are destroyed at the end of
        // the scope, and the full counts after it show that the block went back.
        SaveBuffer moved = std::move(buffer);
        EXPECT_FALSE(buffer.ok());
        EXPECT_TRUE(moved.ok());
        EXPECT_EQ(objalloc_free_bytes(), 28672 - 400);
    }
    EXPECT_EQ(objalloc_free_bytes(), 28672);
    EXPECT_EQ(objalloc_free_handles(), 511);
    EXPECT_EQ(objalloc_check(), 0);
}

TEST_F(SaveBufferTest, FollowsItsBlockWhenTheAllocatorMovesIt) {
    ASSERT_EQ(objalloc_init(), 0);
    MemObjectEntry* below = objalloc_alloc(100);
    SaveBuffer buffer = SaveBuffer::acquire(50);
    std::uint8_t* before = buffer.data();
    before[0] = 77;
    objalloc_free(below);
    objalloc_compact();
    // The compaction slides the block from 100 to 0, so a pointer kept from data() goes stale and
    // has to be fetched again.
    EXPECT_NE(buffer.data(), before);
    EXPECT_EQ(buffer.data(), objalloc_arena());
    EXPECT_EQ(buffer.data()[0], 77);
}

TEST_F(SaveBufferTest, AnExhaustedAllocatorGivesNoBuffer) {
    ASSERT_EQ(objalloc_configure(100, 4), 0);
    ASSERT_EQ(objalloc_init(), 0);
    SaveBuffer buffer = SaveBuffer::acquire(101);
    EXPECT_FALSE(buffer.ok());
    // An active allocator that is full does not lead to a fallback on the heap; the failed buffer
    // still names the allocator as its source.
    EXPECT_TRUE(buffer.from_allocator());
    EXPECT_EQ(objalloc_free_handles(), 3);
}

TEST_F(SaveBufferTest, OutlivingTheAllocatorIsHarmless) {
    ASSERT_EQ(objalloc_init(), 0);
    SaveBuffer buffer = SaveBuffer::acquire(100);
    ASSERT_TRUE(buffer.ok());
    objalloc_shutdown();
    EXPECT_FALSE(buffer.ok());
    ASSERT_EQ(objalloc_init(), 0);
    EXPECT_FALSE(buffer.ok()) << "a handle of the old table means nothing to the new one";
    // Must not free whatever the new table holds at the old handle's place; the counts below stay
    // at their full values.
    buffer.release();
    EXPECT_EQ(objalloc_free_bytes(), 28672);
    EXPECT_EQ(objalloc_free_handles(), 511);
}

}  // namespace
