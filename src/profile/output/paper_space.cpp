#include "profile/output/paper_space.h"

#include <cstdint>
#include <numbers>
#include <string>
#include <string_view>

#include "cad/block.h"
#include "cad/entity.h"
#include "cad/error.h"
#include "cad/view.h"
#include "support/fixed_text.h"
#include "support/numbers.h"

namespace duvra::profile::output {
namespace {

constexpr double kDegreesToRadians = std::numbers::pi / 180.0;
// Texts of the sheet turn by this constant, as the drawing of the plan does.
constexpr double kTextDegreesToRadians = 3.14159 / 180.0;
constexpr const char* kSheetIndexLayer = "sheet-index";

// Runs one drawing step and hands a failure of the drawing to the pass with its code.
template <typename Step>
void Drawing(Step step) {
  try {
    step();
  } catch (const cad::Error& failure) {
    std::int64_t code = static_cast<std::uint32_t>(failure.Code());
    switch (failure.Kind()) {
      case cad::ErrorKind::BlockNotDefined: code = render::kMissingBlockError; break;
      case cad::ErrorKind::TypeMismatch: code = render::kTypeMismatchError; break;
      case cad::ErrorKind::ObjectNotSet: code = render::kObjectNotSetError; break;
      default: break;
    }
    throw render::PlotFailure(code, failure.Description());
  }
}

// Tags match without regard to case or to blanks around them: both compare as this key.
std::string TagKey(std::string_view tag) { return support::UpperText(support::TrimText(tag)); }

}  // namespace

std::string ColourLayerName(int colour) {
  return support::NumberText(static_cast<long long>(colour));
}

PaperSpaceTarget::PaperSpaceTarget(cad::Document& document, std::array<double, 3> insertionPoint,
                                   bool explodeAttributes)
    : document_(document), insertionPoint_(insertionPoint), explodeAttributes_(explodeAttributes) {}

cad::Point3 PaperSpaceTarget::At(render::SheetPoint p) const {
  return {p.x + insertionPoint_[0], p.y + insertionPoint_[1], 0.0};
}

void PaperSpaceTarget::Line(const render::LinePrimitive& line) {
  Drawing([&] {
    cad::Line& entity = document_.PaperSpace().AddLine(At(line.from), At(line.to));
    ++paperEntities_;
    entity.SetLayer(ColourLayerName(line.colour));
    entity.SetColor(cad::kColorByLayer);
  });
}

void PaperSpaceTarget::Text(const render::TextPrimitive& text) {
  Drawing([&] {
    cad::Text& entity = document_.PaperSpace().AddText(text.text, At(text.at), text.height);
    ++paperEntities_;
    entity.SetRotation(text.rotation * kTextDegreesToRadians);
    if (!text.layer.empty()) {
      // A text of its own layer keeps its own colour (the key plan's labels).
      entity.SetLayer(text.layer);
      entity.SetColor(text.colour);
    } else if (text.colour != cad::kColorByLayer) {
      entity.SetLayer(ColourLayerName(text.colour));
      entity.SetColor(cad::kColorByLayer);
    }
    if (!text.style.empty()) entity.SetStyleName(text.style);
  });
}

void PaperSpaceTarget::Solid(const render::SolidPrimitive& solid) {
  Drawing([&] {
    const auto& c = solid.corners;
    cad::Solid& entity = document_.PaperSpace().AddSolid(At(c[0]), At(c[1]), At(c[2]), At(c[3]));
    ++paperEntities_;
    entity.SetLayer(ColourLayerName(solid.colour));
    entity.SetColor(cad::kColorByLayer);
  });
}

void PaperSpaceTarget::Block(const render::BlockPrimitive& block) {
  Drawing([&] {
    cad::Insert& insert =
        document_.PaperSpace().InsertBlock(At(block.at), block.name, block.scaleX, block.scaleY,
                                           1.0, block.rotation * kDegreesToRadians);
    ++paperEntities_;
    if (block.colour != cad::kColorByLayer) insert.SetColor(block.colour);
    if (!block.layer.empty()) insert.SetLayer(block.layer);
    const InsertAttributes attributes(insert);
    for (const auto& [tag, value] : block.attributes) FillAttribute(attributes, tag, value);
  });
}

PaperSpaceTarget::InsertAttributes::InsertAttributes(cad::Insert& insert)
    : attributes(insert.GetAttributes()) {
  tagKeys.reserve(attributes.size());
  for (const cad::Attribute* attribute : attributes)
    tagKeys.push_back(TagKey(attribute->TagString()));
}

void PaperSpaceTarget::FillAttribute(const InsertAttributes& insert, const std::string& tag,
                                     const std::string& value) {
  // Every attribute of the tag takes the value.
  const std::string key = TagKey(tag);
  for (std::size_t k = 0; k < insert.attributes.size(); ++k) {
    if (insert.tagKeys[k] != key) continue;
    cad::Attribute* attribute = insert.attributes[k];
    if (!explodeAttributes_) {
      attribute->SetTextString(value);
      continue;
    }
    // The value as a plain text in the attribute's place and look; the attribute keeps its own.
    cad::Text& text =
        document_.PaperSpace().AddText(value, attribute->InsertionPoint(), attribute->Height());
    ++paperEntities_;
    text.SetRotation(attribute->Rotation());
    text.SetLayer(attribute->Layer());
    text.SetColor(attribute->Color());
    if (!attribute->StyleName().empty()) text.SetStyleName(attribute->StyleName());
    text.SetAlignment(attribute->Alignment());
    if (attribute->Alignment() > cad::TextAlignment::kLeft) {
      text.SetTextAlignmentPoint(attribute->TextAlignmentPoint());
    }
  }
}

void PaperSpaceTarget::PlanReference(const render::PlanReferencePrimitive& reference) {
  Drawing([&] {
    cad::Block& model = document_.ModelSpace();
    const cad::Point3 textPoint{reference.textPoint.x, reference.textPoint.y, 0.0};
    cad::Text& text = model.AddText(reference.text, textPoint, reference.height);
    ++modelEntities_;
    text.SetLayer(kSheetIndexLayer);
    text.SetRotation(reference.rotationDegrees * kTextDegreesToRadians);
    cad::Line& leader =
        model.AddLine({reference.lineStart.x, reference.lineStart.y, 0.0}, textPoint);
    ++modelEntities_;
    leader.SetLayer(kSheetIndexLayer);
  });
}

void PaperSpaceTarget::Viewport(const render::ViewportPrimitive& viewport) {
  Drawing([&] {
    cad::Viewport& window =
        document_.PaperSpace().AddPViewport(At(viewport.centre), viewport.width, viewport.height);
    ++paperEntities_;
    if (!viewport.layer.empty()) window.SetLayer(viewport.layer);
    window.SetDisplay(true);
    // The view turns by the twist and then shows the whole plan window, as large as it fits.
    cad::ViewState view;
    view.width = viewport.width;
    view.height = viewport.height;
    view.twist = viewport.twistDegrees * kDegreesToRadians;
    view = cad::FitWindow(view, {viewport.viewLow.x, viewport.viewLow.y, 0.0},
                          {viewport.viewHigh.x, viewport.viewHigh.y, 0.0});
    window.SetTwistAngle(view.twist);
    window.SetViewCenter(view.center);
    window.SetViewHeight(view.height);
  });
}

}  // namespace duvra::profile::output
