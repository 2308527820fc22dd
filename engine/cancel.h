// Stopping a run at the caller's request: the caller sets a shared cell to a
// non-zero value from another thread; every stage of the run reads it often
// and unwinds by throwing Cancelled. The cell is a plain int32_t of the C
// interface; both sides read and write it through std::atomic_ref.
#pragma once

#include <atomic>
#include <cstdint>
#include <stdexcept>

namespace mvw {

class Cancelled : public std::runtime_error {
public:
    Cancelled() : std::runtime_error("cancelled") {}
};

class CancelFlag {
public:
    explicit CancelFlag(int32_t* cell = nullptr) : cell_(cell) {}

    bool raised() const {
        return cell_ != nullptr && std::atomic_ref<int32_t>(*cell_).load(std::memory_order_relaxed) != 0;
    }
    void check() const {
        if (raised()) throw Cancelled();
    }

private:
    int32_t* cell_;
};

}  // namespace mvw
