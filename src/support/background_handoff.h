#pragma once
// Pieces of a text handed to a thread of their own, which consumes each in turn (packs or writes
// it), so that the next piece is made while the one before is consumed. A failure of the
// consumer is raised by the next Put, or by Finish. Where no thread can be started, each piece is
// consumed as it is put.

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace duvra::support {

class BackgroundPieces {
 public:
  using Consume = std::function<void(std::string_view piece)>;
  explicit BackgroundPieces(Consume consume);
  // Waits for the piece put last to be consumed.
  ~BackgroundPieces();
  BackgroundPieces(const BackgroundPieces&) = delete;
  BackgroundPieces& operator=(const BackgroundPieces&) = delete;

  // Takes `piece` to consume, leaving in its place the string of a piece consumed before (of any
  // contents).
  void Put(std::string& piece);
  // The same for the first `size` bytes of `piece` only: a piece whose string keeps room beyond
  // its text need not be shrunk (or its room written) to be handed over.
  void Put(std::string& piece, std::size_t size);
  // Waits until every piece put is consumed.
  void Finish();

 private:
  void Run();

  Consume consume_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string piece_;  // its first pieceSize_ bytes being consumed while busy_
  std::size_t pieceSize_ = 0;
  bool busy_ = false;
  bool stopping_ = false;
  std::exception_ptr failure_;
  std::thread thread_;  // started once the rest is ready
};

}  // namespace duvra::support
