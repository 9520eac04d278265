#include "util/worker_pool.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using openrpc::WorkerPool;

TEST(WorkerPool, RunsEveryTaskOnce) {
  struct Case {
    std::size_t threads;
    std::size_t tasks;
  };
  const Case cases[] = {{1, 5}, {3, 1}, {3, 3}, {3, 20}, {8, 64}};
  for (const Case& c : cases) {
    WorkerPool pool;
    pool.prepare(c.threads);
    EXPECT_EQ(pool.size(), c.threads);
    for (int round = 0; round < 3; ++round) {
      std::vector<std::atomic<int>> runs(c.tasks);
      pool.run(c.tasks, [&](std::size_t k) { ++runs[k]; });
      for (std::size_t k = 0; k < c.tasks; ++k) {
        EXPECT_EQ(runs[k].load(), 1) << c.threads << " threads, task " << k << " of " << c.tasks;
      }
    }
  }
}

// A task may start a run of its own (a piece of a large array holding a long run of numbers):
// it runs on the task's thread, as the pool's threads are busy.
TEST(WorkerPool, ARunInsideATaskRunsOnItsThread) {
  WorkerPool pool;
  pool.prepare(4);
  EXPECT_FALSE(WorkerPool::in_task());
  std::vector<std::atomic<int>> runs(4 * 5);
  pool.run(4, [&](std::size_t k) {
    EXPECT_TRUE(WorkerPool::in_task());
    EXPECT_EQ(pool.size(), 1u);
    const std::thread::id outer = std::this_thread::get_id();
    pool.run(5, [&](std::size_t j) {
      EXPECT_EQ(std::this_thread::get_id(), outer);
      ++runs[k * 5 + j];
    });
    std::string made;
    openrpc::make_in_order(
        pool, 3, 8, [](std::size_t i, std::string& text) { text = std::to_string(i); },
        [&](std::size_t, const std::string& text) { made += text; });
    EXPECT_EQ(made, "012");
  });
  EXPECT_FALSE(WorkerPool::in_task());
  for (std::size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i].load(), 1) << i;
  EXPECT_EQ(pool.size(), 4u);
}

TEST(WorkerPool, TheFirstTaskRunsOnTheCallingThread) {
  WorkerPool pool;
  pool.prepare(4);
  std::thread::id first;
  pool.run(4, [&](std::size_t k) {
    if (k == 0) first = std::this_thread::get_id();
  });
  EXPECT_EQ(first, std::this_thread::get_id());
}

TEST(WorkerPool, PreparedSoonOnAThreadOfItsOwn) {
  const std::size_t threads =
      std::min<std::size_t>(std::thread::hardware_concurrency(), WorkerPool::kMostThreads);
  WorkerPool pool;
  pool.prepare_soon();
  // Whatever comes next waits for the starting thread.
  EXPECT_EQ(pool.size(), threads);
  std::atomic<int> runs{0};
  pool.run(5, [&](std::size_t) { ++runs; });
  EXPECT_EQ(runs.load(), 5);
  // A second time starts no more threads, nor does prepare.
  pool.prepare_soon();
  pool.prepare(3);
  EXPECT_EQ(pool.size(), threads);
  // A pool left while its threads start waits for them.
  WorkerPool().prepare_soon();
}

// Blocks of different sizes, so that they are done out of order on several threads.
void make_block(std::size_t i, std::string& text) {
  for (std::size_t k = 0; k < (i * 7919) % 2000; ++k) text += static_cast<char>('a' + k % 26);
  text += '<';
  text += std::to_string(i);
  text += '>';
}

TEST(WorkerPool, BlocksAreConsumedInOrder) {
  for (std::size_t threads : {1, 2, 5}) {
    WorkerPool pool;
    pool.prepare(threads);
    std::string expected;
    std::string got;
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < 300; ++i) make_block(i, expected);
    openrpc::make_in_order(pool, 300, 64, make_block, [&](std::size_t i, const std::string& text) {
      order.push_back(i);
      got += text;
    });
    EXPECT_EQ(got, expected) << threads << " threads";
    ASSERT_EQ(order.size(), 300u);
    for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], i);
  }
}

TEST(WorkerPool, AFailureStopsTheBlocksAndIsThrown) {
  for (std::size_t threads : {1, 4}) {
    for (bool in_make : {true, false}) {
      WorkerPool pool;
      pool.prepare(threads);
      std::vector<std::size_t> consumed;
      const auto make = [&](std::size_t i, std::string& text) {
        if (in_make && i == 37) throw std::runtime_error("no block 37");
        text = std::to_string(i);
      };
      const auto consume = [&](std::size_t i, const std::string& text) {
        if (!in_make && i == 5) throw std::runtime_error("no room for 5");
        EXPECT_EQ(text, std::to_string(i));
        consumed.push_back(i);
      };
      try {
        openrpc::make_in_order(pool, 1000, 16, make, consume);
        ADD_FAILURE() << "no exception";
      } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), in_make ? "no block 37" : "no room for 5");
      }
      // What was consumed is the blocks before the failure, in order.
      const std::size_t limit = in_make ? 37 : 5;
      EXPECT_LE(consumed.size(), limit);
      if (!in_make) {
        EXPECT_EQ(consumed.size(), 5u);
      }
      for (std::size_t i = 0; i < consumed.size(); ++i) EXPECT_EQ(consumed[i], i);
      // The pool still works after it.
      std::atomic<int> runs{0};
      pool.run(6, [&](std::size_t) { ++runs; });
      EXPECT_EQ(runs.load(), 6);
    }
  }
}

}  // namespace
