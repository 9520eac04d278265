#pragma once
// A few threads that share the work on a large answer: checking it and writing its report. The
// process has one pool; its threads are started when a large answer is announced, while its
// bytes are still arriving, so that starting them costs no time of their own, and they wait for
// work until the process ends. Small answers never start a thread.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace openrpc {

class WorkerPool {
 public:
  // Texts of fewer bytes are worked on by one thread: the others would cost more than they save.
  // The fuzz build (OPENRPC_SMALL_PIECES) cuts far smaller texts, so that its inputs reach the
  // pieces.
#if defined(OPENRPC_SMALL_PIECES)
  static constexpr std::size_t kWorthFrom = 256;
  static constexpr std::size_t kPieceAtLeast = 32;
#else
  static constexpr std::size_t kWorthFrom = 4 * 1024 * 1024;
  // Smaller pieces cost more in handing them out than they gain in sharing.
  static constexpr std::size_t kPieceAtLeast = 256 * 1024;
#endif

  // Past this many threads the work on an answer gains little: it waits for memory then.
  static constexpr std::size_t kMostThreads = 12;

  // The process's pool.
  static WorkerPool& shared();

  // A pool without threads until prepare.
  WorkerPool() = default;
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  // Stops the threads once they have finished what they run.
  ~WorkerPool();

  // Starts the threads, if they are not running yet: as many as the processor runs at once
  // (at most kMostThreads), the calling thread included, or `threads`. Where a thread cannot be
  // started, the pool works with fewer (at the least with the calling thread alone).
  void prepare(std::size_t threads = 0);
  // The same from a thread of its own: the caller goes on at once (a receiver that stopped to
  // start threads would stop the peer's sending too). The next call of size, run or prepare
  // waits for it.
  void prepare_soon();

  // The threads that work on a run, the calling thread included (1 before prepare, and inside
  // a task of a run: the pool's threads are busy then).
  std::size_t size() {
    if (in_task()) return 1;
    wait_for_starter();
    return threads_.size() + 1;
  }

  // The number of pieces to cut `bytes` of text into: a few for each thread, so that a thread
  // that starts late leaves its share to the others; 1 where one thread does better.
  std::size_t pieces_for(std::size_t bytes) {
    const std::size_t threads = size();
    if (bytes < kWorthFrom || threads < 2) return 1;
    return std::min(4 * threads, bytes / kPieceAtLeast);
  }

  // Runs task(k) for each k in [0, n): task(0) on the calling thread, the others on the pool's
  // threads or, where there are fewer, on the calling thread too; returns once all have ended.
  // The tasks must not throw. Called from one thread at a time; a run started inside a task
  // runs all its tasks on the calling thread.
  void run(std::size_t n, const std::function<void(std::size_t)>& task);

  // Whether the calling thread is running a task of a run.
  static bool in_task();

 private:
  void prepare_now(std::size_t threads);
  void work();
  void wake_more();
  void wait_for_starter();
  // Takes the next task of the current run and runs it; false once there is none.
  bool run_next(std::unique_lock<std::mutex>& lock);

  std::mutex mutex_;
  std::condition_variable wake_;  // a run began
  std::condition_variable done_;  // a task ended
  const std::function<void(std::size_t)>* task_ = nullptr;
  std::size_t next_ = 0;
  std::size_t count_ = 0;
  std::size_t unfinished_ = 0;
  bool stopping_ = false;
  bool detached_ = false;  // threads that end with the process, not with the pool
  std::vector<std::thread> threads_;
  std::condition_variable started_;  // the thread of prepare_soon is done
  bool starting_ = false;
};

namespace detail {

// Where make_in_order makes one block at a time: `state` is 2i while block i may be made into
// `text`, 2i + 1 once it is there, and kStop after a failure. A four-byte atomic is waited for
// by the kernel at its own address, so that a change wakes only the thread that waits for it.
struct BlockSlot {
  static constexpr std::uint32_t kStop = UINT32_MAX;
  std::string text;
  std::atomic<std::uint32_t> state{0};
};

}  // namespace detail

