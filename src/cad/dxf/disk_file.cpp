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

namespace duvra::dxf {

namespace {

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
  if (static_cast<std::size_t>(status.st_size) <= kReadLimit) {
    read_ = Checked([&] { return support::ReadOpenFile(path, file.Get(), status, kNoLimit); });
    data_ = read_.data();
    size_ = read_.size();
    return;
  }
  size_ = static_cast<std::size_t>(status.st_size);
  void* mapped = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, file.Get(), 0);
  if (mapped == MAP_FAILED) {
    size_ = 0;
    throw Error(path + ": cannot be read (" + std::strerror(errno) + ")");
  }
  data_ = static_cast<char*>(mapped);
  ::madvise(data_, size_, MADV_SEQUENTIAL);
}

MappedFile::~MappedFile() {
  if (data_ != nullptr && data_ != read_.data()) ::munmap(data_, size_);
}

void MappedFile::ReleaseBefore(const char* position) const {
  if (data_ == nullptr || data_ == read_.data() || position <= data_) return;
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
