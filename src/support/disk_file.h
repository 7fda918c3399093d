#pragma once
// Files on disk: an owned descriptor, what a path that is no regular file is, and writing a file
// whole or not at all (the old or the new file is whole at every moment).

#include <sys/types.h>

#include <stdexcept>
#include <string>
#include <string_view>

namespace duvra::support {

// Closes a descriptor when it goes out of scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor();
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return fd_; }
  // Gives the descriptor up without closing it.
  void Release() { fd_ = -1; }
  // Closes now and reports the error of close itself.
  int Close();

 private:
  int fd_;
};

// What a path that is not a regular file is, for a message ("a folder", "a pipe (FIFO)", ...).
std::string FileKindText(mode_t mode);

// Why a file could not be replaced: what() names the file and says why; error() is the system's
// error number (0 when the path names no regular file).
class ReplaceFileError : public std::runtime_error {
 public:
  ReplaceFileError(const std::string& message, int error)
      : std::runtime_error(message), error_(error) {}
  int error() const { return error_; }

 private:
  int error_;
};

// A file replaced whole, written in pieces: the temporary file (a unique name beside the real
// target; a symbolic link is followed, so the link stays a link) is made when the object is, each
// Write appends to it, and Commit flushes it and renames it over the target, which keeps its
// permissions. Without Commit (a failure, an exception) the temporary file is removed and the
// target stays as it was. Temporary files that an earlier save left behind (a crash, a kill) are
// removed first. Failures raise ReplaceFileError naming `path`.
class ReplacingFile {
 public:
  explicit ReplacingFile(const std::string& path);
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  void Write(std::string_view contents);
  void Commit();
  // Removes the temporary file; the target is left as it was.
  void Abandon();
  const std::string& path() const { return path_; }

 private:
  ReplaceFileError Fail(const std::string& what, int error);

  std::string path_;
  std::string target_;
  std::string temporary_;
  int fd_ = -1;
};

// Replaces the file at `path` with `contents` in one ReplacingFile: a temporary file with a unique
// name beside the real target (a symbolic link is followed, so the link stays a link), written,
// flushed and renamed over it. The new file gets the old one's permissions. The temporary file is
// removed on every failure, and temporary files that an earlier save left behind (a crash, a kill)
// are removed first. Throws ReplaceFileError.
void ReplaceFile(const std::string& path, std::string_view contents);

// The name that ReplaceFile gives its temporary files for `target` begins with this (the process
// number and a random part follow, then ".tmp~").
std::string TemporaryPrefix(const std::string& target);

}  // namespace duvra::support
