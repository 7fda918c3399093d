#pragma once
// Reading and replacing whole files safely. Errors name the file and give the system's reason.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <sys/stat.h>

#include "cad/dxf/error.h"

namespace duvra::dxf {

// The whole contents of a regular file. A folder, a FIFO or a device is refused at once (opening
// a FIFO would wait for a writer forever).
std::string ReadRegularFile(const std::string& path);

// The largest drawing file read. The whole text of a file is held in memory while the drawing is
// made from it, beside the drawing itself: a file larger than the computer's memory can never be
// held (the system refuses the memory, or, given it, would page the program to a standstill).
std::size_t MostDrawingFileBytes();

// A regular file's whole text, read into memory when the file is opened: another program
// changing the file afterwards cannot touch the text being read. A file that changes while it is
// read (shortened, grown or written over, so that its size or modification time moved) is
// refused with an Error naming it: no drawing is made of a text the file never held. Refuses
// what ReadRegularFile refuses, with the same messages.
class FileText {
 public:
  // Told the share of the file's bytes in memory (0 to 1) after every few megabytes taken from
  // the disk, so that a window stays alive while a large file comes in (a file of a few
  // megabytes at most comes in one step, untold); false stops the read.
  using Progress = std::function<bool(double share)>;

  // A read that its progress stopped throws Stopped.
  struct Stopped {};

  // Shown the file's first bytes before the rest is read (`whole` when they are all of it): it
  // throws to refuse a file that its start shows to be of no use, so that a large one is not read.
  using FirstLook = std::function<void(std::string_view head, bool whole)>;

  // A file larger than MostDrawingFileBytes is refused before a byte of it is read, by its size.
  explicit FileText(const std::string& path, const Progress& progress = {},
                    const FirstLook& firstLook = {});
  // Reads the open regular file `fd` from its start; `opened` is its status when it was opened.
  FileText(const std::string& path, int fd, const struct stat& opened);
  ~FileText();
  FileText(const FileText&) = delete;
  FileText& operator=(const FileText&) = delete;

  // The whole text.
  std::string_view Text() const { return {data_, size_}; }

 private:
  void Read(const std::string& path, int fd, const struct stat& opened,
            const Progress& progress = {}, const FirstLook& firstLook = {});

  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;  // of the memory at data_
};

// Replaces the file at `path` with `contents`, whole or not at all (support::ReplaceFile); a
// failure is an Error naming the file.
void ReplaceFile(const std::string& path, std::string_view contents);

}  // namespace duvra::dxf
