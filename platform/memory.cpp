#include "platform/memory.h"

#include <atomic>
#include <cstdlib>

namespace platform {
namespace {
std::atomic<int> failuresToInject{0};

bool ConsumeInjectedFailure() {
    int left = failuresToInject.load();
    while (left > 0) {
        if (failuresToInject.compare_exchange_weak(left, left - 1)) return true;
    }
    return false;
}
}  // namespace

void FixedBlock::Free::operator()(unsigned char* p) const { std::free(p); }

FixedBlock FixedBlock::Allocate(std::size_t size) {
    FixedBlock block;
    if (ConsumeInjectedFailure()) return block;
    // malloc(0) may return null; a fixed block of 0 bytes is still a block.
    block.data_.reset(static_cast<unsigned char*>(std::malloc(size == 0 ? 1 : size)));
    if (block.data_) block.size_ = size;
    return block;
}

void FreeFixedBlock(unsigned char* block) { std::free(block); }

void FailNextFixedAllocations(int count) { failuresToInject.store(count < 0 ? 0 : count); }

}  // namespace platform
