// A small pool of persistent worker threads for the engine's matrix work.
// The calling thread takes part in every run, so a pool of n threads starts
// n - 1 workers. Runs are short and frequent (one per matrix product during
// decoding), so workers spin briefly before sleeping, and a run waits only
// for the tasks that were taken, never for a worker that has not woken up
// (on a busy machine that wait would cost a scheduling delay per run). A
// pool can watch a cancel flag: once it is raised, no further task of a run
// starts and the run throws Cancelled, so even one long matrix product stops
// within a task.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "cancel.h"

namespace mvw {

class ThreadPool {
public:
    explicit ThreadPool(int n_threads);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    int size() const { return n_threads_; }

    void watch(CancelFlag flag) { cancel_ = flag; }

    // Calls task(i) for every i in [0, n_tasks), spread over all threads;
    // returns when every call has finished. Throws Cancelled when the watched
    // flag is raised (some calls are then skipped).
    void run(int64_t n_tasks, const std::function<void(int64_t)>& task);

private:
    void worker_loop();
    void drain();

    int n_threads_;
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::atomic<uint64_t> generation_{0};  // bumped to wake the workers
    // Run number (high 32 bits) and next task index (low 32 bits); index
    // 0xffffffff marks a closed run.
    std::atomic<uint64_t> ticket_{0xffffffffu};
    std::atomic<int64_t> n_tasks_{0};
    std::atomic<const std::function<void(int64_t)>*> task_{nullptr};
    std::atomic<int64_t> done_tasks_{0};
    bool stopping_ = false;
    CancelFlag cancel_;
};

// Makes the pool stop a run's work once the caller's cancel cell is set, for as
// long as the watch lives.
class CancelWatch {
public:
    CancelWatch(ThreadPool& pool, CancelFlag flag) : pool_(pool) { pool_.watch(flag); }
    ~CancelWatch() { pool_.watch(CancelFlag()); }
    CancelWatch(const CancelWatch&) = delete;
    CancelWatch& operator=(const CancelWatch&) = delete;

private:
    ThreadPool& pool_;
};

}  // namespace mvw
