// Stopping a run at the caller's request: the caller sets a shared cell to a
// non-zero value from another thread; every stage of the run reads it often
// and unwinds by throwing Cancelled.
#pragma once

#include <cstdint>
#include <stdexcept>

namespace mvw {

class Cancelled : public std::runtime_error {
public:
    Cancelled() : std::runtime_error("cancelled") {}
};

class CancelFlag {
public:
    explicit CancelFlag(const volatile int32_t* cell = nullptr) : cell_(cell) {}

    bool raised() const { return cell_ != nullptr && *cell_ != 0; }
    void check() const {
        if (raised()) throw Cancelled();
    }

private:
    const volatile int32_t* cell_;
};

}  // namespace mvw
