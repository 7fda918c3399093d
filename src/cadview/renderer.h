#pragma once
// Paints one space of a drawing: only what the view shows (a spatial query of the visible box),
// every entity in its colour, blocks with their attributes, paper-space viewports showing model
// space through their own view and twist.

#include "cad/document.h"
#include "cad/opaque_shapes.h"
#include "cadview/view_mapping.h"

#include <QColor>
#include <QFont>
#include <QLineF>
#include <QPainter>

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace duvra::cadview {

struct RenderStats {
  std::size_t entitiesQueried = 0;
  std::size_t entitiesDrawn = 0;
};

class Renderer {
 public:
  Renderer();

  // Paints the background and the space into mapping.device().
  RenderStats paint(QPainter& painter, cad::Document& document, const cad::Block& space,
                    const ViewMapping& mapping);

 private:
  // What an entity inside an insert inherits: colour 0 (ByBlock) and layer "0" resolve to it.
  struct Inherited {
    QColor color;
    const cad::Layer* layer = nullptr;
    int depth = 0;
  };

  void paintEntities(QPainter& painter, const std::vector<cad::Entity*>& entities,
                     const QTransform& toDevice, const Inherited* inherited);
  void paintEntity(QPainter& painter, const cad::Entity& entity, const QTransform& toDevice,
                   const Inherited* inherited);
  void paintViewport(QPainter& painter, const cad::Viewport& viewport, const QTransform& toDevice,
                     const QColor& color);
  void paintText(QPainter& painter, const cad::TextEntity& text, std::string_view content,
                 const QTransform& toDevice, const QColor& color);
  // Entities kept as read: ELLIPSE, SPLINE and HATCH outlines, MTEXT. False when nothing of the
  // kind is shown.
  bool paintOpaque(QPainter& painter, const cad::OpaqueEntity& entity, const QTransform& toDevice,
                   const QColor& color);
  void paintMText(QPainter& painter, const cad::MTextShape& text, const QTransform& toDevice,
                  const QColor& color);
  void paintInsert(QPainter& painter, const cad::Insert& insert, const QTransform& toDevice,
                   const QColor& color, const cad::Layer& layer, const Inherited* inherited);
  void flushLines(QPainter& painter);

  bool layerShown(const cad::Entity& entity, const Inherited* inherited) const;
  QColor colorOf(const cad::Entity& entity, const Inherited* inherited) const;

  cad::Document* document_ = nullptr;
  const cad::Block* modelSpace_ = nullptr;
  QRectF device_;
  RenderStats stats_;
  // Lines are drawn in one call per colour; the buffers keep their capacity between frames.
  std::unordered_map<QRgb, std::vector<QLineF>> lineBatches_;
  QFont font_;
  double capHeight_ = 1.0;
};

// "%%c" as the diameter sign, "%%d" degree, "%%p" plus-minus, "%%%" a percent sign.
QString displayText(std::string_view text);

}  // namespace duvra::cadview
