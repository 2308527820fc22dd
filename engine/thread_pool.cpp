#include "thread_pool.h"

#include <algorithm>

namespace mvw {

namespace {
constexpr int kSpinRounds = 20000;
constexpr uint64_t kIndexMask = 0xffffffffu;
constexpr uint64_t kClosed = kIndexMask;  // index of a ticket that hands out no task

uint64_t ticket_of(uint64_t run, uint64_t index) { return (run << 32) | index; }
}  // namespace

ThreadPool::ThreadPool(int n_threads) : n_threads_(std::max(1, n_threads)) {
    for (int i = 1; i < n_threads_; ++i) workers_.emplace_back([this] { worker_loop(); });
}

ThreadPool::~ThreadPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        generation_.fetch_add(1);
    }
    wake_.notify_all();
    for (auto& w : workers_) w.join();
}

// Claims tasks of the current run until none is left. A claim is a
// compare-and-swap on the ticket, which names the run as well as the next
// index, so a thread that arrives late from an earlier run cannot take an
// index of a later one: the run's fields are read before the claim and are
// only replaced after the ticket was closed.
void ThreadPool::drain() {
    for (;;) {
        if (cancel_.raised()) return;
        uint64_t ticket = ticket_.load();
        const uint64_t index = ticket & kIndexMask;
        const int64_t n_tasks = n_tasks_.load();
        const std::function<void(int64_t)>* task = task_.load();
        if (index == kClosed || static_cast<int64_t>(index) >= n_tasks) return;
        if (!ticket_.compare_exchange_weak(ticket, ticket + 1)) continue;
        (*task)(static_cast<int64_t>(index));
        done_tasks_.fetch_add(1);
    }
}

void ThreadPool::run(int64_t n_tasks, const std::function<void(int64_t)>& task) {
    if (n_tasks <= 0) return;
    if (workers_.empty() || n_tasks == 1) {
        for (int64_t i = 0; i < n_tasks; ++i) {
            cancel_.check();
            task(i);
        }
        cancel_.check();
        return;
    }
    // The previous run's ticket is closed; a new run number opens, closed
    // while its fields are set, then opened at index 0.
    const uint64_t run = (ticket_.load() >> 32) + 1;
    ticket_.store(ticket_of(run, kClosed));
    task_.store(&task);
    n_tasks_.store(n_tasks);
    done_tasks_.store(0);
    ticket_.store(ticket_of(run, 0));
    {
        std::lock_guard lock(mutex_);
        generation_.fetch_add(1);
    }
    wake_.notify_all();
    drain();
    // Close the run and wait only for the tasks that were claimed: workers
    // that have not woken up yet have nothing left to do.
    const uint64_t last = ticket_.exchange(ticket_of(run, kClosed)) & kIndexMask;
    const int64_t claimed = std::min<int64_t>(static_cast<int64_t>(last), n_tasks);
    while (done_tasks_.load() < claimed) std::this_thread::yield();
    cancel_.check();
}

void ThreadPool::worker_loop() {
    uint64_t seen = 0;
    for (;;) {
        uint64_t gen = generation_.load();
        for (int spin = 0; gen == seen && spin < kSpinRounds; ++spin) {
            std::this_thread::yield();
            gen = generation_.load();
        }
        if (gen == seen) {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return generation_.load() != seen; });
            gen = generation_.load();
        }
        seen = gen;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
        }
        drain();
    }
}

}  // namespace mvw
