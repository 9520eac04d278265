#include "util/worker_pool.hpp"

#include <algorithm>
#include <system_error>

namespace openrpc {
namespace {

// The tasks the calling thread is running (a task may start a run of its own).
thread_local int t_tasks = 0;

// Runs task(k) as a task of a run.
void run_task(const std::function<void(std::size_t)>& task, std::size_t k) {
  struct Count {
    Count() { ++t_tasks; }
    ~Count() { --t_tasks; }
  } count;
  task(k);
}

}  // namespace

WorkerPool& WorkerPool::shared() {
  // Never destroyed: its threads wait for work until the process ends, and nothing needs to
  // stop them before.
  static WorkerPool* const pool = [] {
    auto* shared = new WorkerPool;
    shared->detached_ = true;
    return shared;
  }();
  return *pool;
}

WorkerPool::~WorkerPool() {
  wait_for_starter();
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
}

void WorkerPool::prepare_soon() {
  wait_for_starter();
  if (!threads_.empty()) return;
  {
    std::lock_guard lock(mutex_);
    starting_ = true;
  }
  const auto start = [this] {
    prepare_now(0);
    // Notified under the lock: once a waiter has seen it, this thread no longer touches the
    // pool.
    std::lock_guard lock(mutex_);
    starting_ = false;
    started_.notify_all();
  };
  try {
    std::thread(start).detach();
  } catch (const std::system_error&) {
    start();  // no thread to spare: the caller starts them
  }
}

void WorkerPool::wait_for_starter() {
  std::unique_lock lock(mutex_);
  started_.wait(lock, [&] { return !starting_; });
}

void WorkerPool::prepare(std::size_t threads) {
  wait_for_starter();
  prepare_now(threads);
}

void WorkerPool::prepare_now(std::size_t threads) {
  if (!threads_.empty()) return;
  if (threads == 0)
    threads = std::min<std::size_t>(std::thread::hardware_concurrency(), kMostThreads);
  for (std::size_t k = 1; k < threads; ++k) {
    try {
      threads_.emplace_back([this] { work(); });
      // The shared pool's threads are never joined: they end with the process.
      if (detached_) threads_.back().detach();
    } catch (const std::system_error&) {
      break;  // the limit of threads or of memory: fewer threads do
    }
  }
}

bool WorkerPool::in_task() {
  return t_tasks > 0;
}

void WorkerPool::run(std::size_t n, const std::function<void(std::size_t)>& task) {
  if (in_task()) {
    // The pool's threads are busy with the run this task is part of.
    for (std::size_t k = 0; k < n; ++k) run_task(task, k);
    return;
  }
  wait_for_starter();
  if (n == 0) return;
  std::unique_lock lock(mutex_);
  task_ = &task;
  next_ = 1;
  count_ = n;
  unfinished_ = n;
  lock.unlock();
  wake_more();
  run_task(task, 0);
  lock.lock();
  --unfinished_;
  while (run_next(lock)) {
  }
  done_.wait(lock, [&] { return unfinished_ == 0; });
  task_ = nullptr;
}

bool WorkerPool::run_next(std::unique_lock<std::mutex>& lock) {
  if (task_ == nullptr || next_ >= count_) return false;
  const std::size_t k = next_++;
  const auto* task = task_;
  lock.unlock();
  run_task(*task, k);
  lock.lock();
  if (--unfinished_ == 0) done_.notify_all();
  return true;
}

void WorkerPool::wake_more() {
  // Waking a thread costs the waker tens of microseconds (more where its processor sleeps), so
  // no thread wakes them all: the caller of run wakes two, and each woken thread two more while
  // tasks are left. Where fewer wait, the rest of the calls cost nothing.
  wake_.notify_one();
  wake_.notify_one();
}

void WorkerPool::work() {
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [&] { return stopping_ || (task_ != nullptr && next_ < count_); });
    if (stopping_) return;
    if (next_ + 1 < count_) {
      lock.unlock();
      wake_more();
      lock.lock();
    }
    while (run_next(lock)) {
    }
  }
}

}  // namespace openrpc
