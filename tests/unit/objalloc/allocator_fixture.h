// Every test starts from an inactive allocator with the default sizes and
// leaves it that way.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "toolkit/objalloc.h"

class AllocatorTest : public ::testing::Test {
  protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    static void reset() {
        tk::objalloc_shutdown();
        tk::objalloc_configure(tk::kObjallocDefaultArena, tk::kObjallocDefaultHandles);
    }
    static std::ptrdiff_t offset(const tk::MemObjectEntry* handle) {
        return handle->block - tk::objalloc_arena();
    }
    static void fill(tk::MemObjectEntry* handle, std::uint8_t seed) {
        for (std::uint32_t i = 0; i < handle->size; ++i) {
            handle->block[i] = static_cast<std::uint8_t>(seed + i * 7);
        }
    }
    // True when the first `bytes` bytes still hold what fill() put there.
    static bool holds(const tk::MemObjectEntry* handle, std::uint8_t seed, std::uint32_t bytes) {
        for (std::uint32_t i = 0; i < bytes; ++i) {
            if (handle->block[i] != static_cast<std::uint8_t>(seed + i * 7)) return false;
        }
        return true;
    }
};
