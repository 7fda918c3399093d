#include "cadview/renderer.h"

#include "cad/block.h"
#include "cad/tables.h"
#include "cadview/aci_colors.h"

#include <QFontMetricsF>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace duvra::cadview {

namespace {

// Nesting beyond this is a self-referencing block; stop drawing it.
constexpr int kMaxInsertDepth = 16;
// An insert of a block this large (a sheet) is drawn as a pixel when it is under one; a smaller
// block (a symbol) costs little drawn in full, which keeps every view of it exactly as before.
constexpr std::size_t kPixelBlockEntities = 256;
// A dense block is drawn as a picture when it is at most this many pixels across, and this many
// such pictures are kept at most (one for each block, layer, colour and scale met).
constexpr double kMaxDensePicture = 1024.0;
constexpr std::size_t kMaxDensePictures = 64;
// Texts smaller than this many pixels are not legible; skipping them keeps overviews fast.
constexpr double kMinTextPixels = 1.5;
// A text far taller than any screen shows no readable glyph, only an edge of one.
constexpr double kMaxTextPixels = 20000.0;

struct PlanVertex {
  double x = 0.0;
  double y = 0.0;
  double startWidth = 0.0;
  double endWidth = 0.0;
  double bulge = 0.0;
};

double ScaleOf(const QTransform& t) {
  return std::sqrt(std::abs(t.m11() * t.m22() - t.m12() * t.m21()));
}

QPen CosmeticPen(const QColor& color) {
  QPen pen(color);
  pen.setWidth(0);
  pen.setCosmetic(true);
  return pen;
}

// Points of the arc from a to b with the given bulge (tan of a quarter of the included angle,
// positive counter-clockwise), a excluded, b included.
void AppendArc(QPolygonF& points, const QPointF& a, const QPointF& b, double bulge) {
  const double sweep = 4.0 * std::atan(bulge);
  const QPointF chord = b - a;
  const double chordLength = std::hypot(chord.x(), chord.y());
  if (chordLength == 0.0 || std::abs(bulge) < 1e-12) {
    points << b;
    return;
  }
  const QPointF leftNormal(-chord.y() / chordLength, chord.x() / chordLength);
  const QPointF center =
      (a + b) / 2.0 + leftNormal * (chordLength / 2.0 * (1.0 - bulge * bulge) / (2.0 * bulge));
  const double radius = std::hypot(a.x() - center.x(), a.y() - center.y());
  const double start = std::atan2(a.y() - center.y(), a.x() - center.x());
  const int steps =
      std::clamp(static_cast<int>(std::ceil(std::abs(sweep) / (std::numbers::pi / 24))), 2, 96);
  for (int i = 1; i < steps; ++i) {
    const double angle = start + sweep * i / steps;
    points << center + QPointF(std::cos(angle), std::sin(angle)) * radius;
  }
  points << b;
}

// Points of a circular arc, counter-clockwise from the start to the end angle.
QPolygonF ArcPoints(const cad::Point3& center, double radius, double start, double end) {
  double sweep = std::fmod(end - start, 2.0 * std::numbers::pi);
  if (sweep <= 0.0) sweep += 2.0 * std::numbers::pi;
  const int steps =
      std::clamp(static_cast<int>(std::ceil(sweep / (std::numbers::pi / 36))), 2, 144);
  QPolygonF points;
  for (int i = 0; i <= steps; ++i) {
    const double angle = start + sweep * i / steps;
    points << QPointF(center.x + radius * std::cos(angle), center.y + radius * std::sin(angle));
  }
  return points;
}

// A straight piece of a wide polyline: the quadrilateral of its two end widths.
QPolygonF WidePiece(const QPointF& a, const QPointF& b, double startWidth, double endWidth) {
  const QPointF d = b - a;
  const double length = std::hypot(d.x(), d.y());
  if (length == 0.0) return {};
  const QPointF n(-d.y() / length, d.x() / length);
  return QPolygonF({a + n * (startWidth / 2), b + n * (endWidth / 2), b - n * (endWidth / 2),
                    a - n * (startWidth / 2)});
}

void PaintPolyline(QPainter& painter, const std::vector<PlanVertex>& vertices, bool closed,
                   const QTransform& toDevice, const QColor& color) {
  if (vertices.empty()) return;
  painter.setTransform(toDevice);
  painter.setPen(CosmeticPen(color));
  const size_t count = vertices.size();
  const size_t segments = closed ? count : count - 1;
  const bool wide = std::any_of(vertices.begin(), vertices.end(), [](const PlanVertex& v) {
    return v.startWidth > 0.0 || v.endWidth > 0.0;
  });
  if (!wide) {
    QPolygonF points;
    points << QPointF(vertices[0].x, vertices[0].y);
    for (size_t i = 0; i < segments; ++i) {
      const PlanVertex& to = vertices[(i + 1) % count];
      AppendArc(points, points.back(), QPointF(to.x, to.y), vertices[i].bulge);
    }
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(points);
    return;
  }
  painter.setBrush(color);
  for (size_t i = 0; i < segments; ++i) {
    const PlanVertex& from = vertices[i];
    const PlanVertex& to = vertices[(i + 1) % count];
    QPolygonF arc;
    arc << QPointF(from.x, from.y);
    AppendArc(arc, arc.back(), QPointF(to.x, to.y), from.bulge);
    // Width changes evenly along the segment, also along an arc.
    for (qsizetype k = 0; k + 1 < arc.size(); ++k) {
      const double t0 = double(k) / double(arc.size() - 1);
      const double t1 = double(k + 1) / double(arc.size() - 1);
      const double w0 = from.startWidth + (from.endWidth - from.startWidth) * t0;
      const double w1 = from.startWidth + (from.endWidth - from.startWidth) * t1;
      painter.drawPolygon(WidePiece(arc[k], arc[k + 1], w0, w1));
    }
  }
  painter.setBrush(Qt::NoBrush);
}

}  // namespace