// Makes `count` blocks of text in parallel and hands them to `consume` in order, on the calling
// thread: make(i, text) writes block i into `text` (empty when given, with room for
// `block_bytes`) on any thread of the pool, consume(i, text) takes it. A few blocks more than
// there are threads are made ahead of the one consumed, so that the memory stays small however
// many blocks there are. An exception of either stops the others and is thrown here once they
// have stopped.
template <class Make, class Consume>
void make_in_order(WorkerPool& pool, std::size_t count, std::size_t block_bytes, Make make,
                   Consume consume) {
  const std::size_t makers = pool.size() - 1;
  constexpr std::size_t kMostBlocks = std::size_t{1} << 30;  // so that 2i + 1 fits a state
  if (makers == 0 || count < 2 || count >= kMostBlocks) {
    std::string text;
    text.reserve(block_bytes);
    for (std::size_t i = 0; i < count; ++i) {
      text.clear();
      make(i, text);
      consume(i, text);
    }
    return;
  }
  // Block i is made into slot i % window once block i - window has been consumed from it.
  using Slot = detail::BlockSlot;
  constexpr std::uint32_t kStop = Slot::kStop;
  const std::size_t window = makers + 2;
  std::vector<Slot> slots(window);
  // Reserved here: memory taken on the other threads would cost them the allocator's setup for
  // a new thread, which stops every thread of the process while it maps its memory.
  for (std::size_t s = 0; s < window; ++s) {
    slots[s].text.reserve(block_bytes);
    slots[s].state.store(static_cast<std::uint32_t>(2 * s));
  }
  const auto made = [](std::size_t i) { return static_cast<std::uint32_t>(2 * i + 1); };
  const auto free_for = [](std::size_t i) { return static_cast<std::uint32_t>(2 * i); };
  std::atomic<std::size_t> next{0};  // the first block that no thread has taken
  std::mutex failure_mutex;
  std::exception_ptr failure;
  const auto fail = [&](std::exception_ptr e) {
    {
      std::lock_guard lock(failure_mutex);
      if (!failure) failure = e;
    }
    for (Slot& slot : slots) {
      slot.state.store(kStop);
      slot.state.notify_all();
    }
  };
  // Waits until `slot` is in state `wanted`; false after a failure.
  const auto wait_for = [&](Slot& slot, std::uint32_t wanted) {
    std::uint32_t state = slot.state.load();
    while (state != wanted) {
      if (state == kStop) return false;
      slot.state.wait(state);
      state = slot.state.load();
    }
    return true;
  };
  // Moves `slot` from one state to the next and wakes who waits for that; false after a
  // failure, which is not overwritten.
  const auto advance = [&](Slot& slot, std::uint32_t from, std::uint32_t to) {
    if (!slot.state.compare_exchange_strong(from, to)) return false;
    slot.state.notify_all();
    return true;
  };
  // Makes block i into its slot once the slot is free for it; false after a failure.
  const auto make_block = [&](std::size_t i) {
    Slot& slot = slots[i % window];
    if (!wait_for(slot, free_for(i))) return false;
    try {
      slot.text.clear();
      make(i, slot.text);
    } catch (...) {
      fail(std::current_exception());
      return false;
    }
    return advance(slot, free_for(i), made(i));
  };
  pool.run(makers + 1, [&](std::size_t k) {
    if (k == 0) {
      // The consumer makes the block it needs itself when no other thread has taken it, so that
      // the list goes on however late the other threads start. It takes no other: while it made
      // one, the blocks before it that were done would wait, and the threads behind them too.
      for (std::size_t i = 0; i < count; ++i) {
        Slot& slot = slots[i % window];
        std::size_t untaken = i;
        if (next.compare_exchange_strong(untaken, i + 1) && !make_block(i)) return;
        if (!wait_for(slot, made(i))) return;
        try {
          consume(i, slot.text);
        } catch (...) {
          fail(std::current_exception());
          return;
        }
        if (!advance(slot, made(i), free_for(i + window))) return;
      }
      return;
    }
    while (true) {
      const std::size_t i = next.fetch_add(1);
      if (i >= count || !make_block(i)) return;
    }
  });
  if (failure) std::rethrow_exception(failure);
}

}  // namespace openrpc
