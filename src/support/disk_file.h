#pragma once
// Files on disk: an owned descriptor, what a path that is no regular file is, and writing a file
// whole or not at all (the old or the new file is whole at every moment).

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <functional>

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

// Why a file could not be read: what() names the file and says why, reason() says why alone.
class ReadFileError : public std::runtime_error {
 public:
  ReadFileError(const std::string& path, const std::string& reason)
      : std::runtime_error(path + ": " + reason), reason_(reason) {}
  const std::string& Reason() const { return reason_; }

 private:
  std::string reason_;
};
// A file beyond the size a reader accepts.
class FileTooLargeError : public ReadFileError {
 public:
  using ReadFileError::ReadFileError;
};
// A size as the messages give it: whole megabytes from a megabyte on ("512 MB"), else kilobytes.
std::string SizeText(std::size_t bytes);
// Why a file of more than `maxBytes` is refused: "the file is larger than 512 MB, which is more
// than this program reads".
std::string TooLargeReason(std::size_t maxBytes);

// Opens a regular file for reading and fills `status`. A folder, a FIFO or a device is refused at
// once (opening a FIFO would wait for a writer forever), with a message that says what the path
// is and that it is no `fileKind` ("a drawing file", "a workbook"). Throws ReadFileError.
int OpenRegularFile(const std::string& path, struct stat& status, std::string_view fileKind);

// The whole of an open regular file; one of more than `maxBytes` is refused before it is read,
// and so is one that grows beyond it while it is read. Throws ReadFileError naming `path`.
std::string ReadOpenFile(const std::string& path, int fd, const struct stat& status,
                         std::size_t maxBytes);

// OpenRegularFile, then ReadOpenFile.
std::string ReadRegularFile(const std::string& path, std::string_view fileKind,
                            std::size_t maxBytes);

// Why a file could not be replaced: what() names the file and says why; reason() says why alone
// ("it is a folder", "the file is read-only", the system's text); error() is the system's error
// number (0 when the path names no regular file).
class ReplaceFileError : public std::runtime_error {
 public:
  ReplaceFileError(const std::string& message, const std::string& reason, int error,
                   bool readOnly = false)
      : std::runtime_error(message), reason_(reason), error_(error), readOnly_(readOnly) {}
  const std::string& Reason() const { return reason_; }
  int Error() const { return error_; }
  // The target is read-only and was not replaced, as the user was not asked or said no.
  bool ReadOnly() const { return readOnly_; }

 private:
  std::string reason_;
  int error_;
  bool readOnly_;
};

// Asked before a read-only file is replaced (with the path given to the save): true replaces it.
// Without a question a read-only file is never replaced.
using ReadOnlyQuestion = std::function<bool(const std::string& path)>;

// A file replaced whole, written in pieces: the temporary file (a unique name beside the real
// target; a symbolic link is followed, so the link stays a link) is made when the object is, each
// Write appends to it, and Commit flushes it and renames it over the target, which keeps its
// permissions (a large replaced file is let go on a background task, which frees its blocks
// while the program goes on). Without Commit (a failure, an exception) the temporary file is
// removed and the target stays as it was. Temporary files that an earlier save left behind (a
// crash, a kill) are removed first. A target that is no regular file (a folder, a FIFO) is refused,
// and so is a read-only one unless `askReadOnly` says to replace it. Failures raise
// ReplaceFileError naming `path`. Every file the program saves is written through this.
class ReplacingFile {
 public:
  explicit ReplacingFile(const std::string& path, const ReadOnlyQuestion& askReadOnly = {});
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  void Write(std::string_view contents);
  // Appends what the open file `source` holds from its offset to its end, copied by the system
  // from file to file where it can.
  void WriteFrom(int source);
  void Commit();
  // Removes the temporary file; the target is left as it was.
  void Abandon();
  const std::string& Path() const { return path_; }

 private:
  ReplaceFileError Fail(const std::string& what, int error);
  void CheckOpen();
  void Wrote(std::size_t bytes);

  std::string path_;
  std::string target_;
  std::string temporary_;
  int fd_ = -1;
  std::size_t written_ = 0;    // bytes of the temporary file
  std::size_t startedTo_ = 0;  // the system was asked to start writing them up to here
  off_t replacedBytes_ = 0;    // the size of the file replaced, when there is one
};

// Text held on disk rather than in memory until it is copied into the file it belongs to (a part
// that must stand after another known only at the end): a temporary file beside `path`'s target,
// removed from its folder as soon as it is made, so that nothing is left behind whatever happens.
// Failures raise ReplaceFileError naming `path`.
class SpoolFile {
 public:
  explicit SpoolFile(const std::string& path);
  void Write(std::string_view contents);
  // Appends everything written so far to `file`.
  void CopyTo(ReplacingFile& file);

 private:
  ReplaceFileError Fail(const std::string& what, int error) const;

  std::string path_;
  FileDescriptor fd_;
};

// Replaces the file at `path` with `contents` in one ReplacingFile: a temporary file with a unique
// name beside the real target (a symbolic link is followed, so the link stays a link), written,
// flushed and renamed over it. The new file gets the old one's permissions. The temporary file is
// removed on every failure, and temporary files that an earlier save left behind (a crash, a kill)
// are removed first. Throws ReplaceFileError.
void ReplaceFile(const std::string& path, std::string_view contents,
                 const ReadOnlyQuestion& askReadOnly = {});

// The name that ReplaceFile gives its temporary files for `target` begins with this (the process
// number and a random part follow, then ".tmp~").
std::string TemporaryPrefix(const std::string& target);

}  // namespace duvra::support