QString DisplayText(std::string_view text) {
  QString result;
  const QString source = QString::fromUtf8(text.data(), qsizetype(text.size()));
  result.reserve(source.size());
  for (qsizetype i = 0; i < source.size(); ++i) {
    if (source[i] == u'%' && i + 2 < source.size() && source[i + 1] == u'%') {
      const QChar code = source[i + 2].toLower();
      const QChar replacement = code == u'c'   ? QChar(0x00D8)
                                : code == u'd' ? QChar(0x00B0)
                                : code == u'p' ? QChar(0x00B1)
                                : code == u'%' ? QChar(u'%')
                                               : QChar();
      if (!replacement.isNull()) {
        result += replacement;
        i += 2;
        continue;
      }
    }
    result += source[i];
  }
  return result;
}

Renderer::Renderer(TinyDetail tinyDetail) : font_("DejaVu Sans"), tinyDetail_(tinyDetail) {
  // Glyphs are laid out at a fixed size and scaled by the painter to the text height.
  font_.setPixelSize(100);
  font_.setKerning(false);
  const QFontMetricsF metrics(font_);
  capHeight_ = metrics.capHeight() > 0 ? metrics.capHeight() : 72.0;
}

RenderStats Renderer::paint(QPainter& painter, cad::Document& document, const cad::Block& space,
                            const ViewMapping& mapping) {
  document_ = &document;
  modelSpace_ = &document.ModelSpace();
  device_ = mapping.device();
  stats_ = {};
  drawsWhenTiny_.clear();  // layers may have been turned on or off since the last paint
  // Pictures of dense blocks keep while the drawing stays as it was.
  if (&document != pictureDocument_ || document.Revision() != pictureRevision_) {
    densePictures_.clear();
    pictureDocument_ = &document;
    pictureRevision_ = document.Revision();
  }
  painter.save();
  painter.setTransform(QTransform());
  painter.fillRect(mapping.device(), BackgroundColor());
  painter.setClipRect(mapping.device());
  painter.setRenderHint(QPainter::Antialiasing, false);
  if (tinyDetail_ == TinyDetail::kPixel) {
    // Through the plan index, where a group of entities under a pixel is one step: a view of
    // thousands of sheets costs what its pixels show, not what the sheets hold.
    const std::vector<cad::Entity*> entities =
        document.QueryShown(space, mapping.visibleBox(), pixelSize(mapping.toDevice()).width(),
                            pixelSize(mapping.toDevice()).height(),
                            [this](const cad::Entity& entity) { return showsUnderAPixel(entity); });
    stats_.entitiesQueried = entities.size();
    paintEntities(painter, entities, mapping.toDevice(), nullptr);
  } else if (showsWholeSpace(document, space, mapping.visibleBox())) {
    // Every entity is in view: the space's own list is in database order already, which spares
    // the query and the sorting of what may be millions of entities.
    space.ForEach([&](const cad::Entity& entity) {
      ++stats_.entitiesQueried;
      paintEntity(painter, entity, mapping.toDevice(), nullptr);
    });
    flushLines(painter);
  } else {
    const std::vector<cad::Entity*> entities = document.QueryBox(space, mapping.visibleBox());
    stats_.entitiesQueried = entities.size();
    paintEntities(painter, entities, mapping.toDevice(), nullptr);
  }
  painter.restore();
  return stats_;
}

