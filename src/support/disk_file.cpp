#include "support/disk_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include "support/background_task.h"

namespace duvra::support {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTemporarySuffix = ".tmp~";

std::string Reason(int error) { return std::strerror(error); }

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

// Whether the file's permissions deny this user writing to it. The superuser, whom permissions do
// not stop, is asked when the owner may not write.
bool IsReadOnly(const std::string& path, const struct stat& status) {
  if (::geteuid() == 0) return (status.st_mode & S_IWUSR) == 0;
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES;
}

// A replaced file's blocks are freed when its last reference goes: at the rename, on the saving
// thread, about 0.4 ms a megabyte on a drawing's disk (65 ms for 177 MB). Held open across the
// rename, the old file is let go on a background task instead, so that a save ends once the new
// file is in place. Small files are let go at once: a task costs more than they do.
constexpr off_t kReleasedInBackgroundFrom = off_t{16} << 20;

// What the task touches: the descriptor handed to it, which nothing else holds. One task at a
// time: the next waits for the last, and so does the program's end.
class ReplacedFiles {
 public:
  static ReplacedFiles& Instance() {
    static ReplacedFiles instance;
    return instance;
  }
  void Release(int fd) {
    const std::lock_guard lock(mutex_);
    task_ = BackgroundTask();  // waits for the last
    task_ = BackgroundTask([fd] { ::close(fd); });
    if (!task_.Started()) ::close(fd);
  }

