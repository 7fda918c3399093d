#pragma once
// The drawing's paper space as a medium of the sheet pass (Line-Text and Block-Attrib output):
// every primitive becomes an entity of paper space, its sheet point moved by the insertion
// point. A primitive's colour names its layer ("7" for colour 7) and the entity takes its
// colour from that layer. Blocks are inserted by name and their attributes filled by tag, or,
// with "Explode Attrib", their values written as plain texts that look like the attributes.
// The key plan's windows become viewports that show their stretch of model space turned by
// their twist; the sheet references go to model space.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cad/document.h"
#include "profile/render/plot_target.h"

namespace duvra::profile::output {

class PaperSpaceTarget final : public render::PlotTarget {
 public:
  // `insertionPoint`: the paper-space point of the sheet's origin (its z is not used).
  PaperSpaceTarget(cad::Document& document, std::array<double, 3> insertionPoint,
                   bool explodeAttributes);

  void Line(const render::LinePrimitive& line) override;
  void Text(const render::TextPrimitive& text) override;
  void Solid(const render::SolidPrimitive& solid) override;
  void Block(const render::BlockPrimitive& block) override;
  void PlanReference(const render::PlanReferencePrimitive& reference) override;
  void Viewport(const render::ViewportPrimitive& viewport) override;

  // Entities added to paper space (attribute texts included) and to model space.
  std::size_t PaperEntities() const { return paperEntities_; }
  std::size_t ModelEntities() const { return modelEntities_; }

 private:
  cad::Point3 At(render::SheetPoint p) const;
  // ColourLayerName, kept for the colour last asked: primitives come in runs of one colour.
  const std::string& ColourLayer(int colour);
  // The drawing's layer of that name, null when there is none. The layers found are kept: a sheet
  // draws on a few layers only, and no layer is removed while it is drawn.
  cad::Layer* FindLayer(std::string_view name);
  // An insert's attributes with their tags as compared, read once per insert.
  struct InsertAttributes {
    explicit InsertAttributes(cad::Insert& insert);
    std::vector<cad::Attribute*> attributes;
    std::vector<std::string> tagKeys;
  };
  void FillAttribute(const InsertAttributes& insert, const std::string& tag,
                     const std::string& value);

  cad::Document& document_;
  std::array<double, 3> insertionPoint_;
  bool explodeAttributes_;
  std::size_t paperEntities_ = 0;
  std::size_t modelEntities_ = 0;
  int layerColour_ = 0;
  std::string layerOfColour_;  // empty until a colour is asked
  static constexpr std::size_t kKnownLayers = 16;
  std::vector<std::pair<std::string, cad::Layer*>> knownLayers_;
};

// The text of a colour's layer: the colour number in decimal ("7", "-1").
std::string ColourLayerName(int colour);

}  // namespace duvra::profile::output