QSizeF Renderer::pixelSize(const QTransform& toDevice) {
  // A turned view: a box under the size given is under a pixel whichever way it is turned.
  if (toDevice.m12() != 0.0 || toDevice.m21() != 0.0) {
    const double side = 1.0 / (ScaleOf(toDevice) * std::numbers::sqrt2);
    return {side, side};
  }
  return {1.0 / std::abs(toDevice.m11()), 1.0 / std::abs(toDevice.m22())};
}

bool Renderer::showsUnderAPixel(const cad::Entity& entity) {
  if (!layerShown(entity, nullptr)) return false;
  switch (entity.Type()) {
    case cad::EntityType::Text:
    case cad::EntityType::Attribute:
    case cad::EntityType::AttributeDefinition: return false;  // too small to read
    case cad::EntityType::Insert:
      return drawsWhenTiny(static_cast<const cad::Insert&>(entity).BlockDefinition(),
                           entity.LayerObject(), 1);
    case cad::EntityType::Viewport:
      return static_cast<const cad::Viewport&>(entity).Id() != 1;  // the sheet's own shows none
    case cad::EntityType::Opaque:
      return !cad::MTextOf(static_cast<const cad::OpaqueEntity&>(entity)) &&
             !cad::OpaqueOutlines(static_cast<const cad::OpaqueEntity&>(entity)).empty();
    default: return true;
  }
}

bool Renderer::showsWholeSpace(cad::Document& document, const cad::Block& space,
                               const cad::Box2& visible) {
  // The extents leave out the entities of frozen layers, which are not drawn either, but then
  // they cost a walk of their own.
  for (const cad::Layer& layer : document.Layers())
    if (layer.Freeze()) return false;
  return visible.Contains(document.Extents(space));
}

void Renderer::paintEntities(QPainter& painter, const std::vector<cad::Entity*>& entities,
                             const QTransform& toDevice, const Inherited* inherited) {
  for (const cad::Entity* entity : entities) paintEntity(painter, *entity, toDevice, inherited);
  flushLines(painter);
}

bool Renderer::layerShown(const cad::Entity& entity, const Inherited* inherited) const {
  const cad::Layer& layer = entity.LayerObject();
  if (inherited && inherited->layer && layer.Name() == "0") return inherited->layer->IsShown();
  return layer.IsShown();
}

QColor Renderer::colorOf(const cad::Entity& entity, const Inherited* inherited) const {
  const int color = entity.Color();
  if (color == cad::kColorByBlock) return inherited ? inherited->color : AciColor(7);
  if (color != cad::kColorByLayer) return AciColor(color);
  const cad::Layer& layer = entity.LayerObject();
  if (inherited && inherited->layer && layer.Name() == "0")
    return AciColor(std::abs(inherited->layer->Color()));
  return AciColor(std::abs(layer.Color()));
}

