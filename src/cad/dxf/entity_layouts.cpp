/*
 * Copies entities, viewports and table entries into plain records, whose fields the rows of the
 * matching layouts then write as DXF groups. Small templates fill the parts that several entities
 * share, and each overload adds its own fields on top. Values are copied even when they equal a
 * default, since leaving a group out is decided by the layout's row. Angles stay in radians here
 * and become degrees only in the writer. FilePropsOf goes the other way, from a common record that
 * was read to an entity's properties. The functions keep no state between calls.
 */
#include "cad/dxf/entity_layouts.h"

#include <cmath>

namespace duvra::dxf {

namespace {

// 39 and 210 as the entity keeps them.
template <class Record>
Record WithFileProps(const cad::Entity& entity) {
  // Fields not set here or by the caller keep the record's default member values.
  Record record;
  record.thickness = entity.FileProps().thickness;
  record.extrusion = entity.FileProps().extrusion;
  return record;
}

// The centre and radius of a circle or an arc.
template <class Round>
CircleRecord RoundRecordOf(const Round& round) {
  // The record type appears only in the return type, so it cannot be deduced and must be named.
  CircleRecord record = WithFileProps<CircleRecord>(round);
  record.center = round.Center();
  record.radius = round.Radius();
  return record;
}

// The part shared by texts, definitions and attributes. Prompt, tag, flags and field length stay
// at their defaults for the caller to fill.
TextRecord TextBodyOf(const cad::TextEntity& text) {
  TextRecord record = WithFileProps<TextRecord>(text);
  record.insertion = text.InsertionPoint();
  record.height = text.Height();
  record.text = text.TextString();
  record.rotation = text.Rotation();
  record.widthFactor = text.ScaleFactor();
  record.oblique = text.ObliqueAngle();
  record.style = text.StyleName();
  record.generation = text.TextGenerationFlag();
  // The entity has one alignment value where the file has two codes. The vertical code goes out as
  // group 73 for a text but 74 for definitions and attributes, so it is the layout that picks the
  // group.
  const AlignmentCodes codes = AlignmentToCodes(text.Alignment());
  record.horizontal = codes.horizontal;
  record.vertical = codes.vertical;
  record.alignmentPoint = text.TextAlignmentPoint();
  return record;
}

}  // namespace

LineRecord RecordOf(const cad::Line& line) {
  LineRecord record = WithFileProps<LineRecord>(line);
  record.start = line.StartPoint();
  record.end = line.EndPoint();
  return record;
}

// The start and end angles stay 0; the circle layout has no rows for them.
CircleRecord RecordOf(const cad::Circle& circle) { return RoundRecordOf(circle); }

CircleRecord RecordOf(const cad::Arc& arc) {
  CircleRecord record = RoundRecordOf(arc);
  record.start = arc.StartAngle();
  record.end = arc.EndAngle();
  return record;
}

TextRecord RecordOf(const cad::Text& text) { return TextBodyOf(text); }

TextRecord RecordOf(const cad::AttributeDefinition& definition) {
  TextRecord record = TextBodyOf(definition);
  record.prompt = definition.PromptString();
  record.tag = definition.TagString();
  record.flags = definition.Mode();
  record.fieldLength = definition.FieldLength();
  return record;
}

// The prompt stays empty: the attribute layout has no row for it.
TextRecord RecordOf(const cad::Attribute& attribute) {
  TextRecord record = TextBodyOf(attribute);
  record.tag = attribute.TagString();
  record.flags = attribute.Mode();
  record.fieldLength = attribute.FieldLength();
  return record;
}

PointRecord RecordOf(const cad::PointEntity& point) {
  PointRecord record = WithFileProps<PointRecord>(point);
  record.point = point.Coordinates();
  return record;
}

LwPolylineRecord RecordOf(const cad::LwPolyline& polyline) {
  LwPolylineRecord record = WithFileProps<LwPolylineRecord>(polyline);
  record.vertices = polyline.Vertices();
  // Counted from the copied list, so group 90 agrees with the number of vertices written after it.
  record.count = static_cast<std::int64_t>(record.vertices.size());
  // Closed adds bit 1 and keeps the others: flags 128 on a closed polyline give 129. A bit 1
  // already in Flags() stays set whatever Closed() says.
  record.flags = polyline.Flags() | (polyline.Closed() ? 1 : 0);
  record.constantWidth = polyline.ConstantWidth();
  record.elevation = polyline.Elevation();
  return record;
}

PolylineRecord RecordOf(const cad::Polyline& polyline) {
  PolylineRecord record = WithFileProps<PolylineRecord>(polyline);
  // The elevation travels as the z of group 10 (code 30); x and y are 0.
  record.origin = {0, 0, polyline.Elevation()};
  record.flags = polyline.Flags() | (polyline.Closed() ? 1 : 0);
  record.startWidth = polyline.DefaultStartWidth();
  record.endWidth = polyline.DefaultEndWidth();
  return record;
}

// Needs the polyline as well as the vertex, because the subclass name and the need to write widths
// depend on the polyline.
VertexRecord RecordOf(const cad::Polyline& polyline, const cad::PolylineVertex& vertex) {
  VertexRecord record;
  record.point = vertex.point;
  record.startWidth = vertex.startWidth;
  record.endWidth = vertex.endWidth;
  record.bulge = vertex.bulge;
  record.flags = vertex.flags;
  record.is3d = (polyline.Flags() & 8) != 0;
  // With a default width of 0.5, a vertex of width 0 must still write its zeros, or nothing in the
  // file would tell it from one that takes the default.
  record.defaultWidths = polyline.DefaultStartWidth() != 0.0 || polyline.DefaultEndWidth() != 0.0;
  return record;
}

SolidRecord RecordOf(const cad::Solid& solid) {
  SolidRecord record = WithFileProps<SolidRecord>(solid);
  record.first = solid.Coordinate(0);
  record.second = solid.Coordinate(1);
  record.third = solid.Coordinate(2);
  record.fourth = solid.Coordinate(3);
  return record;
}

InsertRecord RecordOf(const cad::Insert& insert) {
  InsertRecord record;  // an insert's thickness is not written
  record.extrusion = insert.FileProps().extrusion;
  // With 0 the row leaves group 66 out.
  record.followers = insert.HasAttributes() ? 1 : 0;
  record.name = insert.Name();
  record.insertion = insert.InsertionPoint();
  record.sx = insert.XScaleFactor();
  record.sy = insert.YScaleFactor();
  record.sz = insert.ZScaleFactor();
  record.rotation = insert.Rotation();
  return record;
}

ViewportRecord RecordOf(const cad::Viewport& viewport) {
  // The braces fill ViewportState by position, so this order must follow its members; two swapped
  // doubles would still compile.
  return ViewportRecordOf({viewport.Center(), viewport.Width(), viewport.Height(),
                           viewport.Status(), viewport.Id(), viewport.Display(),
                           viewport.ViewCenter(), viewport.ViewHeight(), viewport.TwistAngle()});
}

ViewportRecord ViewportRecordOf(const ViewportState& v) {
  ViewportRecord record;
  record.center = v.center;
  record.width = v.width;
  record.height = v.height;
  // Status 0 means "off" to other programs: a viewport that is on gets at least 1.
  record.status = !v.display ? 0 : v.status != 0 ? v.status : 1;
  record.id = v.id;
  // The view centre is stored in display coordinates: model coordinates turned by the twist
  // about the target (0,0,0).
  const double c = std::cos(v.twist), s = std::sin(v.twist);
  // A twist of a quarter turn takes the view centre (10, 0) to (0, 10). The z is not written, as
  // the row is a Point2.
  record.displayCenter = {c * v.viewCenter.x - s * v.viewCenter.y,
                          s * v.viewCenter.x + c * v.viewCenter.y, 0};
  record.viewHeight = v.viewHeight;
  record.twist = v.twist;
  // A viewport that is off is marked twice, by status 0 and by this bit. The value is never -1,
  // which stands for an absent group.
  record.flags = v.display ? 0 : 0x20000;
  return record;
}

// Layer and colour are passed in because the properties do not hold them. Thickness and extrusion
// are copied too, but their common rows are read-only, so the entity's own layout writes them.
CommonRecord CommonRecordOf(const cad::EntityFileProps& props, const std::string& layer, int color,
                            bool paper) {
  CommonRecord record;
  record.thickness = props.thickness;
  record.extrusion = props.extrusion;
  record.paper = paper ? 1 : 0;
  record.layer = layer;
  record.linetype = props.linetype;
  record.color = color;
  record.lineweight = props.lineweight;
  record.linetypeScale = props.linetypeScale;
  record.invisible = props.invisible ? 1 : 0;
  record.trueColor = props.trueColor;
  return record;
}

// Layer, colour and paper space have no place in the properties; a caller takes them from the
// record.
cad::EntityFileProps FilePropsOf(const CommonRecord& record) {
  cad::EntityFileProps props;
  props.linetype = record.linetype;
  props.linetypeScale = record.linetypeScale;
  // The rows limit lineweight to 16 bits and true colour to 32, so neither cast loses anything
  // from a record read through the layout.
  props.lineweight = static_cast<int>(record.lineweight);
  props.trueColor = static_cast<std::int32_t>(record.trueColor);
  props.thickness = record.thickness;
  props.extrusion = record.extrusion;
  props.invisible = record.invisible != 0;
  return props;
}

LayerRecord RecordOf(const cad::Layer& layer) {
  LayerRecord record;
  record.name = layer.Name();
  // Frozen and locked are added to the stored bits: flags 0 on a layer with both give 5.
  record.flags = layer.Flags() | (layer.Freeze() ? 1 : 0) | (layer.Lock() ? 4 : 0);
  // A layer of colour 7 that is off is written as -7, so the colour survives being switched off.
  record.color = layer.LayerOn() ? layer.Color() : -layer.Color();
  record.linetype = layer.Linetype();
  record.plottable = layer.Plottable() ? 1 : 0;
  record.lineweight = layer.Lineweight();
  return record;
}

LinetypeRecord RecordOf(const cad::Linetype& linetype) {
  LinetypeRecord record;
  record.name = linetype.Name();
  record.flags = linetype.Flags();
  record.description = linetype.Description();
  return record;
}

StyleRecord RecordOf(const cad::TextStyle& style) {
  StyleRecord record;
  record.name = style.Name();
  record.flags = style.Flags();
  record.height = style.Height();
  record.width = style.Width();
  record.oblique = style.ObliqueAngle();
  record.generation = style.TextGenerationFlag();
  record.lastHeight = style.LastHeight();
  record.fontFile = style.FontFile();
  record.bigFontFile = style.BigFontFile();
  return record;
}

}  // namespace duvra::dxf
