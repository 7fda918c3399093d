#include "cad/dxf/disk_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "cad/dxf/error.h"

namespace duvra::dxf {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTemporarySuffix = ".tmp~";

std::string Reason(int error) { return std::strerror(error); }

// What a path that is not a regular file is, for the message.
std::string KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a pipe (FIFO)";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

Error NotRegular(const std::string& path, mode_t mode) {
  return Error(path + ": cannot be opened: it is " + KindOf(mode) + ", not a drawing file");
}

// Closes a descriptor when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }
  // Gives the descriptor up without closing it.
  void Release() { fd_ = -1; }
  // Closes now and reports the error of close itself.
  int Close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

// The file a save must replace: symbolic links are followed (a chain, relative or absolute) so
// that the link stays and its target gets the new contents.
fs::path RealTarget(const std::string& path) {
  fs::path target = path;
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code error;
    if (!fs::is_symlink(target, error)) return target;
    const fs::path next = fs::read_symlink(target, error);
    if (error) return target;
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  return target;
}

bool ProcessAlive(long pid) {
  return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

// Temporary files of earlier saves to the same target whose process is gone.
void RemoveStaleTemporaries(const fs::path& target) {
  const std::string prefix = TemporaryPrefix(target.filename().string());
  const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  std::error_code error;
  std::vector<fs::path> stale;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with(prefix) || !name.ends_with(kTemporarySuffix)) continue;
    const std::string middle = name.substr(prefix.size());
    const std::size_t dash = middle.find('-');
    if (dash == std::string::npos || dash == 0) continue;
    long pid = 0;
    bool digits = true;
    for (char c : middle.substr(0, dash)) {
      if (c < '0' || c > '9') digits = false;
      pid = digits ? pid * 10 + (c - '0') : 0;
    }
    if (digits && pid != ::getpid() && !ProcessAlive(pid)) stale.push_back(it->path());
  }
  for (const fs::path& path : stale) fs::remove(path, error);
}

mode_t CurrentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

bool WriteAll(int fd, std::string_view contents) {
  while (!contents.empty()) {
    const ssize_t written = ::write(fd, contents.data(), contents.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    contents.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

std::string TemporaryPrefix(const std::string& target) {
  return "." + fs::path(target).filename().string() + ".";
}

namespace {

// Opens a regular file for reading; `status` receives its status.
int OpenRegular(const std::string& path, struct stat& status) {
  // O_NONBLOCK: a FIFO opens at once instead of waiting for a writer; it is refused just below.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw Error(path + ": cannot be opened (" + Reason(errno) + ")");
  Descriptor file(fd);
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
  Descriptor file(OpenRegular(path, status));
  return ReadAll(path, file.Get(), status);
}

MappedFile::MappedFile(const std::string& path) {
  struct stat status {};
  Descriptor file(OpenRegular(path, status));
  if (status.st_size <= 0) return;
  if (static_cast<std::size_t>(status.st_size) <= kReadLimit) {
    read_ = ReadAll(path, file.Get(), status);
    data_ = read_.data();
    size_ = read_.size();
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

ReplacingFile::ReplacingFile(const std::string& path) : path_(path) {
  target_ = RealTarget(path).string();
  struct stat old {};
  const bool exists = ::stat(target_.c_str(), &old) == 0;
  if (exists && !S_ISREG(old.st_mode))
    throw Error(path + ": cannot be written: it is " + KindOf(old.st_mode) +
                ", not a drawing file");
  RemoveStaleTemporaries(target_);

  const fs::path target = target_;
  const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  std::string name = (folder / TemporaryPrefix(target.string())).string() +
                     std::to_string(::getpid()) + "-XXXXXX" + std::string(kTemporarySuffix);
  fd_ = ::mkostemps(name.data(), static_cast<int>(kTemporarySuffix.size()), O_CLOEXEC);
  if (fd_ < 0) throw Error(path + ": cannot be written (" + Reason(errno) + ")");
  temporary_ = name;
  // The new file keeps the old one's permissions (and owner, where allowed); a new file gets
  // what the user's umask gives.
  const mode_t mode = exists ? (old.st_mode & 07777) : (0666 & ~CurrentUmask());
  if (::fchmod(fd_, mode) != 0) throw Fail("cannot be written", errno);
  if (exists && (old.st_uid != ::geteuid() || old.st_gid != ::getegid())) {
    if (::fchown(fd_, old.st_uid, old.st_gid) != 0) {
      // Only the owner's own files can be given away; the user then owns the new file.
    }
  }
}

ReplacingFile::~ReplacingFile() { Abandon(); }

Error ReplacingFile::Fail(const std::string& what, int error) {
  Abandon();
  return Error(path_ + ": " + what + " (" + Reason(error) + ")");
}

void ReplacingFile::Abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

void ReplacingFile::Write(std::string_view contents) {
  if (fd_ < 0) throw Error(path_ + ": writing failed (the file is not open)");
  if (!WriteAll(fd_, contents)) throw Fail("writing failed", errno);
}

void ReplacingFile::Commit() {
  if (fd_ < 0) throw Error(path_ + ": writing failed (the file is not open)");
  if (::fsync(fd_) != 0) throw Fail("writing failed", errno);
  const int closed = ::close(fd_);
  fd_ = -1;
  if (closed != 0) throw Fail("writing failed", errno);
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    throw Fail("cannot replace the file", errno);
  }
  temporary_.clear();
  // Make the rename itself durable.
  const fs::path target = target_;
  const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  Descriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.Get() >= 0) ::fsync(directory.Get());
}

void ReplaceFile(const std::string& path, std::string_view contents) {
  ReplacingFile file(path);
  file.Write(contents);
  file.Commit();
}

}  // namespace duvra::dxf
