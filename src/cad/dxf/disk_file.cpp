#include "cad/dxf/disk_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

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

FileText::FileText(const std::string& path, const Progress& progress) {
  struct stat opened {};
  support::FileDescriptor file(
      Checked([&] { return support::OpenRegularFile(path, opened, kFileKind); }));
  Read(path, file.Get(), opened, progress);
}

FileText::FileText(const std::string& path, int fd, const struct stat& opened) {
  Read(path, fd, opened);
}

void FileText::Read(const std::string& path, int fd, const struct stat& opened,
                    const Progress& progress) {
  // With a progress to tell, a file larger than a step comes a few megabytes at a time: one of
  // hundreds of megabytes takes a second or more to come in, fresh memory and all.
  constexpr std::size_t kBytesPerReport = std::size_t{4} << 20;
  const std::size_t expected = opened.st_size > 0 ? static_cast<std::size_t>(opened.st_size) : 0;
  const bool telling = progress && expected > kBytesPerReport;
  // A byte more than the file held: a read that fills it finds the file grown; else it holds the
  // zero that ends the text, as a string's does.
  capacity_ = expected + 1;
  data_ = static_cast<char*>(support::AllocateTable(capacity_, support::kLargeTableBytes));
  try {
    std::size_t size = 0;
    while (size < capacity_) {
      const std::size_t wanted =
          telling ? std::min(capacity_ - size, kBytesPerReport) : capacity_ - size;
      const ssize_t got = ::pread(fd, data_ + size, wanted, static_cast<off_t>(size));
      if (got < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        throw Error(path + ": cannot be read (" + Reason(errno) + ")");
      }
      if (got == 0) break;
      size += static_cast<std::size_t>(got);
      if (telling && !progress(expected == 0 ? 1.0
                                             : std::min(1.0, static_cast<double>(size) /
                                                                 static_cast<double>(expected))))
        throw Stopped{};
    }
    struct stat now {};
    if (::fstat(fd, &now) != 0) throw Error(path + ": cannot be read (" + Reason(errno) + ")");
    const bool changed = size != expected || now.st_size != opened.st_size ||
                         now.st_mtim.tv_sec != opened.st_mtim.tv_sec ||
                         now.st_mtim.tv_nsec != opened.st_mtim.tv_nsec;
    if (changed) {
      throw Error(path +
                  ": cannot be read: the file changed while it was read (another program is "
                  "writing it); open it again when that program is done");
    }
    data_[size] = '\0';
    size_ = size;
  } catch (...) {
    support::FreeTable(data_, capacity_, support::kLargeTableBytes);
    data_ = nullptr;
    throw;
  }
}

FileText::~FileText() {
  if (data_ != nullptr) support::FreeTable(data_, capacity_, support::kLargeTableBytes);
}

void ReplaceFile(const std::string& path, std::string_view contents) {
  try {
    support::ReplaceFile(path, contents);
  } catch (const support::ReplaceFileError& failure) {
    throw Error(failure.what());
  }
}

}  // namespace duvra::dxf
