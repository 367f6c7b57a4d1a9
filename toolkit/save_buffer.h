// The one place where the toolkit gets the buffers that hold the screen under
// a window: from the movable-block allocator while it is active, otherwise
// from the general heap. The buffer goes back where it came from on destruction.
#pragma once

#include <cstddef>
#include <cstdint>

#include "toolkit/objalloc.h"

namespace tk {

class SaveBuffer {
  public:
    SaveBuffer() = default;
    SaveBuffer(SaveBuffer&& other) noexcept;
    SaveBuffer& operator=(SaveBuffer&& other) noexcept;
    SaveBuffer(const SaveBuffer&) = delete;
    SaveBuffer& operator=(const SaveBuffer&) = delete;
    ~SaveBuffer();

    static SaveBuffer acquire(std::size_t bytes);
    // From the general heap even while the allocator is active: for working
    // memory that is not a screen save, which the allocator does not serve.
    static SaveBuffer acquire_from_heap(std::size_t bytes);

    bool ok() const;
    // The block's current address: re-read from the allocator's handle, since
    // any allocator call may move it. Null when !ok().
    std::uint8_t* data() const;
    std::size_t size() const { return ok() ? bytes_ : 0; }
    // True when the allocator was active at acquire(), whether or not it could
    // supply the buffer: tells a caller which failure message to give.
    bool from_allocator() const { return from_allocator_; }
    // Gives the buffer back now; the object is empty afterwards.
    void release();

  private:
    std::size_t bytes_ = 0;
    bool from_allocator_ = false;
    MemObjectEntry* handle_ = nullptr;
    std::uint32_t generation_ = 0;
    std::uint8_t* heap_ = nullptr;
};

// Test hook: the next `count` acquisitions from the general heap fail
// (0 switches it off). Acquisitions from the allocator are not affected.
void fail_heap_allocations(int count);

}  // namespace tk
