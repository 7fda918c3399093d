#include "profile/output/paper_space.h"

#include <cstdint>
#include <numbers>
#include <string>
#include <string_view>

#include "cad/block.h"
#include "cad/entity.h"
#include "cad/error.h"
#include "cad/making_on_layer.h"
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
// A tag that is its own key: ASCII without lower-case letters and without blanks at its ends, as
// block tags are written. Its key needs no text of its own.
bool IsOwnTagKey(std::string_view tag) {
  if (!tag.empty() && (tag.front() == ' ' || tag.back() == ' ')) return false;
  for (const char c : tag) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 0 || byte >= 0x80 || (c >= 'a' && c <= 'z')) return false;
  }
  return true;
}

// Makes an entity with `make` on the layer named `layer` (`named`, null when the drawing has no
// such layer). When the layer exists the entity is made on it (the drawing's active layer for that
// moment), rather than made on the active layer and moved, which would file it in the drawing's
// layer index twice; otherwise it is made and then given the name, which adds the layer.
template <typename Make>
auto& MadeOnLayer(cad::Document& document, cad::Layer* named, std::string_view layer, Make make) {
  if (named == nullptr) {
    auto& entity = make();
    entity.SetLayer(layer);
    return entity;
  }
  const cad::MakingOnLayer onLayer(document, *named);
  return make();
}

// The setters of a new entity's look, left out where the entity has that look already: each set
// is a change of the drawing that is noted for undo and may file the entity in the index again.
void SetColour(cad::Entity& entity, int colour) {
  if (entity.Color() != colour) entity.SetColor(colour);
}
void SetRotation(cad::TextEntity& text, double radians) {
  if (text.Rotation() != radians) text.SetRotation(radians);
}
void SetStyle(cad::TextEntity& text, const std::string& style) {
  if (text.StyleName() != style) text.SetStyleName(style);
}

}  // namespace

std::string ColourLayerName(int colour) {
  return support::NumberText(static_cast<long long>(colour));
}

PaperSpaceTarget::PaperSpaceTarget(cad::Document& document, std::array<double, 3> insertionPoint,
                                   bool explodeAttributes)
    : document_(document), insertionPoint_(insertionPoint), explodeAttributes_(explodeAttributes) {}

const std::string& PaperSpaceTarget::ColourLayer(int colour) {
  if (colour != layerColour_ || layerOfColour_.empty()) {
    layerColour_ = colour;
    layerOfColour_ = ColourLayerName(colour);
  }
  return layerOfColour_;
}

cad::Layer* PaperSpaceTarget::FindLayer(std::string_view name) {
  for (const auto& [known, layer] : knownLayers_) {
    if (known == name) return layer;
  }
  cad::Layer* found = document_.Layers().Find(name);
  if (found != nullptr && knownLayers_.size() < kKnownLayers)
    knownLayers_.emplace_back(name, found);
  return found;
}

cad::Point3 PaperSpaceTarget::At(render::SheetPoint p) const {
  return {p.x + insertionPoint_[0], p.y + insertionPoint_[1], 0.0};
}

void PaperSpaceTarget::Line(const render::LinePrimitive& line) {
  Drawing([&] {
    const std::string& layer = ColourLayer(line.colour);
    cad::Line& entity = MadeOnLayer(document_, FindLayer(layer), layer, [&]() -> cad::Line& {
      return document_.PaperSpace().AddLine(At(line.from), At(line.to));
    });
    ++paperEntities_;
    SetColour(entity, cad::kColorByLayer);
  });
}

void PaperSpaceTarget::Text(const render::TextPrimitive& text) {
  Drawing([&] {
    const auto make = [&]() -> cad::Text& {
      return document_.PaperSpace().AddText(text.text, At(text.at), text.height);
    };
    // A text of its own layer keeps its own colour (the key plan's labels); the others take the
    // colour of their colour's layer.
    const bool ownLayer = !text.layer.empty();
    const bool colourLayer = !ownLayer && text.colour != cad::kColorByLayer;
    const auto onLayer = [&](const std::string& layer) -> cad::Text& {
      return MadeOnLayer(document_, FindLayer(layer), layer, make);
    };
    cad::Text& entity = ownLayer      ? onLayer(text.layer)
                        : colourLayer ? onLayer(ColourLayer(text.colour))
                                      : make();
    ++paperEntities_;
    SetRotation(entity, text.rotation * kTextDegreesToRadians);
    if (ownLayer) SetColour(entity, text.colour);
    if (colourLayer) SetColour(entity, cad::kColorByLayer);
    if (!text.style.empty()) SetStyle(entity, text.style);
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
  for (const cad::Attribute* attribute : attributes) {
    const std::string& tag = attribute->TagString();
    tagKeys.push_back(IsOwnTagKey(tag) ? tag : TagKey(tag));
  }
}

void PaperSpaceTarget::FillAttribute(const InsertAttributes& insert, const std::string& tag,
                                     const std::string& value) {
  // Every attribute of the tag takes the value.
  std::string madeKey;
  const std::string_view key =
      IsOwnTagKey(tag) ? std::string_view(tag) : std::string_view(madeKey = TagKey(tag));
  for (std::size_t k = 0; k < insert.attributes.size(); ++k) {
    if (insert.tagKeys[k] != key) continue;
    cad::Attribute* attribute = insert.attributes[k];
    if (!explodeAttributes_) {
      attribute->SetTextString(value);
      continue;
    }
    // The value as a plain text in the attribute's place and look; the attribute keeps its own.
    const std::string& layer = attribute->Layer();
    cad::Text& text = MadeOnLayer(document_, FindLayer(layer), layer, [&]() -> cad::Text& {
      return document_.PaperSpace().AddText(value, attribute->InsertionPoint(),
                                            attribute->Height());
    });
    ++paperEntities_;
    SetRotation(text, attribute->Rotation());
    SetColour(text, attribute->Color());
    if (!attribute->StyleName().empty()) SetStyle(text, attribute->StyleName());
    if (text.Alignment() != attribute->Alignment()) text.SetAlignment(attribute->Alignment());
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
