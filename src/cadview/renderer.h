#pragma once
// Paints one space of a drawing: only what the view shows (a spatial query of the visible box),
// every entity in its colour, blocks with their attributes, paper-space viewports showing model
// space through their own view and twist.

#include "cad/document.h"
#include "cad/opaque_shapes.h"
#include "cadview/view_mapping.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLineF>
#include <QPainter>
#include <QSizeF>

#include <compare>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace duvra::cadview {

struct RenderStats {
  std::size_t entitiesQueried = 0;
  std::size_t entitiesDrawn = 0;
};

class Renderer {
 public:
  // How an insert or a viewport whose whole box is under a pixel on screen is drawn: in full, or
  // as the one pixel it covers (its content is not walked), which keeps a view of thousands of
  // sheets fast and looks the same.
  enum class TinyDetail { kFull, kPixel };
  explicit Renderer(TinyDetail tinyDetail = TinyDetail::kPixel);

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

  // Whether the visible box holds every entity of the space that is drawn (those of frozen
  // layers are not). Entities whose extents are empty draw nothing.
  static bool showsWholeSpace(cad::Document& document, const cad::Block& space,
                              const cad::Box2& visible);
  void paintEntities(QPainter& painter, const std::vector<cad::Entity*>& entities,
                     const QTransform& toDevice, const Inherited* inherited);
  void paintEntity(QPainter& painter, const cad::Entity& entity, const QTransform& toDevice,
                   const Inherited* inherited);
  void paintViewport(QPainter& painter, const cad::Viewport& viewport, const QTransform& toDevice,
                     const QColor& color);
  // A text, attribute or attribute definition too small to read is not drawn (paintText's rule,
  // answered without its colour or content).
  static bool tooSmallToRead(const cad::Entity& entity, const QTransform& toDevice);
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
  // A block of more entities than pixels on screen (a key plan of the whole network on a sheet),
  // unturned: drawn as a picture of it made once for each scale, layer and colour, in which most
  // of its entities are under a pixel. False when the insert is not such a block.
  bool paintDenseBlock(QPainter& painter, const cad::Block& definition, const cad::Box2& content,
                       const QTransform& blockToDevice, const Inherited& inner);
  void flushLines(QPainter& painter);
  // The batch of lines drawn in `color`.
  std::vector<QLineF>& batchOf(const QColor& color);
  // A pixel's width and height in drawing units under `toDevice`, or less when the view is turned.
  static QSizeF pixelSize(const QTransform& toDevice);
  // Whether the entity, in a space, draws anything when its whole box is under a pixel.
  bool showsUnderAPixel(const cad::Entity& entity);
  // True when a box of `box` in the coordinates of `toDevice` is drawn as a pixel: then the pixel
  // at its centre is put in `color` when `drawn`.
  bool drawnAsPixel(const cad::Box2& box, const QTransform& toDevice, const QColor& color,
                    bool drawn);
  // Whether the block, inserted on `layer`, draws anything when its whole box is under a pixel:
  // an entity on a shown layer other than a text (a text that small is not drawn).
  bool drawsWhenTiny(const cad::Block& block, const cad::Layer& layer, int depth);

  bool layerShown(const cad::Entity& entity, const Inherited* inherited) const;
  QColor colorOf(const cad::Entity& entity, const Inherited* inherited) const;

  cad::Document* document_ = nullptr;
  const cad::Block* modelSpace_ = nullptr;
  QRectF device_;
  RenderStats stats_;
  // Lines are drawn in one call per colour; the buffers keep their capacity between frames.
  std::unordered_map<QRgb, std::vector<QLineF>> lineBatches_;
  std::vector<QLineF>* lastBatch_ = nullptr;  // the batch batchOf gave last, of lastBatchRgba_
  QRgb lastBatchRgba_ = 0;
  QFont font_;
  double capHeight_ = 1.0;
  TinyDetail tinyDetail_;
  struct DensePictureKey {
    const cad::Block* block;
    const cad::Layer* layer;
    QRgb color;
    double scaleX, scaleY;
    auto operator<=>(const DensePictureKey&) const = default;
  };
  struct DensePicture {
    QImage image;
    QPointF origin;  // the block's origin in the picture
  };
  std::map<DensePictureKey, DensePicture> densePictures_;
  const cad::Document* pictureDocument_ = nullptr;
  std::uint64_t pictureRevision_ = 0;
  // drawsWhenTiny of each block and insert layer met in this paint.
  std::map<std::pair<const cad::Block*, const cad::Layer*>, bool> drawsWhenTiny_;
};

// "%%c" as the diameter sign, "%%d" degree, "%%p" plus-minus, "%%%" a percent sign.
QString DisplayText(std::string_view text);

}  // namespace duvra::cadview
