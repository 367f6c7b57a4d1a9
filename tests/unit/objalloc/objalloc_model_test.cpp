// A long random run of allocations, frees, resizes and compactions, checked
// after every step against a plain model: which handles live, how big each
// block is and what it holds, and how many bytes and handles are free.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include "allocator_fixture.h"
#include "toolkit/objalloc.h"

using namespace tk;

namespace {

// An arena this small can fill up during a run: nine blocks of 700 bytes, 6300 in all, are already
// too much. That lets the run reach refusals and compactions, not just easy successes.
constexpr std::int32_t kArena = 6000;
constexpr std::int32_t kHandles = 40;

struct ModelBlock {
    std::vector<std::uint8_t> bytes;
};

class ObjallocModelTest : public AllocatorTest, public ::testing::WithParamInterface<unsigned> {
  protected:
    // Keyed by handle, since a handle stays put while its block moves. Iteration follows table
    // order, so a seed picks the same entries wherever the table lies in memory.
    std::map<MemObjectEntry*, ModelBlock> model;

    std::int32_t model_used() const {
        std::int32_t used = 0;
        for (const auto& [h, b] : model) used += static_cast<std::int32_t>(b.bytes.size());
        return used;
    }

    // Random bytes go to both copies, so verify() can later catch a byte lost or shifted by a
    // move. A block of size 0 gets nothing written.
    static void scribble(MemObjectEntry* h, ModelBlock& b, std::mt19937& rng) {
        for (std::size_t i = 0; i < b.bytes.size(); ++i) {
            b.bytes[i] = static_cast<std::uint8_t>(rng());
            h->block[i] = b.bytes[i];
        }
    }

    // The ASSERT macros only return from this function, so the caller has to test
    // HasFatalFailure() to stop the run.
    void verify(const std::string& step) {
        SCOPED_TRACE(step);
        ASSERT_EQ(objalloc_check(), 0);
        ASSERT_EQ(objalloc_free_bytes(), kArena - model_used());
        ASSERT_EQ(objalloc_free_handles(), kHandles - 1 - static_cast<std::int32_t>(model.size()));

        // The chain from the base entry visits every live block in address order.
        std::vector<MemObjectEntry*> chain;
        const MemObjectEntry* base = objalloc_table();
        ASSERT_EQ(base->block, objalloc_arena());
        std::uint8_t* end = base->block;
        for (MemObjectEntry* e = base->next; e != nullptr; e = e->next) {
            // Equality covers blocks that touch and blocks of size 0, and a higher address means a
            // hole. A lower one would be an overlap or a chain out of order.
            ASSERT_GE(e->block, end);
            end = e->block + e->size;
            chain.push_back(e);
        }
        ASSERT_LE(end, objalloc_arena() + kArena);
        // The top space counted is really there; holes under a freed tail
        // may lie beyond it until the next compaction.
        ASSERT_LE(objalloc_top_free(), objalloc_arena() + kArena - end);
        // Equal counts together with the search below prove that the chain holds exactly the live
        // handles, none of them twice.
        ASSERT_EQ(chain.size(), model.size());

        for (const auto& [h, b] : model) {
            ASSERT_NE(std::find(chain.begin(), chain.end(), h), chain.end());
            ASSERT_EQ(objalloc_size(h), static_cast<std::int32_t>(b.bytes.size()));
            ASSERT_TRUE(std::equal(b.bytes.begin(), b.bytes.end(), h->block))
                << "contents of a block changed";
        }
    }
};

TEST_P(ObjallocModelTest, RandomOperationsMatchTheModel) {
    ASSERT_EQ(objalloc_configure(kArena, kHandles), 0);
    ASSERT_EQ(objalloc_init(), 0);
    std::mt19937 rng(GetParam());
    // Needs a model that is not empty, as size() - 1 would wrap around at 0; the allocation branch
    // below takes over in that case.
    auto pick = [&]() {
        auto it = model.begin();
        std::advance(it, std::uniform_int_distribution<std::size_t>(0, model.size() - 1)(rng));
        return it;
    };

    for (int step = 0; step < 3000; ++step) {
        int op = std::uniform_int_distribution<int>(0, 9)(rng);
        std::string what;
        if (op <= 3 || model.empty()) {
            auto size = std::uniform_int_distribution<std::int32_t>(0, 700)(rng);
            // The total free bytes decide, not the top space, because the allocator compacts when
            // a request fits only with the holes counted in. With 39 live blocks even a request
            // for 0 bytes must fail.
            bool fits = size <= kArena - model_used() &&
                        static_cast<std::int32_t>(model.size()) < kHandles - 1;
            MemObjectEntry* h = objalloc_alloc(size);
            what = "alloc " + std::to_string(size);
            ASSERT_EQ(h != nullptr, fits) << what;
            if (h != nullptr) {
                ModelBlock& b = model[h];
                b.bytes.resize(size);
                scribble(h, b, rng);
            }
        } else if (op <= 5) {
            auto it = pick();
            what = "free";
            ASSERT_EQ(objalloc_free(it->first), 0);
            ASSERT_EQ(objalloc_free(it->first), -1);
            model.erase(it);
        } else if (op <= 8) {
            auto it = pick();
            auto old_size = static_cast<std::int32_t>(it->second.bytes.size());
            auto size = std::uniform_int_distribution<std::int32_t>(0, 900)(rng);
            // Only the growth needs room: going from 500 to 900 bytes takes 400 free ones, while
            // shrinking gives a negative difference that fits even a full arena.
            bool fits = size - old_size <= kArena - model_used();
            what = "resize " + std::to_string(old_size) + " to " + std::to_string(size);
            int result = objalloc_resize(it->first, size);
            ASSERT_EQ(result, fits ? 0 : -1) << what;
            if (result == 0) {
                std::vector<std::uint8_t>& bytes = it->second.bytes;
                // The bytes up to the smaller of the two sizes survive here, so verify() proves
                // that the resize preserved them.
                bytes.resize(size);
                // What a grown block holds past its old end is unspecified.
                for (std::int32_t i = old_size; i < size; ++i) bytes[i] = it->first->block[i];
            }
        } else {
            what = "compact";
            ASSERT_EQ(objalloc_compact(), 0);
            ASSERT_EQ(objalloc_top_free(), objalloc_free_bytes());
        }
        verify("step " + std::to_string(step) + ": " + what);
        if (HasFatalFailure()) return;
    }
}

// Each seed is a test of its own, so a failing one can be repeated alone.
INSTANTIATE_TEST_SUITE_P(Seeds, ObjallocModelTest, ::testing::Values(1u, 2u, 3u, 20240601u));

}  // namespace