void Renderer::paintEntity(QPainter& painter, const cad::Entity& entity, const QTransform& toDevice,
                           const Inherited* inherited) {
  if (!layerShown(entity, inherited)) return;
  ++stats_.entitiesDrawn;
  if (tooSmallToRead(entity, toDevice)) return;  // before its colour is worked out
  const QColor color = colorOf(entity, inherited);
  switch (entity.Type()) {
    case cad::EntityType::Line: {
      const auto& line = static_cast<const cad::Line&>(entity);
      const cad::Point3 a = line.StartPoint();
      const cad::Point3 b = line.EndPoint();
      batchOf(color).push_back(toDevice.map(QLineF(a.x, a.y, b.x, b.y)));
      break;
    }
    case cad::EntityType::Circle: {
      const auto& circle = static_cast<const cad::Circle&>(entity);
      const cad::Point3 c = circle.Center();
      painter.setTransform(toDevice);
      painter.setPen(CosmeticPen(color));
      painter.setBrush(Qt::NoBrush);
      painter.drawEllipse(QPointF(c.x, c.y), circle.Radius(), circle.Radius());
      break;
    }
    case cad::EntityType::Arc: {
      const auto& arc = static_cast<const cad::Arc&>(entity);
      painter.setTransform(toDevice);
      painter.setPen(CosmeticPen(color));
      painter.setBrush(Qt::NoBrush);
      painter.drawPolyline(ArcPoints(arc.Center(), arc.Radius(), arc.StartAngle(), arc.EndAngle()));
      break;
    }
    case cad::EntityType::Text: {
      const auto& text = static_cast<const cad::TextEntity&>(entity);
      paintText(painter, text, text.TextString(), toDevice, color);
      break;
    }
    case cad::EntityType::Attribute: {
      const auto& attribute = static_cast<const cad::Attribute&>(entity);
      if (!attribute.Invisible())
        paintText(painter, attribute, attribute.TextString(), toDevice, color);
      break;
    }
    case cad::EntityType::AttributeDefinition: {
      // Shown by its tag where it stands in a space; inside inserts the attributes show instead.
      const auto& definition = static_cast<const cad::AttributeDefinition&>(entity);
      if (!inherited) paintText(painter, definition, definition.TagString(), toDevice, color);
      break;
    }
    case cad::EntityType::Point: {
      const cad::Point3 p = static_cast<const cad::PointEntity&>(entity).Coordinates();
      const QPointF d = toDevice.map(QPointF(p.x, p.y));
      batchOf(color).push_back(QLineF(d - QPointF(2, 0), d + QPointF(2, 0)));
      batchOf(color).push_back(QLineF(d - QPointF(0, 2), d + QPointF(0, 2)));
      break;
    }
    case cad::EntityType::LwPolyline: {
      const auto& polyline = static_cast<const cad::LwPolyline&>(entity);
      const double constant = polyline.ConstantWidth();
      std::vector<PlanVertex> vertices;
      vertices.reserve(polyline.Vertices().size());
      for (const cad::LwVertex& v : polyline.Vertices())
        vertices.push_back({v.x, v.y, constant >= 0 ? constant : v.startWidth,
                            constant >= 0 ? constant : v.endWidth, v.bulge});
      PaintPolyline(painter, vertices, polyline.Closed(), toDevice, color);
      break;
    }
    case cad::EntityType::Polyline: {
      const auto& polyline = static_cast<const cad::Polyline&>(entity);
      std::vector<PlanVertex> vertices;
      vertices.reserve(polyline.Vertices().size());
      for (const cad::PolylineVertex& v : polyline.Vertices()) {
        const bool own = v.startWidth > 0.0 || v.endWidth > 0.0;
        vertices.push_back({v.point.x, v.point.y, own ? v.startWidth : polyline.DefaultStartWidth(),
                            own ? v.endWidth : polyline.DefaultEndWidth(), v.bulge});
      }
      PaintPolyline(painter, vertices, polyline.Closed(), toDevice, color);
      break;
    }
    case cad::EntityType::Region: {
      for (const std::vector<cad::Point3>& loop : static_cast<const cad::Region&>(entity).Loops()) {
        std::vector<PlanVertex> vertices;
        for (const cad::Point3& p : loop) vertices.push_back({p.x, p.y, 0, 0, 0});
        PaintPolyline(painter, vertices, true, toDevice, color);
      }
      break;
    }
    case cad::EntityType::Solid: {
      const auto& solid = static_cast<const cad::Solid&>(entity);
      QPolygonF corners;
      for (size_t i : {0u, 1u, 3u, 2u}) {
        const cad::Point3 p = solid.Coordinate(i);
        corners << QPointF(p.x, p.y);
      }
      painter.setTransform(toDevice);
      painter.setPen(CosmeticPen(color));
      painter.setBrush(color);
      painter.drawPolygon(corners);
      painter.setBrush(Qt::NoBrush);
      break;
    }
    case cad::EntityType::Insert: {
      const cad::Layer* layer = &entity.LayerObject();
      if (inherited && inherited->layer && layer->Name() == "0") layer = inherited->layer;
      paintInsert(painter, static_cast<const cad::Insert&>(entity), toDevice, color, *layer,
                  inherited);
      break;
    }
    case cad::EntityType::Viewport:
      if (!inherited)
        paintViewport(painter, static_cast<const cad::Viewport&>(entity), toDevice, color);
      break;
    case cad::EntityType::Opaque:
      if (!paintOpaque(painter, static_cast<const cad::OpaqueEntity&>(entity), toDevice, color))
        --stats_.entitiesDrawn;
      break;
  }
}

