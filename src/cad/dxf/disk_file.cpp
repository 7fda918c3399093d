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

MappedFile::MappedFile(const std::string& path) {
  struct stat status {};
  support::FileDescriptor file(
      Checked([&] { return support::OpenRegularFile(path, status, kFileKind); }));
  if (status.st_size <= 0) return;
  openedSize_ = static_cast<std::size_t>(status.st_size);
  if (openedSize_ > kReadLimit)
    Map(path, file.Get());
  else
    ReadWhole(path, file.Get(), openedSize_);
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

std::string_view MappedFile::Text() const { return {data_, size_}; }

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
