/*
 * Hands out blocks of one fixed arena through handles, which are entries of a table, so that
 * blocks can be moved to close holes while the handles stay put. The entries in use form a doubly
 * linked chain in address order, from an empty base entry to the tail, and new blocks go after the
 * tail. Allocating, resizing or compacting may move blocks, so a block address must be read from
 * its handle again afterwards. Everything works on one shared state, which one of the two init
 * calls must start and shutdown ends.
 */
#include "toolkit/objalloc.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/program_exit.h"

namespace tk {
namespace {

struct AllocatorState {
    std::int32_t configured_arena = kObjallocDefaultArena;
    std::int32_t configured_handles = kObjallocDefaultHandles;
    bool owns_memory = false;
    bool active = false;
    // Counts the base entry too, so a table of n entries serves at most n - 1 user blocks.
    std::int32_t objects_in_use = 0;
    MemObjectEntry* tail = nullptr;
    MemObjectEntry* head = nullptr;
    MemObjectEntry* table = nullptr;
    std::int32_t handle_count = 0;
    // Bytes known to be free above the tail. This may be less than the real room, because freeing
    // the tail does not count the hole that lay below it; compaction sets it right.
    std::int32_t top_free = 0;
    // All free bytes, holes included: the arena size less the sizes of the used blocks.
    std::int32_t total_free = 0;
    std::uint8_t* arena = nullptr;
    std::int32_t arena_size = 0;
    std::uint32_t generation = 0;
};

AllocatorState state;

std::uint8_t* block_end(const MemObjectEntry* e) {
    return e->block + e->size;
}

// Needs a successor, so it must not be called on the tail.
std::int32_t gap_after(const MemObjectEntry* e) {
    return static_cast<std::int32_t>(e->next->block - block_end(e));
}

// An entry of the current table, not necessarily in use.
bool is_table_entry(const MemObjectEntry* e) {
    if (!state.active || e == nullptr) return false;
    auto first = reinterpret_cast<std::uintptr_t>(state.table);
    auto at = reinterpret_cast<std::uintptr_t>(e);
    if (at < first) return false;
    // The test above keeps this subtraction from wrapping. The remainder then rejects a pointer
    // into the middle of an entry, and the quotient one past the table.
    std::uintptr_t offset = at - first;
    return offset % sizeof(MemObjectEntry) == 0 &&
           offset / sizeof(MemObjectEntry) < static_cast<std::uintptr_t>(state.handle_count);
}

// A handle the user may hold: a used entry other than the base entry, whose
// removal would leave the chain without its head.
bool is_live_handle(const MemObjectEntry* e) {
    return is_table_entry(e) && e != state.table && e->block != nullptr;
}

void start(std::uint8_t* arena, std::int32_t arena_size, MemObjectEntry* table,
           std::int32_t handle_count, bool owns) {
    state.arena = arena;
    state.arena_size = arena_size;
    state.table = table;
    state.handle_count = handle_count;
    state.owns_memory = owns;
    MemObjectEntry& base = table[0];
    base = MemObjectEntry{arena, 0, nullptr, nullptr};
    state.head = state.tail = &base;
    state.objects_in_use = 1;
    state.top_free = state.total_free = arena_size;
    state.active = true;
    // Shutdown does not reset this, so a number kept from an earlier arena differs from the
    // current one after a restart.
    ++state.generation;
}

void move_block(MemObjectEntry* e, std::uint8_t* to) {
    // Source and target may overlap when a block moves by less than its size, hence memmove.
    std::memmove(to, e->block, e->size);
    e->block = to;
}

}  // namespace

// Takes effect at the next objalloc_init; a running arena keeps its size. An arena above the
// maximum is accepted here and refused there.
int objalloc_configure(std::int32_t arena_size, std::int32_t handle_count) {
    if (arena_size < 0 || handle_count < 1) return -1;
    state.configured_arena = arena_size;
    state.configured_handles = handle_count;
    return 0;
}

int objalloc_init() {
    if (state.active || state.configured_arena > kObjallocMaxArena) return -1;
    // malloc(0) may give null, which must not read as a failure.
    auto* arena = static_cast<std::uint8_t*>(
        std::malloc(state.configured_arena > 0 ? state.configured_arena : 1));
    auto* table = static_cast<MemObjectEntry*>(
        std::calloc(static_cast<std::size_t>(state.configured_handles), sizeof(MemObjectEntry)));
    if (arena == nullptr || table == nullptr) {
        std::free(arena);
        std::free(table);
        return -1;
    }
    start(arena, state.configured_arena, table, state.configured_handles, true);
    return 0;
}

// Places the table at the first aligned address of the caller's block and the arena right behind
// it. With an alignment of 8, an address that leaves remainder 3 skips 5 bytes, and an aligned one
// skips none. The block remains the caller's to release.
int objalloc_init_block(void* block, std::int32_t block_size, std::int32_t handle_count) {
    if (state.active || block == nullptr || block_size < 0 || handle_count < 1) return -1;
    auto at = reinterpret_cast<std::uintptr_t>(block);
    std::uint64_t skip =
        (alignof(MemObjectEntry) - at % alignof(MemObjectEntry)) % alignof(MemObjectEntry);
    std::uint64_t table_bytes =
        skip + static_cast<std::uint64_t>(handle_count) * sizeof(MemObjectEntry);
    if (table_bytes > static_cast<std::uint64_t>(block_size)) return -1;
    auto* bytes = static_cast<std::uint8_t*>(block);
    auto* table = reinterpret_cast<MemObjectEntry*>(bytes + skip);
    // Stale bytes in the table would read as live entries.
    std::memset(static_cast<void*>(table), 0, table_bytes - skip);
    start(bytes + table_bytes, static_cast<std::int32_t>(block_size - table_bytes), table,
          handle_count, false);
    return 0;
}

// Gives 0 for active, so the result must not be read as a truth value.
int objalloc_active() {
    return state.active ? 0 : -1;
}

MemObjectEntry* objalloc_alloc(std::int32_t size) {
    if (!state.active || size < 0 || size > kObjallocMaxBlock) return nullptr;
    if (size > state.total_free || state.objects_in_use >= state.handle_count) return nullptr;
    MemObjectEntry* entry = nullptr;
    for (std::int32_t i = 0; i < state.handle_count; ++i) {
        if (state.table[i].block == nullptr) {
            entry = &state.table[i];
            break;
        }
    }
    if (entry == nullptr) return nullptr;  // a table that lost count of its entries
    ++state.objects_in_use;
    // Must come before the entry is filled in, since compaction moves the tail's end. The check
    // against the total above ensures that the packed top is large enough.
    if (size > state.top_free) objalloc_compact();
    *entry = MemObjectEntry{block_end(state.tail), static_cast<std::uint32_t>(size), state.tail,
                            nullptr};
    state.tail->next = entry;
    state.tail = entry;
    state.total_free -= size;
    state.top_free -= size;
    return entry;
}

int objalloc_free(MemObjectEntry* handle) {
    if (!is_live_handle(handle)) return -1;
    if (handle == state.tail) {
        // Only the block's own bytes go back to the top; holes below it stay
        // holes until a compaction, which the next large request then makes.
        state.top_free += static_cast<std::int32_t>(handle->size);
        state.tail = handle->previous;
        state.tail->next = nullptr;
    } else {
        // A live handle is never the base entry, so it has a predecessor, and here a successor as
        // well.
        handle->previous->next = handle->next;
        handle->next->previous = handle->previous;
    }
    state.total_free += static_cast<std::int32_t>(handle->size);
    *handle = MemObjectEntry{};
    --state.objects_in_use;
    return 0;
}

int objalloc_compact() {
    if (!state.active) return 0;
    // Going upwards, each block slides down onto the end of one already packed, so no block still
    // to be moved is overwritten.
    for (MemObjectEntry* p = state.head; p->next != nullptr; p = p->next) {
        if (block_end(p) < p->next->block) move_block(p->next, block_end(p));
    }
    state.top_free = state.total_free;
    return 0;
}

int objalloc_resize(MemObjectEntry* handle, std::int32_t new_size) {
    if (!is_live_handle(handle) || new_size < 0 || new_size > kObjallocMaxBlock) return -1;
    auto size = static_cast<std::int32_t>(handle->size);
    // Shrinking moves nothing. The bytes given up join the top only behind the tail; elsewhere
    // they become a hole.
    if (new_size <= size) {
        if (handle == state.tail) state.top_free += size - new_size;
        state.total_free += size - new_size;
        handle->size = static_cast<std::uint32_t>(new_size);
        return 0;
    }
    std::int32_t need = new_size - size;
    if (need > state.total_free) return -1;
    if (handle == state.tail && need <= state.top_free) {
        state.top_free -= need;
        state.total_free -= need;
        handle->size = static_cast<std::uint32_t>(new_size);
        return 0;
    }

    // Find the first block P such that the holes from the handle's block up to
    // P's end add up to the need; without one, pack everything and use the top.
    MemObjectEntry* p = handle;
    // With holes of 4 and 6 bytes after the handle's block and the next one, a need of 8 stops at
    // that next block, as 4 + 6 = 10. It then moves up by 6, leaving 10 free bytes behind the
    // handle's block.
    std::int32_t gaps = 0;
    while (p != state.tail) {
        gaps += gap_after(p);
        if (gaps >= need) break;
        p = p->next;
    }
    if (p == state.tail) {
        objalloc_compact();
        // Only this branch takes bytes from the top; the others use up holes, which top_free does
        // not include.
        state.top_free -= need;
        if (p != handle) move_block(p, p->block + need);
    } else if (p != handle) {
        move_block(p, p->next->block - p->size);
    }
    if (p != handle) {
        // Works downwards from P, so that each block moves up against a neighbour already in its
        // final place.
        for (MemObjectEntry* q = p->previous; q != handle; q = q->previous) {
            move_block(q, q->next->block - q->size);
        }
    }
    state.total_free -= need;
    handle->size = static_cast<std::uint32_t>(new_size);
    return 0;
}

// Checks the table first, then the chain: every used entry must lie within the arena, the sizes
// and counts must match the totals, and the chain must reach the tail in address order without
// overlaps.
int objalloc_check() {
    if (!state.active) return -1;
    std::int64_t used = 0;
    std::int32_t count = 0;
    std::uint8_t* arena_end = state.arena + state.arena_size;
    for (std::int32_t i = 0; i < state.handle_count; ++i) {
        const MemObjectEntry& e = state.table[i];
        if (e.block == nullptr) continue;
        if (e.block < state.arena || e.block > arena_end ||
            e.size > static_cast<std::uint32_t>(arena_end - e.block)) {
            return -1;
        }
        ++count;
        used += e.size;
    }
    if (used + state.total_free != state.arena_size || count != state.objects_in_use) return -1;
    if (!is_table_entry(state.head) || !is_table_entry(state.tail)) return -1;

    const MemObjectEntry* current = state.head;
    std::int32_t counter = 1;
    // The counter bounds the walk, so a chain that loops ends in a failure instead of hanging.
    while (current != state.tail && counter <= state.objects_in_use) {
        const MemObjectEntry* next = current->next;
        if (!is_table_entry(next) || next->block == nullptr) return -1;
        if (block_end(current) > next->block) return -1;
        current = next;
        ++counter;
    }
    return current == state.tail && counter == state.objects_in_use ? 0 : -1;
}

std::int32_t objalloc_free_bytes() {
    return state.active ? state.total_free : 0;
}

std::int32_t objalloc_free_handles() {
    return state.active ? state.handle_count - state.objects_in_use : 0;
}

// A result of 0 means either an empty block or a handle that is not live.
std::int32_t objalloc_size(MemObjectEntry* handle) {
    return is_live_handle(handle) ? static_cast<std::int32_t>(handle->size) : 0;
}

void objalloc_fatal(std::string_view message) {
    platform::end_program(1, "objalloc: " + std::string(message) + "\r\n");
}

// Ends the life of every handle. The configured sizes stay for the next objalloc_init, and a
// repeated call frees nothing and still returns 0.
int objalloc_shutdown() {
    if (state.owns_memory) {
        std::free(state.arena);
        std::free(state.table);
    }
    state.owns_memory = false;
    state.active = false;
    state.arena = nullptr;
    state.table = nullptr;
    state.head = state.tail = nullptr;
    state.arena_size = state.handle_count = state.objects_in_use = 0;
    state.top_free = state.total_free = 0;
    return 0;
}

std::uint8_t* objalloc_arena() {
    return state.active ? state.arena : nullptr;
}
std::int32_t objalloc_arena_size() {
    return state.active ? state.arena_size : 0;
}
std::int32_t objalloc_top_free() {
    return state.active ? state.top_free : 0;
}
MemObjectEntry* objalloc_table() {
    return state.active ? state.table : nullptr;
}
std::uint32_t objalloc_generation() {
    return state.generation;
}

}  // namespace tk
