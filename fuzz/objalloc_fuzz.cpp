// The movable-block allocator under any sequence of operations.
//
// Input: two bytes of arena size and one of handle count, one byte choosing
// the allocator's own memory or a caller's block, then operations of three
// bytes each (what, and a 16-bit argument): allocate, free, resize, compact.
//
// After every operation: the allocator's own check passes; every live block
// lies inside the arena, no two overlap, and each still holds the bytes last
// written into it, wherever compaction or growing moved it; the space counted
// free at the top is there; the free bytes and free handles add up; a request fails exactly when
// there is not room for it.
#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "toolkit/objalloc.h"

namespace {

// What a live handle should hold. The contents can be recomputed from the seed, so no second copy
// of the bytes is kept.
struct Block {
    std::uint32_t size;
    std::uint8_t seed;
};

// The shifted term tells apart places 256 bytes away from each other, where i * 7 alone repeats:
// with seed 1, byte 0 is 31 and byte 256 is 32.
std::uint8_t pattern(std::uint8_t seed, std::uint32_t i) {
    return static_cast<std::uint8_t>(seed * 31 + i * 7 + (i >> 8));
}

// Starts at `from` so that the bytes a resize must preserve are left as the allocator moved them,
// for check_state() to verify.
void fill(tk::MemObjectEntry* h, const Block& b, std::uint32_t from) {
    for (std::uint32_t i = from; i < b.size; ++i) h->block[i] = pattern(b.seed, i);
}

// Compares the allocator with the target's own model, `live`. It must run after the model has been
// brought up to date with the operation.
void check_state(const std::map<tk::MemObjectEntry*, Block>& live, std::int32_t handles) {
    if (tk::objalloc_check() != 0) fuzz::fail("objalloc_check reports an inconsistent arena");
    const std::uint8_t* arena = tk::objalloc_arena();
    const std::int32_t arena_size = tk::objalloc_arena_size();
    std::int64_t used = 0;
    std::vector<std::pair<const std::uint8_t*, std::uint32_t>> spans;
    for (const auto& [h, b] : live) {
        if (h->block == nullptr) fuzz::fail("a live handle has no block");
        if (static_cast<std::uint32_t>(tk::objalloc_size(h)) != b.size) {
            fuzz::fail("a block of %u bytes says it has %d", b.size, tk::objalloc_size(h));
        }
        if (h->block < arena || h->block + b.size > arena + arena_size) {
            fuzz::fail("a block of %u bytes lies outside the arena", b.size);
        }
        for (std::uint32_t i = 0; i < b.size; ++i) {
            if (h->block[i] != pattern(b.seed, i)) {
                fuzz::fail("byte %u of a block of %u bytes changed", i, b.size);
            }
        }
        spans.emplace_back(h->block, b.size);
        used += b.size;
    }
    // Ordered by address, then by size, so an empty block sorts before a block that starts at the
    // same place and does not count as overlapping it.
    std::sort(spans.begin(), spans.end());
    // The top space counted is really free: an allocation is placed there
    // without a look at what lies beyond.
    const std::uint8_t* top = spans.empty() ? arena : spans.back().first + spans.back().second;
    if (tk::objalloc_top_free() > arena + arena_size - top) {
        fuzz::fail("%d bytes counted free at the top where %td are", tk::objalloc_top_free(),
                   arena + arena_size - top);
    }
    // In sorted order, comparing neighbours is enough to find an overlap.
    for (std::size_t i = 1; i < spans.size(); ++i) {
        if (spans[i - 1].first + spans[i - 1].second > spans[i].first)
            fuzz::fail("two blocks overlap");
    }
    // Every byte must be accounted for, with no rounding hidden: live blocks of 3 and 5 bytes in
    // an arena of 100 must leave 92 free.
    if (used + tk::objalloc_free_bytes() != arena_size) {
        fuzz::fail("blocks of %lld bytes and %d free bytes do not make the arena of %d",
                   static_cast<long long>(used), tk::objalloc_free_bytes(), arena_size);
    }
    // One handle of the table is never available to callers: of 5 handles, 4 can be live at once.
    if (tk::objalloc_free_handles() != handles - 1 - static_cast<std::int32_t>(live.size())) {
        fuzz::fail("%d free handles with %zu blocks of %d handles", tk::objalloc_free_handles(),
                   live.size(), handles);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return -1;
    // Low byte first: 0x34 0x12 is an arena of 4660 bytes. Inputs turned away with -1 are not
    // added to libFuzzer's corpus.
    const std::int32_t arena_size = data[0] | (data[1] << 8);
    if (arena_size == 0) return -1;
    const std::int32_t handles = 1 + data[2];
    const bool own_block = (data[3] & 1) != 0;
    // Declared out here because the allocator works inside this memory until the shutdown at the
    // end.
    std::vector<std::uint8_t> caller_block;
    // objalloc_active() returns 0 while the allocator is active, so this shuts down one that is
    // still running.
    if (tk::objalloc_active() == 0) tk::objalloc_shutdown();
    if (own_block) {
        // The handle table shares the caller's block with the arena, so room for both is needed,
        // plus 16 bytes to spare.
        caller_block.resize(static_cast<std::size_t>(arena_size) +
                            sizeof(tk::MemObjectEntry) * static_cast<std::size_t>(handles) + 16);
        if (tk::objalloc_init_block(caller_block.data(),
                                    static_cast<std::int32_t>(caller_block.size()), handles) != 0) {
            fuzz::fail("objalloc_init_block refused a block with room for its table");
        }
    } else {
        if (tk::objalloc_configure(arena_size, handles) != 0 || tk::objalloc_init() != 0) {
            fuzz::fail("objalloc_init refused an arena of %d bytes", arena_size);
        }
    }
    // The size is asked for rather than assumed, since the arena need not come out exactly as long
    // as requested.
    const std::int32_t arena = tk::objalloc_arena_size();
    std::map<tk::MemObjectEntry*, Block> live;
    std::vector<tk::MemObjectEntry*> handed_out;  // freed ones too: freeing them again must fail
    std::uint8_t next_seed = 1;
    check_state(live, handles);

    // One or two bytes left over at the end are ignored.
    for (std::size_t at = 4; at + 3 <= size; at += 3) {
        const std::uint8_t what = data[at] % 4;
        const std::uint32_t argument = data[at + 1] | (data[at + 2] << 8);
        // The same argument serves as index and as size: 7 with three handles handed out picks
        // index 1, and a resize also derives its new size from 7.
        tk::MemObjectEntry* chosen =
            handed_out.empty() ? nullptr : handed_out[argument % handed_out.size()];
        switch (what) {
            case 0: {
                // The remainder runs from 0 to arena + 1, so an empty request, the whole arena and
                // one byte too many can all occur.
                const std::int32_t request = static_cast<std::int32_t>(argument % (arena + 2));
                const std::int32_t free_before = tk::objalloc_free_bytes();
                // Worked out before the call, which changes both counts. Total free space decides,
                // not the largest gap: with two gaps of 30 bytes, a request for 50 must still
                // succeed.
                const bool room = request <= free_before && tk::objalloc_free_handles() > 0;
                tk::MemObjectEntry* h = tk::objalloc_alloc(request);
                if ((h != nullptr) != room) {
                    fuzz::fail("a request of %d bytes with %d free and %d handles free %s", request,
                               free_before, tk::objalloc_free_handles(),
                               h ? "succeeded" : "failed");
                }
                if (h) {
                    if (live.count(h)) fuzz::fail("a live handle was handed out again");
                    // A seed of its own for each block makes bytes copied from another block show
                    // up; the seeds repeat after 256 allocations.
                    Block b{static_cast<std::uint32_t>(request), next_seed++};
                    fill(h, b, 0);
                    live[h] = b;
                    handed_out.push_back(h);
                }
                break;
            }
            case 1: {
                if (!chosen) break;
                const bool was_live = live.count(chosen) != 0;
                const int result = tk::objalloc_free(chosen);
                // A result of 0 means freed, which must happen for live handles and for no others.
                if ((result == 0) != was_live) {
                    fuzz::fail("freeing a %s handle gave %d", was_live ? "live" : "freed", result);
                }
                live.erase(chosen);
                break;
            }
            case 2: {
                if (!chosen) break;
                const std::int32_t new_size = static_cast<std::int32_t>(argument % (arena + 2));
                const auto found = live.find(chosen);
                const bool was_live = found != live.end();
                // Only the growth needs room: from 10 to 25 bytes it is 15. Shrinking gives a
                // negative need, which the 64-bit type keeps negative, so it must succeed.
                const std::int64_t need =
                    was_live ? std::int64_t{new_size} - found->second.size : 0;
                const bool room = was_live && need <= tk::objalloc_free_bytes();
                const int result = tk::objalloc_resize(chosen, new_size);
                if ((result == 0) != room) {
                    fuzz::fail("resizing a %s block to %d (free %d) gave %d",
                               was_live ? "live" : "freed", new_size, tk::objalloc_free_bytes(),
                               result);
                }
                if (result == 0) {
                    // Saved before the model is overwritten. Growing from 10 to 25 fills bytes 10
                    // to 24; shrinking from 25 to 10 starts at 10 and writes nothing.
                    const std::uint32_t old_size = found->second.size;
                    found->second.size = static_cast<std::uint32_t>(new_size);
                    fill(chosen, found->second, std::min<std::uint32_t>(old_size, new_size));
                }
                break;
            }
            default: {
                tk::objalloc_compact();
                // Compaction must close every gap, leaving all free bytes in one piece at the top.
                if (tk::objalloc_top_free() != tk::objalloc_free_bytes()) {
                    fuzz::fail("after compaction %d bytes are free but only %d at the top",
                               tk::objalloc_free_bytes(), tk::objalloc_top_free());
                }
                break;
            }
        }
        // Runs after refused operations too, so a failed request that disturbed a block or a count
        // is noticed at once.
        check_state(live, handles);
    }
    // Must come before the function returns, while caller_block still exists.
    tk::objalloc_shutdown();
    if (tk::objalloc_active() == 0) fuzz::fail("the allocator is active after its shutdown");
    return 0;
}
