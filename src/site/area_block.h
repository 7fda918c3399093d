#pragma once
// The Areablock: the block that carries the areas and densities of one catchment sub-area.
// Its definition is made on demand, the first time a command inserts one into a drawing that
// lacks it.

#include <string>
#include <string_view>

#include "cad/block.h"
#include "cad/document.h"
#include "cad/entity.h"

namespace duvra::site {

inline constexpr std::string_view kAreaBlockLayer = "AREA-BLOCK";
inline constexpr int kAreaBlockLayerColour = 4;

// Makes "AREA-BLOCK" the active layer and adds the definition "Areablock": a circle and the
// attribute definitions Zone, Area1, Area2, Den1S, Den2S, Den1, Den2, all by block.
void DefineAreaBlock(cad::Document& document);

// Inserts "AREABLOCK" at the point (scale 1, rotation 0). When the drawing has no definition
// it is made and the insertion repeated once; a second failure passes to the caller.
cad::Insert& InsertAreaBlock(cad::Document& document, const cad::Point3& at);

// The values of one block, each 0 when its tag is missing or its text holds no leading number.
struct AreaBlockValues {
  double area1 = 0.0, area2 = 0.0, density1Sub = 0.0, density2Sub = 0.0;
};
AreaBlockValues ReadAreaBlock(const cad::Insert& block);

// Writes the text into the attribute of that tag (tags compared trimmed, in capitals); false
// when the block has no such attribute.
bool SetAreaBlockValue(cad::Insert& block, std::string_view tag, std::string_view text);

// Attribute numbers: plain decimal text.
std::string AreaBlockNumber(double value);

}  // namespace duvra::site
