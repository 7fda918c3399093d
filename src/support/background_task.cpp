/*
 * Runs a function on its own thread and carries its exception back through a future, which Wait
 * reads after joining.
 */
#include "support/background_task.h"

#include <system_error>
#include <utility>

namespace duvra::support {

BackgroundTask::BackgroundTask(std::function<void()> work) {
  std::packaged_task<void()> task(std::move(work));
  std::future<void> done = task.get_future();
  try {
    thread_ = std::thread(std::move(task));
  } catch (const std::system_error&) {
    return;  // no thread to be had: not started
  }
  done_ = std::move(done);
}

BackgroundTask::~BackgroundTask() {
  if (thread_.joinable()) thread_.join();
}

BackgroundTask& BackgroundTask::operator=(BackgroundTask&& other) noexcept {
  // Assigning over a joinable std::thread would terminate the program; an exception from the
  // replaced task is dropped here.
  if (thread_.joinable()) thread_.join();
  done_ = std::move(other.done_);
  thread_ = std::move(other.thread_);
  return *this;
}

void BackgroundTask::Wait() {
  if (!thread_.joinable()) return;
  thread_.join();
  // The join above makes a second Wait return early, before it reaches the spent future.
  done_.get();
}

}  // namespace duvra::support
