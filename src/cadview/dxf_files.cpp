#include "cad/dxf/dxf_file.h"
#include "cadview/drawing_files.h"

#include <stdexcept>

namespace duvra::cadview {

DrawingFiles DxfDrawingFiles() {
  DrawingFiles files;
  files.load = [](const std::string& fullPath, const LoadProgress& progress) {
    // The bytes taking a third of the read from the disk (fresh memory and all), the drawing
    // made of them the rest: the bar moves throughout, and Esc is heard throughout.
    constexpr double kBytesShare = 0.3;
    const dxf::ReadProgress fromBytes = [&progress](double share) {
      return progress(kBytesShare * share);
    };
    const dxf::ReadProgress drawing = [&progress](double share) {
      return progress(kBytesShare + (1.0 - kBytesShare) * share);
    };
    try {
      dxf::ReadResult read =
          progress ? dxf::LoadDxf(fullPath, drawing, fromBytes) : dxf::LoadDxf(fullPath, progress);
      return LoadedDrawing{std::move(read.document), std::move(read.warnings),
                           std::move(read.repairs)};
    } catch (const dxf::ReadStopped&) {
      LoadedDrawing stopped;
      stopped.stopped = true;
      return stopped;
    } catch (const dxf::Error& error) {
      // The window names the file itself; the reader's message begins with it too.
      const std::string message = error.what();
      const std::string prefix = fullPath + ": ";
      if (message.starts_with(prefix)) throw std::runtime_error(message.substr(prefix.size()));
      throw;
    }
  };
  files.save = [](cad::Document& document, const std::string& fullPath,
                  const support::ReadOnlyQuestion& askReadOnly, const SaveProgress& progress) {
    try {
      dxf::SaveDxf(document, fullPath, askReadOnly, progress);
    } catch (const dxf::SaveStopped&) {
      return false;
    }
    return true;
  };
  return files;
}

}  // namespace duvra::cadview
