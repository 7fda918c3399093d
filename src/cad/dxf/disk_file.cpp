#include "cad/dxf/disk_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "cad/dxf/error.h"
#include "support/disk_file.h"
#include "support/large_tables.h"

namespace duvra::dxf {

namespace {

std::string Reason(int error) { return std::strerror(error); }

constexpr std::string_view kFileKind = "a drawing file";
constexpr std::size_t kNoLimit = static_cast<std::size_t>(-1);

// The support readers' failures as this reader's errors.
template <class Read>
auto Checked(Read read) {
  try {
    return read();
  } catch (const support::ReadFileError& failure) {
    throw Error(failure.what());
  }
}

}  // namespace

std::string ReadRegularFile(const std::string& path) {
  return Checked([&] { return support::ReadRegularFile(path, kFileKind, kNoLimit); });
}

// The reading of a file's text on a thread of its own: read into memory, the rest of the file
// after its first piece, or mapped, its pages just ahead of the reading brought into memory. The
// thread stops when the reading ends, fails or is given up (the destructor waits for it).
class MappedFile::Ahead {
 public:
  // Reads the file (whose descriptor it then owns) into `text` from `start` on, up to `capacity`.
  Ahead(std::string path, int fd, char* text, std::size_t start, std::size_t capacity)
      : path_(std::move(path)), fd_(fd), text_(text), capacity_(capacity), size_(start) {
    published_.store(start, std::memory_order_relaxed);
    thread_ = std::thread([this] { ReadRest(); });
  }
  // Brings the mapped text's pages into memory ahead of where it is read (MoveTo).
  Ahead(const char* mapped, std::size_t size) : mappedText_(mapped), capacity_(size) {
    target_ = std::min(size, kMappedLead);
    thread_ = std::thread([this] { BringInAhead(); });
  }
  ~Ahead() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  Ahead(const Ahead&) = delete;
  Ahead& operator=(const Ahead&) = delete;

  // The bytes read once they are `bytes` or all there are; Error when the read failed first.
  std::size_t WaitFor(std::size_t bytes) {
    const std::size_t there = published_.load(std::memory_order_acquire);
    if (there >= bytes) return there;
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return size_ >= bytes || done_; });
    if (size_ < bytes && !failure_.empty()) throw Error(failure_);
    return size_;
  }
  bool Grew() {
    const std::lock_guard lock(mutex_);
    return grew_;
  }
  // The mapped text is read up to `offset`: its pages a lead ahead of it come into memory.
  void MoveTo(std::size_t offset) {
    {
      const std::lock_guard lock(mutex_);
      target_ = std::max(target_, std::min(capacity_, offset + kMappedLead));
    }
    changed_.notify_all();
  }

 private:
  // Pieces grow from the first one's size to kLargestPiece, so that the work on the text starts
  // soon and a large file is read in few calls.
  static constexpr std::size_t kLargestPiece = std::size_t{2} << 20;
  static constexpr std::size_t kMappedLead = std::size_t{32} << 20;

  void ReadRest() {
    std::size_t size = size_;
    bool done = false;
    std::string failure;
    while (!done) {
      if (Stopping()) return;
      const std::size_t piece =
          std::min({kLargestPiece, std::max(size, std::size_t{1}), capacity_ - size});
      const ssize_t got = ::read(fd_, text_ + size, piece);
      if (got < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        failure = path_ + ": cannot be read (" + Reason(errno) + ")";
        done = true;
      } else {
        size += static_cast<std::size_t>(got);
        done = got == 0 || size == capacity_;
      }
      Publish(size, done, failure);
    }
  }

  // A text that fills what was kept for it has grown: it ends where the file ended when opened.
  void Publish(std::size_t size, bool done, const std::string& failure) {
    {
      const std::lock_guard lock(mutex_);
      if (done && failure.empty()) {
        grew_ = size == capacity_;
        if (grew_) --size;
        text_[size] = '\0';  // as a string's text ends; there is room for it
      }
      size_ = size;
      done_ = done;
      failure_ = failure;
    }
    published_.store(size, std::memory_order_release);
    changed_.notify_all();
  }

  bool Stopping() {
    const std::lock_guard lock(mutex_);
    return stopping_;
  }

  void BringInAhead() {
#ifndef MADV_POPULATE_READ
    constexpr int MADV_POPULATE_READ = 22;  // Linux 5.14 on; older systems refuse it
#endif
    std::size_t brought = 0;
    bool populates = true;
    while (true) {
      std::size_t target = 0;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return stopping_ || target_ > brought; });
        if (stopping_) return;
        target = target_;
      }
      // Whole 2 MB steps, the last one cut at the end of the text.
      const std::size_t step = std::min(kLargestPiece, target - brought);
      auto* start = const_cast<char*>(mappedText_ + brought);
      if (populates && ::madvise(start, step, MADV_POPULATE_READ) != 0) populates = false;
      if (!populates) ::madvise(start, step, MADV_WILLNEED);
      brought += step;
    }
  }

  const std::string path_;
  int fd_ = -1;
  char* const text_ = nullptr;
  const char* const mappedText_ = nullptr;
  const std::size_t capacity_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t size_ = 0;    // read so far
  std::size_t target_ = 0;  // of the mapped text, brought into memory up to here
  bool done_ = false;
  bool grew_ = false;
  bool stopping_ = false;
  std::string failure_;
  std::atomic<std::size_t> published_{0};  // size_, for a look without the lock
  std::thread thread_;                     // started once the rest is ready
};

