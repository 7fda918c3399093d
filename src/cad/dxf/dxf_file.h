#pragma once
// Reading and writing a drawing as an ASCII DXF file.
//
// Files are written as R2000 (AC1015) in Windows-1252 with CRLF line ends; files from R12 (AC1009)
// to AC1032 are read. Saving is atomic (a temporary file beside the target, then a rename), and a
// file that fails to read never replaces the drawing the caller holds: the reader builds a new
// document and hands it over only when the whole file was read.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cad/document.h"
#include "support/disk_file.h"
#include "cad/dxf/error.h"

namespace duvra::dxf {

// The whole file text. Gives handles to the file records that have none yet and registers the
// application of saved regions, so the document changes only in such bookkeeping.
std::string WriteDxf(cad::Document& document);

// How far a save is: called with the share of the drawing written (0 to 1) at its start, every
// few thousand entities and once more when all is written, before the file replaces the old one.
// Answering false stops the save.
using SaveProgress = std::function<bool(double share)>;

// A save that its progress callback stopped: the old file is as it was and no temporary file is
// left.
class SaveStopped : public Error {
 public:
  using Error::Error;
};

// Writes the file atomically, then sets the document's full name and marks it saved. Error names
// the file; on any failure the old file is untouched. SaveStopped when `progress` said to stop.
void SaveDxf(cad::Document& document, const std::string& path,
             const support::ReadOnlyQuestion& askReadOnly = {}, const SaveProgress& progress = {});

struct ReadResult {
  std::unique_ptr<cad::Document> document;
  // What the file held that the drawing does not keep (one line per kind of record).
  std::vector<std::string> warnings;
  // One line naming what was mended while reading (a pointer holding a name, a scale of 0, text
  // after the end of the file); empty when nothing was.
  std::string repairs;
};

// Reads DXF text into a new document named `documentName`. Error names the line and what was
// expected there.
ReadResult ReadDxf(std::string_view text, const std::string& documentName = "Drawing1.dxf");

// How far a read is: called with the share of the file's bytes read (0 to 1) at its start, every
// few megabytes and once more when all is read, before the drawing is handed over. The share
// never goes back (a file read a second time keeps the share reached). Answering false stops the
// read.
using ReadProgress = std::function<bool(double share)>;

// A read that its progress callback stopped: no drawing is handed over.
class ReadStopped : public Error {
 public:
  using Error::Error;
};

// Reads a file; the document's full name is set to `path`. Error names the file and the line;
// ReadStopped when `progress` or `fileProgress` said to stop. `fileProgress`, when given, is told
// before the read proper the share of the file's bytes taken into memory, every 4 MB of a file
// larger than that.
ReadResult LoadDxf(const std::string& path, const ReadProgress& progress = {},
                   const ReadProgress& fileProgress = {});

}  // namespace duvra::dxf
