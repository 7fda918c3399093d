#pragma once
// A small drawing that holds one of everything the DXF files must keep.

#include <filesystem>
#include <memory>
#include <string>

#include "cad/document.h"

namespace duvra::dxf::testing {

std::unique_ptr<cad::Document> MakeSampleDrawing();

// The "MAA" and "SEWER" records that every sewer line carries.
void AddSewerRecords(cad::Line& line, int number);

// `text` behind a comment of a megabyte: read, a text that large is split into pairs on a
// thread of its own while the drawing is made. Its lines come kCommentLines further down.
inline constexpr std::size_t kCommentLines = 2;
std::string BehindALongComment(const std::string& text);

// A path in the temporary folder that no other test process uses.
std::filesystem::path UniqueTempPath(const std::string& name);

// While it lives, files this process writes cannot grow beyond `bytes` (writes fail with EFBIG
// instead of raising SIGXFSZ): a way to make a save fail even for root.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(unsigned long bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  unsigned long oldSoft_ = 0;
  void (*oldHandler_)(int) = nullptr;
};

}  // namespace duvra::dxf::testing