bool Renderer::tooSmallToRead(const cad::Entity& entity, const QTransform& toDevice) {
  const cad::EntityType type = entity.Type();
  if (type != cad::EntityType::Text && type != cad::EntityType::Attribute &&
      type != cad::EntityType::AttributeDefinition)
    return false;
  return static_cast<const cad::TextEntity&>(entity).Height() * ScaleOf(toDevice) < kMinTextPixels;
}

void Renderer::paintText(QPainter& painter, const cad::TextEntity& text, std::string_view content,
                         const QTransform& toDevice, const QColor& color) {
  const double height = text.Height();
  const double pixels = height * ScaleOf(toDevice);
  if (pixels < kMinTextPixels || pixels > kMaxTextPixels) return;
  QString shown = DisplayText(content);
  while (!shown.isEmpty() && shown.back() == u' ') shown.chop(1);
  if (shown.isEmpty()) return;
  cad::TextPlacement placement = text.Placement();
  const std::vector<cad::Point3> corners = cad::TextBoxCorners(content, placement);
  if (corners.size() < 2) return;
  // The glyphs are stretched to the text box the selections use, so that what a user sees
  // is what a crossing window hits.
  const double unitsPerFontPixel = height / capHeight_;
  const double advance = QFontMetricsF(font_).horizontalAdvance(shown);
  const double boxWidth = std::hypot(corners[1].x - corners[0].x, corners[1].y - corners[0].y);
  const double xScale = advance > 0 && boxWidth > 0 ? boxWidth / advance : unitsPerFontPixel;
  QTransform local;
  local.translate(corners[0].x, corners[0].y);
  local.rotateRadians(text.Rotation());
  local.scale(xScale, -unitsPerFontPixel);
  painter.setTransform(local * toDevice);
  painter.setPen(color);
  painter.setFont(font_);
  painter.drawText(QPointF(0, 0), shown);
}