MappedFile::MappedFile(const std::string& path, Reading reading) {
  struct stat status {};
  support::FileDescriptor file(
      Checked([&] { return support::OpenRegularFile(path, status, kFileKind); }));
  if (status.st_size <= 0) return;
  openedSize_ = static_cast<std::size_t>(status.st_size);
  if (openedSize_ > kReadLimit) {
    Map(path, file.Get());
    if (reading == Reading::kAhead) ahead_ = std::make_unique<Ahead>(data_, size_);
    return;
  }
  if (reading == Reading::kWhole) {
    ReadWhole(path, file.Get(), openedSize_);
    return;
  }
  // A byte more than the file held: a read that fills it finds the file grown.
  readCapacity_ = openedSize_ + 1;
  read_ = data_ =
      static_cast<char*>(support::AllocateTable(readCapacity_, support::kLargeTableBytes));
  try {
    std::size_t first = 0;
    const std::size_t firstPiece = std::min(std::size_t{64} << 10, readCapacity_);
    while (first < firstPiece) {
      const ssize_t got = ::read(file.Get(), read_ + first, firstPiece - first);
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (got < 0) throw Error(path + ": cannot be read (" + Reason(errno) + ")");
      if (got == 0) break;
      first += static_cast<std::size_t>(got);
    }
    ahead_ = std::make_unique<Ahead>(path, file.Get(), read_, first, readCapacity_);
    file.Release();
  } catch (...) {
    support::FreeTable(read_, readCapacity_, support::kLargeTableBytes);
    throw;
  }
}

void MappedFile::Map(const std::string& path, int fd) {
  size_ = openedSize_;
  void* mapped = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
  if (mapped == MAP_FAILED) {
    size_ = 0;
    throw Error(path + ": cannot be read (" + Reason(errno) + ")");
  }
  data_ = static_cast<char*>(mapped);
  ::madvise(data_, size_, MADV_SEQUENTIAL);
}

std::string_view MappedFile::Text() const { return TextUpTo(static_cast<std::size_t>(-1)); }

std::string_view MappedFile::TextUpTo(std::size_t bytes) const {
  if (read_ == nullptr || ahead_ == nullptr) return {data_, size_};
  return {data_, ahead_->WaitFor(bytes)};
}

bool MappedFile::Grew() const { return read_ != nullptr && ahead_ != nullptr && ahead_->Grew(); }

void MappedFile::ReadWhole(const std::string& path, int fd, std::size_t expected) {
  // A byte more than the file held: a read that fills it finds the file grown.
  std::size_t capacity = expected + 1;
  char* text = static_cast<char*>(support::AllocateTable(capacity, support::kLargeTableBytes));
  std::size_t size = 0;
  try {
    while (true) {
      if (size == capacity) {
        const std::size_t larger = capacity * 2;
        char* grown = static_cast<char*>(support::AllocateTable(larger, support::kLargeTableBytes));
        std::memcpy(grown, text, size);
        support::FreeTable(text, capacity, support::kLargeTableBytes);
        text = grown;
        capacity = larger;
      }
      const ssize_t got = ::read(fd, text + size, capacity - size);
      if (got < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        throw Error(path + ": cannot be read (" + Reason(errno) + ")");
      }
      if (got == 0) break;
      size += static_cast<std::size_t>(got);
    }
  } catch (...) {
    support::FreeTable(text, capacity, support::kLargeTableBytes);
    throw;
  }
  text[size] = '\0';  // as a string's text ends; the loop leaves room for it
  read_ = data_ = text;
  readCapacity_ = capacity;
  size_ = size;
}

MappedFile::~MappedFile() {
  ahead_.reset();  // done with the text before it goes
  if (read_ != nullptr) {
    support::FreeTable(read_, readCapacity_, support::kLargeTableBytes);
  } else if (data_ != nullptr) {
    ::munmap(data_, size_);
  }
}

void MappedFile::ReleaseBefore(const char* position) const {
  if (data_ == nullptr || read_ != nullptr || position <= data_) return;
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t offset = std::min(static_cast<std::size_t>(position - data_), size_);
  const std::size_t whole = offset / page * page;
  if (whole > 0) ::madvise(data_, whole, MADV_DONTNEED);
  if (ahead_ != nullptr) ahead_->MoveTo(offset);
}

void ReplaceFile(const std::string& path, std::string_view contents) {
  try {
    support::ReplaceFile(path, contents);
  } catch (const support::ReplaceFileError& failure) {
    throw Error(failure.what());
  }
}

}  // namespace duvra::dxf
