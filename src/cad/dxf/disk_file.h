#pragma once
// Reading and replacing whole files safely. Errors name the file and give the system's reason.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "cad/dxf/error.h"

namespace duvra::dxf {

// The whole contents of a regular file. A folder, a FIFO or a device is refused at once (opening
// a FIFO would wait for a writer forever).
std::string ReadRegularFile(const std::string& path);

// A regular file's text for reading in one pass. A file up to kReadLimit bytes is read into
// memory (a table mapped on its own, large_tables.h), so that another program shortening it
// meanwhile cannot touch the text being read. A larger one is mapped read-only, without a copy
// in memory: pages already read can be handed back (ReleaseBefore) and leave the process's
// memory (should anything read them again they come back from the file). A mapped file shortened
// in place by another program while it is read stops the process (SIGBUS); this program's own
// saves never do that, as they replace the file by renaming. Refuses what ReadRegularFile
// refuses, with the same messages.
class MappedFile {
 public:
  static constexpr std::size_t kReadLimit = std::size_t{64} << 20;

  explicit MappedFile(const std::string& path);
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // The whole text.
  std::string_view Text() const;
  // The size the file had when opened.
  std::size_t OpenedSize() const { return openedSize_; }
  // Hands back the whole pages of the text that lie before `position` (a pointer into Text()).
  void ReleaseBefore(const char* position) const;

 private:
  // Reads the file's `expected` bytes and any it has grown by since.
  void ReadWhole(const std::string& path, int fd, std::size_t expected);
  void Map(const std::string& path, int fd);

  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t openedSize_ = 0;
  // The memory holding the text of a file read rather than mapped, and its size.
  char* read_ = nullptr;
  std::size_t readCapacity_ = 0;
};

// Replaces the file at `path` with `contents`, whole or not at all (support::ReplaceFile); a
// failure is an Error naming the file.
void ReplaceFile(const std::string& path, std::string_view contents);

}  // namespace duvra::dxf
