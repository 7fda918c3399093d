#pragma once
// The program's one way of running work on another thread. A BackgroundTask runs one function on
// a thread of its own from its construction until the function returns; Wait joins it and raises
// what the function threw, and the destructor waits for it too (a task is never left running
// unowned). Where the system gives no thread, Started() is false and nothing runs: the caller does
// the work itself, on its own thread.
//
// What a background function may touch is the caller's to say beside the code that starts it,
// and is limited to data its caller has handed over and does not read or change until told the
// function is done with it, plus data nobody changes while the task runs. It never touches the
// windows, a drawing's undo journal or any object that keeps a lazily filled cache (mutable
// members); docs/architecture.md lists the tasks the program starts.

#include <functional>
#include <future>
#include <thread>

namespace duvra::support {

class BackgroundTask {
 public:
  BackgroundTask() = default;
  explicit BackgroundTask(std::function<void()> work);
  ~BackgroundTask();
  BackgroundTask(BackgroundTask&&) noexcept = default;
  BackgroundTask& operator=(BackgroundTask&& other) noexcept;
  BackgroundTask(const BackgroundTask&) = delete;
  BackgroundTask& operator=(const BackgroundTask&) = delete;

  bool Started() const { return thread_.joinable(); }
  // Waits for the function to return and raises what it threw; nothing when not started or
  // waited for already.
  void Wait();

 private:
  std::future<void> done_;
  std::thread thread_;
};

}  // namespace duvra::support
