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

// A path in the temporary folder that no other test process uses.
std::filesystem::path UniqueTempPath(const std::string& name);

}  // namespace duvra::dxf::testing
