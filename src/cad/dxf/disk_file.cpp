#include "cad/dxf/disk_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "cad/dxf/error.h"
#include "support/disk_file.h"
#include "support/large_tables.h"

namespace duvra::dxf {

namespace {

std::string Reason(int error) { return std::strerror(error); }

Error NotRegular(const std::string& path, mode_t mode) {
  return Error(path + ": cannot be opened: it is " + support::FileKindText(mode) +
               ", not a drawing file");
}

// Opens a regular file for reading; `status` receives its status.
int OpenRegular(const std::string& path, struct stat& status) {
  // O_NONBLOCK: a FIFO opens at once instead of waiting for a writer; it is refused just below.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw Error(path + ": cannot be opened (" + Reason(errno) + ")");
  support::FileDescriptor file(fd);
  if (::fstat(fd, &status) != 0) throw Error(path + ": cannot be read (" + Reason(errno) + ")");
  if (!S_ISREG(status.st_mode)) throw NotRegular(path, status.st_mode);
  file.Release();
  return fd;
}

std::string ReadAll(const std::string& path, int fd, const struct stat& status) {
  std::string contents;
  if (status.st_size > 0) contents.reserve(static_cast<std::size_t>(status.st_size));
  char buffer[1 << 16];
  while (true) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      throw Error(path + ": cannot be read (" + Reason(errno) + ")");
    }
    if (got == 0) break;
    contents.append(buffer, static_cast<std::size_t>(got));
  }
  return contents;
}

}  // namespace

std::string ReadRegularFile(const std::string& path) {
  struct stat status {};
  support::FileDescriptor file(OpenRegular(path, status));
  return ReadAll(path, file.Get(), status);
}

MappedFile::MappedFile(const std::string& path) {
  struct stat status {};
  support::FileDescriptor file(OpenRegular(path, status));
  if (status.st_size <= 0) return;
  if (static_cast<std::size_t>(status.st_size) <= kReadLimit) {
    ReadWhole(path, file.Get(), static_cast<std::size_t>(status.st_size));
    return;
  }
  size_ = static_cast<std::size_t>(status.st_size);
  void* mapped = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, file.Get(), 0);
  if (mapped == MAP_FAILED) {
    size_ = 0;
    throw Error(path + ": cannot be read (" + Reason(errno) + ")");
  }
  data_ = static_cast<char*>(mapped);
  ::madvise(data_, size_, MADV_SEQUENTIAL);
}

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
}

void ReplaceFile(const std::string& path, std::string_view contents) {
  try {
    support::ReplaceFile(path, contents);
  } catch (const support::ReplaceFileError& failure) {
    throw Error(failure.what());
  }
}

}  // namespace duvra::dxf
