/*
 * Hands strings to a worker thread through a single slot guarded by one mutex. Put waits until
 * busy_ is false, swaps its string into the slot and sets busy_; Run consumes the slot unlocked
 * and clears busy_, which also wakes Finish. Without a thread, Put calls the consumer directly.
 */
#include "support/background_handoff.h"

#include <system_error>
#include <utility>

namespace duvra::support {

BackgroundPieces::BackgroundPieces(Consume consume) : consume_(std::move(consume)) {
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
  }
}

BackgroundPieces::~BackgroundPieces() {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void BackgroundPieces::Put(std::string& piece) { Put(piece, piece.size()); }

void BackgroundPieces::Put(std::string& piece, std::size_t size) {
  if (!thread_.joinable()) {
    consume_(std::string_view(piece).substr(0, size));
    return;
  }
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return !busy_; });
  // Thrown before the swap, so the caller keeps its piece; failure_ stays set and later calls
  // throw again.
  if (failure_) std::rethrow_exception(failure_);
  std::swap(piece, piece_);
  pieceSize_ = size;
  busy_ = true;
  lock.unlock();
  changed_.notify_all();
}

void BackgroundPieces::Finish() {
  if (!thread_.joinable()) return;
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return !busy_; });
  if (failure_) std::rethrow_exception(failure_);
}

void BackgroundPieces::Run() {
  std::unique_lock lock(mutex_);
  while (true) {
    changed_.wait(lock, [&] { return busy_ || stopping_; });
    // busy_ is tested before stopping_ matters, so a piece already in the slot is still consumed
    // on destruction.
    if (!busy_) return;
    lock.unlock();
    std::exception_ptr failure;
    try {
      if (!failure_) consume_(std::string_view(piece_).substr(0, pieceSize_));
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    if (failure) failure_ = failure;
    busy_ = false;
    changed_.notify_all();
  }
}

}  // namespace duvra::support