 private:
  std::mutex mutex_;
  BackgroundTask task_;
};

// A reference to the file at `target` that keeps it alive across its replacement, or -1.
int HoldReplacedFile(const std::string& target) {
#if defined(O_PATH)
  return ::open(target.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
#else
  return ::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
#endif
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

FileDescriptor::~FileDescriptor() {
  if (fd_ >= 0) ::close(fd_);
}

int FileDescriptor::Close() {
  const int result = ::close(fd_);
  fd_ = -1;
  return result;
}

std::string FileKindText(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a pipe (FIFO)";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

std::string SizeText(std::size_t bytes) {
  return bytes >= (std::size_t{1} << 20) ? std::to_string(bytes >> 20) + " MB"
                                         : std::to_string(bytes >> 10) + " kB";
}

std::string TooLargeReason(std::size_t maxBytes) {
  return "the file is larger than " + SizeText(maxBytes) +
         ", which is more than this program reads";
}

int OpenRegularFile(const std::string& path, struct stat& status, std::string_view fileKind) {
  // O_NONBLOCK: a FIFO opens at once instead of waiting for a writer; it is refused just below.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw ReadFileError(path, "cannot be opened (" + Reason(errno) + ")");
  FileDescriptor file(fd);
  if (::fstat(fd, &status) != 0)
    throw ReadFileError(path, "cannot be read (" + Reason(errno) + ")");
  if (!S_ISREG(status.st_mode)) {
    throw ReadFileError(path, "cannot be opened: it is " + FileKindText(status.st_mode) + ", not " +
                                  std::string(fileKind));
  }
  file.Release();
  return fd;
}

std::string ReadOpenFile(const std::string& path, int fd, const struct stat& status,
                         std::size_t maxBytes) {
  const auto tooLarge = [&]() { return FileTooLargeError(path, TooLargeReason(maxBytes)); };
  if (status.st_size > 0 && static_cast<std::size_t>(status.st_size) > maxBytes) throw tooLarge();
  std::string contents;
  if (status.st_size > 0) contents.reserve(static_cast<std::size_t>(status.st_size));
  char buffer[1 << 16];
  while (true) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      throw ReadFileError(path, "cannot be read (" + Reason(errno) + ")");
    }
    if (got == 0) break;
    if (static_cast<std::size_t>(got) > maxBytes - contents.size()) throw tooLarge();
    contents.append(buffer, static_cast<std::size_t>(got));
  }
  return contents;
}

std::string ReadRegularFile(const std::string& path, std::string_view fileKind,
                            std::size_t maxBytes) {
  struct stat status {};
  FileDescriptor file(OpenRegularFile(path, status, fileKind));
  return ReadOpenFile(path, file.Get(), status, maxBytes);
}

std::string TemporaryPrefix(const std::string& target) {
  return "." + fs::path(target).filename().string() + ".";
}

ReplacingFile::ReplacingFile(const std::string& path, const ReadOnlyQuestion& askReadOnly)
    : path_(path) {
  target_ = RealTarget(path).string();
  struct stat old {};
  const bool exists = ::stat(target_.c_str(), &old) == 0;
  if (exists && !S_ISREG(old.st_mode)) {
    const std::string kind = "it is " + FileKindText(old.st_mode);
    throw ReplaceFileError(path + ": cannot be written: " + kind, kind, 0);
  }
  if (exists && IsReadOnly(target_, old) && !(askReadOnly && askReadOnly(path))) {
    throw ReplaceFileError(path + ": the file is read-only", "the file is read-only", EACCES, true);
  }
  RemoveStaleTemporaries(target_);

  const fs::path target = target_;
  const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  std::string name = (folder / TemporaryPrefix(target.string())).string() +
                     std::to_string(::getpid()) + "-XXXXXX" + std::string(kTemporarySuffix);
  fd_ = ::mkostemps(name.data(), static_cast<int>(kTemporarySuffix.size()), O_CLOEXEC);
  if (fd_ < 0) {
    const int error = errno;
    throw ReplaceFileError(path + ": cannot be written (" + Reason(error) + ")", Reason(error),
                           error);
  }
  temporary_ = name;
  replacedBytes_ = exists ? old.st_size : 0;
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

ReplaceFileError ReplacingFile::Fail(const std::string& what, int error) {
  Abandon();
  return ReplaceFileError(path_ + ": " + what + " (" + Reason(error) + ")", Reason(error), error);
}

void ReplacingFile::Abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

void ReplacingFile::CheckOpen() {
  if (fd_ < 0)
    throw ReplaceFileError(path_ + ": writing failed (the file is not open)",
                           "the file is not open", EBADF);
}

void ReplacingFile::Write(std::string_view contents) {
  CheckOpen();
  if (!WriteAll(fd_, contents)) throw Fail("writing failed", errno);
  Wrote(contents.size());
}

void ReplacingFile::WriteFrom(int source) {
  CheckOpen();
  constexpr std::size_t kPiece = std::size_t{1} << 20;
#if defined(__linux__)
  // Within the kernel, a megabyte at a time, so that the writing-back below keeps its pace; a
  // pair of files it cannot copy between goes through memory instead, from where it stopped.
  for (;;) {
    const ssize_t copied = ::copy_file_range(source, nullptr, fd_, nullptr, kPiece, 0);
    if (copied > 0) {
      Wrote(static_cast<std::size_t>(copied));
      continue;
    }
    if (copied == 0) return;
    if (errno == EINTR) continue;
    if (errno != EXDEV && errno != ENOSYS && errno != EOPNOTSUPP && errno != EINVAL)
      throw Fail("writing failed", errno);
    break;
  }
#endif
  std::string buffer(kPiece, '\0');
  for (;;) {
    const ssize_t got = ::read(source, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw Fail("writing failed", errno);
    if (got == 0) return;
    Write(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
  }
}

void ReplacingFile::Wrote(std::size_t bytes) {
  written_ += bytes;
#if defined(__linux__)
  // The system starts writing each megabyte to the disk now rather than at Commit's flush, which
  // then waits for little more than the last one. Not for every small piece: reports written a
  // line at a time would each ask the system to write. Only a hint: should it fail, that flush
  // writes all.
  constexpr std::size_t kWrittenBackEvery = std::size_t{1} << 20;
  if (written_ - startedTo_ >= kWrittenBackEvery) {
    ::sync_file_range(fd_, static_cast<off_t>(startedTo_),
                      static_cast<off_t>(written_ - startedTo_), SYNC_FILE_RANGE_WRITE);
    startedTo_ = written_;
  }
#endif
}

void ReplacingFile::Commit() {
  if (fd_ < 0)
    throw ReplaceFileError(path_ + ": writing failed (the file is not open)",
                           "the file is not open", EBADF);
  if (::fsync(fd_) != 0) throw Fail("writing failed", errno);
  const int closed = ::close(fd_);
  fd_ = -1;
  if (closed != 0) throw Fail("writing failed", errno);
  const int replaced = replacedBytes_ >= kReleasedInBackgroundFrom ? HoldReplacedFile(target_) : -1;
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    const int error = errno;
    if (replaced >= 0) ::close(replaced);
    throw Fail("cannot replace the file", error);
  }
  temporary_.clear();
  if (replaced >= 0) ReplacedFiles::Instance().Release(replaced);
  // Make the rename itself durable.
  const fs::path target = target_;
  const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.Get() >= 0) ::fsync(directory.Get());
}

namespace {

// An unnamed temporary file in the folder of `path`'s target, open for reading and writing. It is
// named as a save's temporary file until it is unlinked, so that one a crash left in between is
// removed by the next save to the same target.
int OpenSpool(const std::string& path) {
  const fs::path target = RealTarget(path);
  const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  std::string name = (folder / TemporaryPrefix(target.string())).string() +
                     std::to_string(::getpid()) + "-XXXXXX" + std::string(kTemporarySuffix);
  const int fd = ::mkostemps(name.data(), static_cast<int>(kTemporarySuffix.size()), O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    throw ReplaceFileError(path + ": cannot be written (" + Reason(error) + ")", Reason(error),
                           error);
  }
  ::unlink(name.c_str());
  return fd;
}

}  // namespace

SpoolFile::SpoolFile(const std::string& path) : path_(path), fd_(OpenSpool(path)) {}

ReplaceFileError SpoolFile::Fail(const std::string& what, int error) const {
  return ReplaceFileError(path_ + ": " + what + " (" + Reason(error) + ")", Reason(error), error);
}

void SpoolFile::Write(std::string_view contents) {
  if (!WriteAll(fd_.Get(), contents)) throw Fail("writing failed", errno);
}

void SpoolFile::CopyTo(ReplacingFile& file) {
  if (::lseek(fd_.Get(), 0, SEEK_SET) != 0) throw Fail("writing failed", errno);
  file.WriteFrom(fd_.Get());
}

void ReplaceFile(const std::string& path, std::string_view contents,
                 const ReadOnlyQuestion& askReadOnly) {
  ReplacingFile file(path, askReadOnly);
  file.Write(contents);
  file.Commit();
}

}  // namespace duvra::support
