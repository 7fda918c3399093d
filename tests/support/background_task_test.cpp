#include "support/background_task.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace duvra::support {
namespace {

// A task's work is done by the time Wait returns, what it threw is raised there once, and a
// task moved keeps its work; one never started waits for nothing.
TEST(BackgroundTask, WaitJoinsTheWorkAndRaisesWhatItThrew) {
  int sum = 0;
  BackgroundTask adding([&sum] {
    for (int k = 1; k <= 1000; ++k) sum += k;
  });
  ASSERT_TRUE(adding.Started());
  BackgroundTask moved = std::move(adding);
  EXPECT_FALSE(adding.Started());
  moved.Wait();
  EXPECT_EQ(sum, 500500);
  moved.Wait();  // waited for already: nothing

  BackgroundTask failing([] { throw std::runtime_error("disk full"); });
  try {
    failing.Wait();
    ADD_FAILURE() << "the failure was not raised";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "disk full");
  }

  BackgroundTask none;
  EXPECT_FALSE(none.Started());
  none.Wait();
}

// A task left to its destructor is waited for, not abandoned, also when it failed.
TEST(BackgroundTask, DestructorWaitsForTheWork) {
  std::atomic<int> done{0};
  {
    std::vector<BackgroundTask> tasks;
    for (int k = 0; k < 4; ++k) tasks.emplace_back([&done] { done.fetch_add(1); });
    tasks.emplace_back([] { throw std::runtime_error("ignored"); });
  }
  EXPECT_EQ(done.load(), 4);
}

}  // namespace
}  // namespace duvra::support
