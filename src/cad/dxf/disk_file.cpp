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

std::size_t MostDrawingFileBytes() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageBytes = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageBytes <= 0) return kNoLimit;
  return static_cast<std::size_t>(pages) * static_cast<std::size_t>(pageBytes);
}

FileText::FileText(const std::string& path, const Progress& progress, const FirstLook& firstLook) {
  struct stat opened {};
  support::FileDescriptor file(
      Checked([&] { return support::OpenRegularFile(path, opened, kFileKind); }));
  Read(path, file.Get(), opened, progress, firstLook);
}

FileText::FileText(const std::string& path, int fd, const struct stat& opened) {
  Read(path, fd, opened);
}

void FileText::Read(const std::string& path, int fd, const struct stat& opened,
                    const Progress& progress, const FirstLook& firstLook) {
  // With a progress to tell, a file larger than a step comes a few megabytes at a time: one of
  // hundreds of megabytes takes a second or more to come in, fresh memory and all.
  constexpr std::size_t kBytesPerReport = std::size_t{4} << 20;
  // What the first look is shown, at most: enough for any start a drawing file may have.
  constexpr std::size_t kFirstLookBytes = std::size_t{64} << 10;
  const std::size_t expected = opened.st_size > 0 ? static_cast<std::size_t>(opened.st_size) : 0;
  if (const std::size_t most = MostDrawingFileBytes(); expected > most) {
    throw Error(path + ": " + support::TooLargeReason(most) + " (the file has " +
                support::SizeText(expected) +
                ", and a drawing is read whole into the computer's memory)");
  }
  const bool telling = progress && expected > kBytesPerReport;
  bool looked = !firstLook;
  // A byte more than the file held: a read that fills it finds the file grown; else it holds the
  // zero that ends the text, as a string's does.
  capacity_ = expected + 1;
  data_ = static_cast<char*>(support::AllocateTable(capacity_, support::kLargeTableBytes));
  try {
    std::size_t size = 0;
    std::size_t tellAt = kBytesPerReport;  // the next report, when telling: every 4 MB and the end
    while (size < capacity_) {
      std::size_t wanted = capacity_ - size;
      if (!looked) wanted = std::min(wanted, kFirstLookBytes);
      if (telling) wanted = std::min(wanted, tellAt - size);
      const ssize_t got = ::pread(fd, data_ + size, wanted, static_cast<off_t>(size));
      if (got < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        throw Error(path + ": cannot be read (" + Reason(errno) + ")");
      }
      if (got == 0) break;
      size += static_cast<std::size_t>(got);
      if (!looked) {
        looked = true;
        firstLook(std::string_view(data_, std::min(size, expected)), size >= expected);
      }
      if (telling && (size >= tellAt || size >= expected)) {
        tellAt += kBytesPerReport;
        if (!progress(std::min(1.0, static_cast<double>(size) / static_cast<double>(expected))))
          throw Stopped{};
      }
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
