#pragma once
// A small drawing that holds one of everything the DXF files must keep.

#include <memory>

#include "cad/document.h"

namespace duvra::dxf::testing {

std::unique_ptr<cad::Document> MakeSampleDrawing();

// The "MAA" and "SEWER" records that every sewer line carries.
void AddSewerRecords(cad::Line& line, int number);

}  // namespace duvra::dxf::testing