bool Renderer::paintOpaque(QPainter& painter, const cad::OpaqueEntity& entity,
                           const QTransform& toDevice, const QColor& color) {
  if (const std::optional<cad::MTextShape> text = cad::MTextOf(entity)) {
    paintMText(painter, *text, toDevice, color);
    return true;
  }
  const std::vector<cad::PlanPath> outlines = cad::OpaqueOutlines(entity);
  if (outlines.empty()) return false;
  painter.setTransform(toDevice);
  painter.setPen(CosmeticPen(color));
  painter.setBrush(Qt::NoBrush);
  for (const cad::PlanPath& path : outlines) {
    QPolygonF points;
    points.reserve(qsizetype(path.size()));
    for (const cad::Point3& p : path) points << QPointF(p.x, p.y);
    painter.drawPolyline(points);
  }
  return true;
}

void Renderer::paintMText(QPainter& painter, const cad::MTextShape& text,
                          const QTransform& toDevice, const QColor& color) {
  const double pixels = text.height * ScaleOf(toDevice);
  if (pixels < kMinTextPixels || pixels > kMaxTextPixels) return;
  const double unitsPerFontPixel = text.height / capHeight_;
  const QFontMetricsF metrics(font_);
  auto widthOf = [&](const QString& line) {
    return metrics.horizontalAdvance(line) * unitsPerFontPixel;
  };
  // Paragraphs, each wrapped at blanks to the reference width (a word longer than it stands alone).
  QStringList lines;
  for (const QString& paragraph : DisplayText(text.text).split(u'\n')) {
    if (text.width <= 0.0) {
      lines << paragraph;
      continue;
    }
    QString line;
    for (const QString& word : paragraph.split(u' ')) {
      const QString candidate = line.isEmpty() ? word : line + u' ' + word;
      if (!line.isEmpty() && widthOf(candidate) > text.width) {
        lines << line;
        line = word;
      } else {
        line = candidate;
      }
    }
    lines << line;
  }
  const double spacing = cad::MTextLineSpacing(text.height);
  const double blockHeight = text.height + spacing * double(lines.size() - 1);
  const int column = (text.attachment - 1) % 3;  // left, centre, right
  const int row = (text.attachment - 1) / 3;     // top, middle, bottom
  const double top = row == 0 ? 0.0 : row == 1 ? blockHeight / 2 : blockHeight;
  painter.setPen(color);
  painter.setFont(font_);
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const double lineWidth = widthOf(lines[i]);
    const double x = column == 0 ? 0.0 : column == 1 ? -lineWidth / 2 : -lineWidth;
    QTransform local;
    local.translate(text.insertion.x, text.insertion.y);
    local.rotateRadians(text.rotation);
    local.translate(x, top - text.height - spacing * double(i));
    local.scale(unitsPerFontPixel, -unitsPerFontPixel);
    painter.setTransform(local * toDevice);
    painter.drawText(QPointF(0, 0), lines[i]);
  }
}

void Renderer::paintInsert(QPainter& painter, const cad::Insert& insert, const QTransform& toDevice,
                           const QColor& color, const cad::Layer& layer,
                           const Inherited* inherited) {
  const int depth = inherited ? inherited->depth + 1 : 1;
  if (depth > kMaxInsertDepth) return;
  const cad::Block& definition = insert.BlockDefinition();
  const cad::Point3 at = insert.InsertionPoint();
  const cad::Point3 origin = definition.Origin();
  QTransform blockToOwner;
  blockToOwner.translate(at.x, at.y);
  blockToOwner.rotateRadians(insert.Rotation());
  blockToOwner.scale(insert.XScaleFactor(), insert.YScaleFactor());
  blockToOwner.translate(-origin.x, -origin.y);
  const QTransform blockToDevice = blockToOwner * toDevice;
  const Inherited inner{color, &layer, depth};
  const cad::Box2 content = definition.ContentExtents();
  if (paintDenseBlock(painter, definition, content, blockToDevice, inner)) {
    for (const cad::Attribute* attribute : insert.Attributes())
      paintEntity(painter, *attribute, toDevice, &inner);
    return;
  }
  if (content.IsEmpty() || definition.Count() < kPixelBlockEntities ||
      !drawnAsPixel(content, blockToDevice, color, drawsWhenTiny(definition, layer, depth)))
    definition.ForEach(
        [&](const cad::Entity& entity) { paintEntity(painter, entity, blockToDevice, &inner); });
  // Attribute references stand in the insert's own coordinates.
  for (const cad::Attribute* attribute : insert.Attributes())
    paintEntity(painter, *attribute, toDevice, &inner);
}

