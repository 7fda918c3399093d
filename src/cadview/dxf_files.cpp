#include "cad/dxf/dxf_file.h"
#include "cadview/drawing_files.h"

namespace duvra::cadview {

DrawingFiles dxfDrawingFiles()
{
    DrawingFiles files;
    files.load = [](const std::string& fullPath) {
        dxf::ReadResult read = dxf::LoadDxf(fullPath);
        return LoadedDrawing{std::move(read.document), std::move(read.warnings)};
    };
    files.save = [](cad::Document& document, const std::string& fullPath) { dxf::SaveDxf(document, fullPath); };
    return files;
}

}  // namespace duvra::cadview
