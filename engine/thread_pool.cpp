#include "thread_pool.h"

#include <algorithm>

namespace mvw {

namespace {
constexpr int kSpinRounds = 20000;
}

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

void ThreadPool::drain() {
    for (;;) {
        if (cancel_.raised()) return;
        const int64_t i = next_task_.fetch_add(1, std::memory_order_relaxed);
        if (i >= n_tasks_) return;
        (*task_)(i);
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
    {
        // Every worker has finished the previous run (see below), so the
        // run's fields can be replaced safely.
        std::lock_guard lock(mutex_);
        task_ = &task;
        n_tasks_ = n_tasks;
        next_task_.store(0);
        finished_workers_.store(0);
        generation_.fetch_add(1, std::memory_order_release);
    }
    wake_.notify_all();
    drain();
    const int n_workers = static_cast<int>(workers_.size());
    while (finished_workers_.load(std::memory_order_acquire) < n_workers) std::this_thread::yield();
    cancel_.check();
}

void ThreadPool::worker_loop() {
    uint64_t seen = 0;
    for (;;) {
        uint64_t gen = generation_.load(std::memory_order_acquire);
        for (int spin = 0; gen == seen && spin < kSpinRounds; ++spin) {
            std::this_thread::yield();
            gen = generation_.load(std::memory_order_acquire);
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
        finished_workers_.fetch_add(1, std::memory_order_release);
    }
}

}  // namespace mvw
