#pragma once
// Reading and writing drawing files, handed to the drawing window by the program so that the
// window does not depend on a file format. Both throw std::exception with a message for the
// user on failure; save must not leave a half-written file in place of the old one.

#include "cad/document.h"
#include "support/disk_file.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace duvra::cadview {

struct LoadedDrawing {
  std::unique_ptr<cad::Document> document;
  // What the file held that the drawing does not keep; shown to the user once.
  std::vector<std::string> warnings;
  // One line naming what was mended while reading; written to the program's log.
  std::string repairs;
  // The progress callback stopped the read: no document.
  bool stopped = false;
};

// How far a save is, the share written from 0 to 1, told while it runs; false stops it.
using SaveProgress = std::function<bool(double share)>;
// How far a load is, the share of the file read from 0 to 1, told while it runs; false stops it.
using LoadProgress = std::function<bool(double share)>;

struct DrawingFiles {
  std::function<LoadedDrawing(const std::string& fullPath, const LoadProgress& progress)> load;
  // A read-only file is replaced only when `askReadOnly` says so. False when `progress` stopped
  // the save: the old file is then as it was.
  std::function<bool(cad::Document& document, const std::string& fullPath,
                     const support::ReadOnlyQuestion& askReadOnly, const SaveProgress& progress)>
      save;
  bool available() const { return load && save; }
};

// DXF files (available when the program is built with the DXF library).
DrawingFiles DxfDrawingFiles();

}  // namespace duvra::cadview
