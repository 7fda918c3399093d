/*
 * Makes, fills and reads the block that carries a sub-area's areas and densities. InsertAreaBlock
 * tries the insertion first and turns to DefineAreaBlock only when the drawing has no definition;
 * SetAreaBlockValue and ReadAreaBlock then work on the attributes of an inserted block, found by
 * tag. The values live there as text, which ReadAreaBlock turns back into numbers with
 * support::Val.
 */
#include "site/area_block.h"

#include <array>

#include "acad/block_attributes.h"
#include "cad/error.h"
#include "site/catchment_zones.h"
#include "support/fixed_text.h"
#include "support/numbers.h"

namespace duvra::site {

void DefineAreaBlock(cad::Document& document) {
  // A definition of any spelling is used as it stands.
  if (document.Blocks().Contains(region::kAreaBlock)) return;
  // Reached only when the definition is new, so a later call changes neither the layer's colour
  // nor the active layer.
  cad::Layer& layer = document.Layers().Add(kAreaBlockLayer);
  layer.SetColor(kAreaBlockLayerColour);
  document.SetActiveLayer(layer);
  cad::Block& block = document.Blocks().Add({0.1, 0.0, 0.0}, region::kAreaBlock);
  block.AddCircle({0.1, 0.0, 0.0}, 0.3).SetColor(cad::kColorByBlock);
  struct Definition {
    std::string_view tag, prompt;
    double y;
  };
  constexpr std::array kDefinitions = {
      Definition{"Zone", "Zone#", 0.3},      Definition{"Area1", "Area1", 0.2},
      Definition{"Area2", "Area2", 0.1},     Definition{"Den1S", "Den1-sub", 0.0},
      Definition{"Den2S", "Den2-sub", -0.1}, Definition{"Den1", "Den1", -0.2},
      Definition{"Den2", "Den2", -0.3}};
  for (const Definition& d : kDefinitions)
    block.AddAttribute(0.1, cad::AttributeMode::kNormal, d.prompt, {0.0, d.y, 0.0}, d.tag, "")
        .SetColor(cad::kColorByBlock);
}

cad::Insert& InsertAreaBlock(cad::Document& document, const cad::Point3& at) {
  cad::Block& model = document.ModelSpace();
  try {
    return model.InsertBlock(at, "AREABLOCK", 1.0, 1.0, 1.0, 0.0);
  } catch (const cad::Error& failure) {
    // Only a missing definition is answered here; any other error passes on as it came.
    if (failure.Kind() != cad::ErrorKind::BlockNotDefined) throw;
  }
  DefineAreaBlock(document);
  return model.InsertBlock(at, "AREABLOCK", 1.0, 1.0, 1.0, 0.0);
}

AreaBlockValues ReadAreaBlock(const cad::Insert& block) {
  AreaBlockValues values;
  for (const cad::Attribute* attribute : block.GetAttributes()) {
    const std::string tag = acad::TagKey(attribute->TagString());
    const double value = support::Val(attribute->TextString());
    // Tags other than these four are passed over; of two attributes with one tag the later counts.
    if (tag == region::kTagArea1)
      values.area1 = value;
    else if (tag == region::kTagArea2)
      values.area2 = value;
    else if (tag == region::kTagDen1Sub)
      values.density1Sub = value;
    else if (tag == region::kTagDen2Sub)
      values.density2Sub = value;
  }
  return values;
}

bool SetAreaBlockValue(cad::Insert& block, std::string_view tag, std::string_view text) {
  const std::vector<cad::Attribute*> tagged = acad::AttributesTagged(block, tag);
  // Every attribute with the tag gets the text, not just the first.
  for (cad::Attribute* attribute : tagged) attribute->SetTextString(text);
  return !tagged.empty();
}

std::string AreaBlockNumber(double value) {
  return support::NumberText(value, support::NumberTextStyle{.leadingZero = true});
}

}  // namespace duvra::site
