// Failures that tests ask for ahead of time, so that they reach the
// allocation- and creation-failure paths without exhausting the machine.
#pragma once

#include <atomic>

namespace platform {

class FaultInjector {
public:
    // The next `count` calls of Consume() report a failure; 0 or less turns it off.
    void FailNext(int count) { left_.store(count < 0 ? 0 : count); }

    // True when a failure was asked for; takes it off the count.
    bool Consume() {
        int left = left_.load();
        while (left > 0) {
            if (left_.compare_exchange_weak(left, left - 1)) return true;
        }
        return false;
    }

private:
    std::atomic<int> left_{0};
};

}  // namespace platform