bool Renderer::paintDenseBlock(QPainter& painter, const cad::Block& definition,
                               const cad::Box2& content, const QTransform& blockToDevice,
                               const Inherited& inner) {
  if (tinyDetail_ == TinyDetail::kFull || content.IsEmpty() ||
      definition.Count() < kPixelBlockEntities || blockToDevice.m12() != 0.0 ||
      blockToDevice.m21() != 0.0)
    return false;
  const QRectF onScreen = blockToDevice.mapRect(
      QRectF(content.minX, content.minY, content.maxX - content.minX, content.maxY - content.minY));
  // Only a block of more entities than the pixels it covers: there most of them are under a
  // pixel, and the picture stands for them all.
  const double pixels = (onScreen.width() + 1.0) * (onScreen.height() + 1.0);
  if (onScreen.width() > kMaxDensePicture || onScreen.height() > kMaxDensePicture ||
      pixels >= double(definition.Count()) || !onScreen.intersects(device_))
    return false;
  // The picture is drawn with the block's box at the same fraction of a pixel as the insert that
  // made it; another insert's may lie up to half a pixel away, which a picture this dense does not
  // show.
  const DensePictureKey key{&definition, inner.layer, inner.color.rgba(), blockToDevice.m11(),
                            blockToDevice.m22()};
  auto cached = densePictures_.find(key);
  if (cached == densePictures_.end()) {
    if (densePictures_.size() >= kMaxDensePictures) densePictures_.clear();
    const QPoint corner(int(std::floor(onScreen.left())), int(std::floor(onScreen.top())));
    QImage picture(int(std::ceil(onScreen.right())) - corner.x() + 1,
                   int(std::ceil(onScreen.bottom())) - corner.y() + 1,
                   QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    flushLines(painter);
    {
      QPainter picturePainter(&picture);
      picturePainter.setRenderHint(QPainter::Antialiasing, false);
      const QTransform toPicture =
          blockToDevice * QTransform::fromTranslate(-corner.x(), -corner.y());
      const QRectF device = device_;
      device_ = QRectF(picture.rect());
      definition.ForEach([&](const cad::Entity& entity) {
        paintEntity(picturePainter, entity, toPicture, &inner);
      });
      flushLines(picturePainter);
      device_ = device;
    }
    // Where the block's origin stood in the picture, in device pixels from its corner.
    const QPointF origin = blockToDevice.map(QPointF(0, 0)) - QPointF(corner);
    cached = densePictures_.emplace(key, DensePicture{std::move(picture), origin}).first;
  }
  flushLines(painter);
  const QPointF at = blockToDevice.map(QPointF(0, 0)) - cached->second.origin;
  painter.save();
  painter.setTransform(QTransform());
  painter.drawImage(QPointF(std::round(at.x()), std::round(at.y())), cached->second.image);
  painter.restore();
  return true;
}

void Renderer::paintViewport(QPainter& painter, const cad::Viewport& viewport,
                             const QTransform& toDevice, const QColor& color) {
  // Viewport 1 is the sheet itself; it has no frame of its own.
  if (viewport.Id() == 1) return;
  const cad::Point3 center = viewport.Center();
  const QRectF frame(center.x - viewport.Width() / 2, center.y - viewport.Height() / 2,
                     viewport.Width(), viewport.Height());
  if (drawnAsPixel(viewport.PlanExtents(), toDevice, color, true)) return;
  painter.setTransform(toDevice);
  painter.setPen(CosmeticPen(color));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(frame);
  if (!viewport.Display() || viewport.ViewHeight() <= 0.0 || viewport.Height() <= 0.0) return;

  const double paperPerModel = viewport.Height() / viewport.ViewHeight();
  const cad::Point3 viewCenter = viewport.ViewCenter();
  QTransform modelToPaper;
  modelToPaper.translate(center.x, center.y);
  modelToPaper.scale(paperPerModel, paperPerModel);
  modelToPaper.rotateRadians(viewport.TwistAngle());
  modelToPaper.translate(-viewCenter.x, -viewCenter.y);
  const QTransform modelToDevice = modelToPaper * toDevice;

  const QRectF clip = toDevice.map(QPolygonF(frame)).boundingRect() & device_;
  if (clip.isEmpty()) return;
  const QRectF modelRect = modelToDevice.inverted().map(QPolygonF(clip)).boundingRect();
  const cad::Box2 modelBox{modelRect.left(), modelRect.top(), modelRect.right(),
                           modelRect.bottom()};

  flushLines(painter);
  painter.save();
  painter.setTransform(QTransform());
  painter.setClipRect(clip, Qt::IntersectClip);
  paintEntities(painter, document_->QueryBox(*modelSpace_, modelBox), modelToDevice, nullptr);
  painter.restore();
}

bool Renderer::drawnAsPixel(const cad::Box2& box, const QTransform& toDevice, const QColor& color,
                            bool drawn) {
  if (tinyDetail_ == TinyDetail::kFull) return false;
  const QRectF onScreen =
      toDevice.mapRect(QRectF(box.minX, box.minY, box.maxX - box.minX, box.maxY - box.minY));
  if (!(onScreen.width() < 1.0 && onScreen.height() < 1.0)) return false;
  // A line that small covers the pixel its centre is in; a line of no length at the pixel's
  // corner (device coordinates are pixel corners) covers that pixel alone.
  const QPointF corner(std::floor(onScreen.center().x()), std::floor(onScreen.center().y()));
  if (drawn) batchOf(color).push_back(QLineF(corner, corner));
  return true;
}

bool Renderer::drawsWhenTiny(const cad::Block& block, const cad::Layer& layer, int depth) {
  const auto key = std::make_pair(&block, &layer);
  if (const auto known = drawsWhenTiny_.find(key); known != drawsWhenTiny_.end())
    return known->second;
  bool draws = false;
  if (depth <= kMaxInsertDepth) {
    const Inherited inner{QColor(), &layer, depth};
    block.ForEach([&](const cad::Entity& entity) {
      if (draws || !layerShown(entity, &inner)) return;
      switch (entity.Type()) {
        case cad::EntityType::Text:
        case cad::EntityType::Attribute:
        case cad::EntityType::AttributeDefinition:
        case cad::EntityType::Viewport: return;  // viewports show only in a space
        case cad::EntityType::Insert: {
          const auto& insert = static_cast<const cad::Insert&>(entity);
          const cad::Layer& own = entity.LayerObject();
          draws =
              drawsWhenTiny(insert.BlockDefinition(), own.Name() == "0" ? layer : own, depth + 1);
          return;
        }
        case cad::EntityType::Opaque:
          draws = !cad::MTextOf(static_cast<const cad::OpaqueEntity&>(entity)) &&
                  !cad::OpaqueOutlines(static_cast<const cad::OpaqueEntity&>(entity)).empty();
          return;
        default: draws = true;
      }
    });
  }
  drawsWhenTiny_.emplace(key, draws);
  return draws;
}

std::vector<QLineF>& Renderer::batchOf(const QColor& color) {
  // Most lines come in runs of one colour: the last batch is kept at hand.
  const QRgb rgba = color.rgba();
  if (lastBatch_ == nullptr || lastBatchRgba_ != rgba) {
    lastBatch_ = &lineBatches_[rgba];
    lastBatchRgba_ = rgba;
  }
  return *lastBatch_;
}

void Renderer::flushLines(QPainter& painter) {
  painter.setTransform(QTransform());
  for (auto& [rgba, lines] : lineBatches_) {
    if (lines.empty()) continue;
    painter.setPen(CosmeticPen(QColor::fromRgba(rgba)));
    painter.drawLines(lines.data(), qsizetype(lines.size()));
    lines.clear();
  }
}

}  // namespace duvra::cadview
