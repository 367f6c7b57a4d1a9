/*
 * Wraps either an allocator handle or a heap array, never both, and gives it back to its source on
 * release. A failed acquisition does not throw but leaves an empty buffer, which ok() reveals. The
 * allocator's generation is kept beside the handle, so a buffer that outlives a shutdown neither
 * reads nor frees through the old table.
 */
#include "toolkit/save_buffer.h"

#include <new>
#include <utility>

namespace tk {
namespace {

int heap_failures_pending = 0;

}  // namespace

void fail_heap_allocations(int count) {
    heap_failures_pending = count > 0 ? count : 0;
}

SaveBuffer SaveBuffer::acquire(std::size_t bytes) {
    SaveBuffer buffer;
    buffer.bytes_ = bytes;
    // An active allocator that refuses is not backed up by the heap. The size is tested before the
    // narrowing cast, which could turn a huge value into a small one.
    if (objalloc_active() == 0) {
        buffer.from_allocator_ = true;
        if (bytes <= static_cast<std::size_t>(kObjallocMaxBlock)) {
            buffer.handle_ = objalloc_alloc(static_cast<std::int32_t>(bytes));
            buffer.generation_ = objalloc_generation();
        }
        return buffer;
    }
    return acquire_from_heap(bytes);
}

SaveBuffer SaveBuffer::acquire_from_heap(std::size_t bytes) {
    SaveBuffer buffer;
    buffer.bytes_ = bytes;
    if (heap_failures_pending > 0) {
        --heap_failures_pending;
        return buffer;
    }
    buffer.heap_ = new (std::nothrow) std::uint8_t[bytes > 0 ? bytes : 1];
    return buffer;
}

SaveBuffer::SaveBuffer(SaveBuffer&& other) noexcept
    : bytes_(other.bytes_),
      from_allocator_(other.from_allocator_),
      handle_(std::exchange(other.handle_, nullptr)),
      generation_(other.generation_),
      heap_(std::exchange(other.heap_, nullptr)) {}

SaveBuffer& SaveBuffer::operator=(SaveBuffer&& other) noexcept {
    // Without this test, self-assignment would release the very buffer it is meant to keep.
    if (this != &other) {
        release();
        bytes_ = other.bytes_;
        from_allocator_ = other.from_allocator_;
        handle_ = std::exchange(other.handle_, nullptr);
        generation_ = other.generation_;
        heap_ = std::exchange(other.heap_, nullptr);
    }
    return *this;
}

SaveBuffer::~SaveBuffer() {
    release();
}

bool SaveBuffer::ok() const {
    return data() != nullptr;
}

std::uint8_t* SaveBuffer::data() const {
    if (heap_ != nullptr) return heap_;
    // A handle outlives its allocator when the allocator is shut down meanwhile.
    if (handle_ != nullptr && objalloc_active() == 0 && generation_ == objalloc_generation()) {
        return handle_->block;
    }
    return nullptr;
}

void SaveBuffer::release() {
    if (heap_ != nullptr) {
        delete[] heap_;
        heap_ = nullptr;
    }
    if (handle_ != nullptr) {
        // After a restart the entry may belong to another block, so a stale handle is just
        // dropped.
        if (objalloc_active() == 0 && generation_ == objalloc_generation()) objalloc_free(handle_);
        handle_ = nullptr;
    }
}

}  // namespace tk
