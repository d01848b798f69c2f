// Fixed memory blocks in place of GlobalAlloc(GMEM_FIXED) / GlobalFree.
// An allocation failure is a result (an empty block), never an exception.
#pragma once

#include <cstddef>
#include <memory>

namespace platform {

// The allocator behind fixed blocks and DIB section memory. Blocks of 8 MiB
// and more (whole pictures) are mapped from the kernel, aligned for huge
// pages: they come zeroed, fault in 2 MiB at a time, and go back to the
// system when freed instead of growing the heap and having it trimmed and
// faulted in again at the next picture. Smaller blocks come from the heap.
unsigned char* AllocateBlock(std::size_t size, bool zeroed);  // null when it cannot be had
void FreeBlock(unsigned char* block);                          // null is allowed

class FixedBlock {
public:
    FixedBlock() = default;
    static FixedBlock Allocate(std::size_t size);        // empty when it cannot be had
    static FixedBlock AllocateZeroed(std::size_t size);  // GMEM_ZEROINIT

    explicit operator bool() const { return data_ != nullptr; }
    unsigned char* data() const { return data_.get(); }
    std::size_t size() const { return size_; }
    unsigned char* release() { size_ = 0; return data_.release(); }

private:
    static FixedBlock Make(std::size_t size, bool zeroed);
    struct Free { void operator()(unsigned char* p) const; };
    std::unique_ptr<unsigned char, Free> data_;
    std::size_t size_ = 0;
};

void FreeFixedBlock(unsigned char* block);  // for blocks handed over by release()

// Test hook: the next `count` allocations fail (0 turns it off). Lets tests
// reach the allocation-failure paths without exhausting memory.
void FailNextFixedAllocations(int count);

}  // namespace platform
