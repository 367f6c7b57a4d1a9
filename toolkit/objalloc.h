// The movable-block allocator: one arena carved into blocks that are reached
// through handles. A handle is the address of its table entry and stays fixed
// while the block lives; the block itself may move at every allocation, resize
// or compaction, so a user re-reads `handle->block` after each allocator call.
//
// The table holds handle count x sizeof(MemObjectEntry) bytes. On a 64-bit
// machine an entry is 32 bytes (three pointers and the size), not the 16 of a
// 16-bit machine, and every table size here is computed from sizeof.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tk {

struct MemObjectEntry {
    std::uint8_t* block;       // null marks a free entry; must stay the first field
    std::uint32_t size;        // a block holds at most kObjallocMaxBlock bytes
    MemObjectEntry* previous;  // the block just below in the arena, null for the head
    MemObjectEntry* next;      // the block just above, null for the tail
};

constexpr std::int32_t kObjallocDefaultArena = 28672;
constexpr std::int32_t kObjallocDefaultHandles = 512;
constexpr std::int32_t kObjallocMaxArena = 65535;  // what objalloc_init will allocate
constexpr std::int32_t kObjallocMaxBlock = 65535;

// Sizes used by the next objalloc_init: -1 for a negative size or a count below 1.
int objalloc_configure(std::int32_t arena_size, std::int32_t handle_count);
// Arena and zeroed table from the general heap. -1 when already active, when
// the configured arena exceeds kObjallocMaxArena, or when the heap fails.
int objalloc_init();
// Table and arena inside one caller-supplied block: the table takes the first
// handle_count x sizeof(MemObjectEntry) bytes (after aligning the start for an
// entry), the arena the rest. The table part is zeroed here. -1 when already
// active, for a null block, a count below 1, or a table that does not fit.
int objalloc_init_block(void* block, std::int32_t block_size, std::int32_t handle_count);
// 0 when active, -1 when not.
int objalloc_active();

// Null when inactive, for a negative or too large size, when the size exceeds
// the free bytes or no handle is left.
MemObjectEntry* objalloc_alloc(std::int32_t size);
// 0, or -1 when the handle is not a live handle of the table.
int objalloc_free(MemObjectEntry* handle);
// 0, or -1 (not a live handle, size out of range, not enough free memory).
// Bytes added at the end of the block are not cleared.
int objalloc_resize(MemObjectEntry* handle, std::int32_t new_size);
// Slides every block down to the start of the arena; always 0.
int objalloc_compact();
// 0 when the table and chain are consistent, -1 otherwise (also when inactive).
int objalloc_check();
std::int32_t objalloc_free_bytes();
std::int32_t objalloc_free_handles();
// The block's size, 0 for a handle that is not live.
std::int32_t objalloc_size(MemObjectEntry* handle);
// Writes "objalloc: <message>\r\n" to standard error and ends the program with status 1.
[[noreturn]] void objalloc_fatal(std::string_view message);
// Gives back what objalloc_init allocated; the allocator is inactive afterwards. Always 0.
int objalloc_shutdown();

// Inspection, for callers that manage blocks themselves and for tests.
std::uint8_t* objalloc_arena();  // first byte of the arena, null when inactive
std::int32_t objalloc_arena_size();
std::int32_t objalloc_top_free();  // bytes between the tail block's end and the arena's end
MemObjectEntry* objalloc_table();  // entry 0, the base entry
// Increases with every successful initialisation, so that a holder of a handle
// can tell that the allocator it came from has gone since.
std::uint32_t objalloc_generation();

}  // namespace tk
