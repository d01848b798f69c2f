#include "memory.h"

#include "fault_injector.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace platform {
namespace {
constinit FaultInjector fixedAllocationFaults;

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kMapFrom = 4 * kHugePage;  // smaller blocks stay on the heap

// Sits just before every block, so that FreeBlock needs nothing but the
// pointer (blocks are handed over as bare pointers, as GlobalAlloc's are).
struct alignas(std::max_align_t) Header {
    void* base;          // what malloc or mmap returned
    std::size_t mapped;  // the length of the mapping; 0 for a heap block
};

unsigned char* MapBlock(std::size_t size) {
    // Room for the header and for moving the start to a huge page boundary.
    if (size > SIZE_MAX - 2 * kHugePage) return nullptr;
    const std::size_t length = size + 2 * kHugePage;
    void* base = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(base) + sizeof(Header);
    auto* block = reinterpret_cast<unsigned char*>((start + kHugePage - 1) & ~(kHugePage - 1));
    // Only advice: without transparent huge pages the block simply faults in
    // page by page.
    ::madvise(block, (size + kHugePage - 1) & ~(kHugePage - 1), MADV_HUGEPAGE);
    *reinterpret_cast<Header*>(block - sizeof(Header)) = Header{base, length};
    return block;
}

unsigned char* HeapBlock(std::size_t size, bool zeroed) {
    if (size > SIZE_MAX - sizeof(Header)) return nullptr;
    void* base = zeroed ? std::calloc(1, size + sizeof(Header)) : std::malloc(size + sizeof(Header));
    if (base == nullptr) return nullptr;
    auto* block = static_cast<unsigned char*>(base) + sizeof(Header);
    *reinterpret_cast<Header*>(base) = Header{base, 0};
    return block;
}
}  // namespace

unsigned char* AllocateBlock(std::size_t size, bool zeroed) {
    // Anonymous mappings are zeroed by the kernel, so both kinds map alike.
    return size >= kMapFrom ? MapBlock(size) : HeapBlock(size, zeroed);
}

void FreeBlock(unsigned char* block) {
    if (block == nullptr) return;
    const Header header = *reinterpret_cast<const Header*>(block - sizeof(Header));
    if (header.mapped != 0) {
        ::munmap(header.base, header.mapped);
    } else {
        std::free(header.base);
    }
}

void FixedBlock::Free::operator()(unsigned char* p) const { FreeBlock(p); }

FixedBlock FixedBlock::Make(std::size_t size, bool zeroed) {
    FixedBlock block;
    if (fixedAllocationFaults.Consume()) return block;
    block.data_.reset(AllocateBlock(size, zeroed));
    if (block.data_) block.size_ = size;
    return block;
}

FixedBlock FixedBlock::Allocate(std::size_t size) { return Make(size, false); }

FixedBlock FixedBlock::AllocateZeroed(std::size_t size) { return Make(size, true); }

void FreeFixedBlock(unsigned char* block) { FreeBlock(block); }

void FailNextFixedAllocations(int count) { fixedAllocationFaults.FailNext(count); }

}  // namespace platform
