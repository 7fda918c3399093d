#pragma once
// The group codes of each entity record, declared once: which code carries which field of the
// record, of what kind, and when the writer leaves it out. The writer puts the rows in their
// order; the reader takes each group of a record to the row of its code. A field is added by
// adding a member to the record and a row to its layout.
//
// A record holds the values as the file holds them (angles in radians, alignment as the file's
// two codes); RecordOf gives an entity's record for writing, and the reader builds the entity
// from the record it read, with its own tolerances.

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "cad/dxf/angles.h"
#include "cad/dxf/file_format.h"
#include "cad/dxf/group_writer.h"
#include "cad/dxf/text_codec.h"
#include "cad/dxf/tokenizer.h"
#include "cad/entity.h"
#include "cad/tables.h"

namespace duvra::dxf {

enum class FieldKind : std::uint8_t {
  Subclass,  // "100 <name>": written, passed over when read
  Fixed,     // values at code, code + 10, code + 20 as written; passed over when read
  Point,     // x, y, z at code, code + 10, code + 20
  Point2,    // x, y at code, code + 10
  Real,
  Angle,    // degrees in the file, radians in the record
  Integer,  // read within [min, max]
  Text,
  Items,  // a list of items, each started by `code` and laid out by its own rows
};

template <class Record>
struct Field {
  int code = 0;
  FieldKind kind = FieldKind::Fixed;
  cad::Point3 Record::*point = nullptr;
  double Record::*real = nullptr;
  std::int64_t Record::*integer = nullptr;
  std::string Record::*text = nullptr;
  std::string_view name{};                              // Subclass
  std::string_view (*nameOf)(const Record&) = nullptr;  // Subclass named by the record
  std::array<std::string_view, 3> fixed{};              // Fixed: the file texts (y, z if given)
  std::int64_t min = -32768, max = 32767;               // Integer
  bool readOnly = false;                                // accepted when read, never written
  bool omitDefault = false;  // left out when the file value is `omitted` (a text: when empty)
  double omitted = 0;
  bool (*written)(const Record&) = nullptr;  // left out when false
  // Items: writes every item; reads a group into the items (false when not an item's group).
  void (*writeItems)(GroupWriter&, const Record&) = nullptr;
  bool (*readItem)(Record&, const GroupPair&, const TextDecoder&) = nullptr;

  constexpr Field Unless(double value) const {
    Field field = *this;
    field.omitDefault = true;
    field.omitted = value;
    return field;
  }
  constexpr Field When(bool (*when)(const Record&)) const {
    Field field = *this;
    field.written = when;
    return field;
  }
  constexpr Field Within(std::int64_t low, std::int64_t high) const {
    Field field = *this;
    field.min = low;
    field.max = high;
    return field;
  }
  constexpr Field Unbounded() const { return Within(INT64_MIN, INT64_MAX); }
  constexpr Field ReadOnly() const {
    Field field = *this;
    field.readOnly = true;
    return field;
  }
};

template <class Record>
using Layout = std::span<const Field<Record>>;

// Writes the groups of `record` in the order of the layout's rows.
template <class Record>
void WriteFields(GroupWriter& out, std::type_identity_t<Layout<Record>> layout,
                 const Record& record);
// Reads the groups [begin, end) into `record`, each by the first row of its code (groups no row
// holds are passed over; a later group of a code wins). Returns one bit per row read, by index.
template <class Record>
std::uint64_t ReadFields(std::type_identity_t<Layout<Record>> layout, const GroupPair* begin,
                         const GroupPair* end, Record& record, const TextDecoder& decoder);

// The row of a layout that reads each group code, found once for the layout rather than for
// every group: the first row that takes the code, whatever its value, or kNone. Rows of items take
// a group or not by what was read before, so a code they may take is left to ReadFields's search.
struct RowsByCode {
  static constexpr std::uint8_t kNone = 0xFF;
  static constexpr int kCodes = 1072;
  std::array<std::uint8_t, kCodes> row{};
  std::uint8_t firstItems = kNone;  // the first row of items, or kNone
};
template <class Record>
constexpr RowsByCode RowsByCodeOf(Layout<Record> layout);
// ReadFields with the rows found by `rows` (made by RowsByCodeOf from the same layout).
template <class Record>
std::uint64_t ReadFields(std::type_identity_t<Layout<Record>> layout, const RowsByCode& rows,
                         const GroupPair* begin, const GroupPair* end, Record& record,
                         const TextDecoder& decoder);

// The rows of a layout of `Record`.
template <class Record>
struct Rows {
  using F = Field<Record>;
  static constexpr F Of(int code, FieldKind kind) {
    F field;
    field.code = code;
    field.kind = kind;
    return field;
  }
  template <class T>
  static constexpr F Of(int code, FieldKind kind, T Record::*member) {
    F field = Of(code, kind);
    if constexpr (std::is_same_v<T, cad::Point3>)
      field.point = member;
    else if constexpr (std::is_same_v<T, double>)
      field.real = member;
    else if constexpr (std::is_same_v<T, std::int64_t>)
      field.integer = member;
    else
      field.text = member;
    return field;
  }
  static constexpr F Subclass(std::string_view name) {
    F field = Of(0, FieldKind::Subclass);
    field.name = name;
    return field;
  }
  static constexpr F Subclass(std::string_view (*nameOf)(const Record&)) {
    F field = Of(0, FieldKind::Subclass);
    field.nameOf = nameOf;
    return field;
  }
  static constexpr F Fixed(int code, std::string_view x, std::string_view y = {},
                           std::string_view z = {}) {
    F field = Of(code, FieldKind::Fixed);
    field.fixed = {x, y, z};
    return field;
  }
  using P = cad::Point3 Record::*;
  static constexpr F Point(int code, P member) { return Of(code, FieldKind::Point, member); }
  static constexpr F Point2(int code, P member) { return Of(code, FieldKind::Point2, member); }
  static constexpr F Real(int code, double Record::*member) {
    return Of(code, FieldKind::Real, member);
  }
  static constexpr F Angle(int code, double Record::*member) {
    return Of(code, FieldKind::Angle, member);
  }
  static constexpr F Integer(int code, std::int64_t Record::*member) {
    return Of(code, FieldKind::Integer, member);
  }
  static constexpr F Text(int code, std::string Record::*member) {
    return Of(code, FieldKind::Text, member);
  }
  // The groups 39 and 210 of the drawn entities.
  static constexpr F Thickness() { return Real(39, &Record::thickness).Unless(0); }
  static constexpr F Extrusion() {
    return Point(210, &Record::extrusion).When([](const Record& record) {
      return !IsDefaultExtrusion(record.extrusion);
    });
  }
  // The items of `Record::*items`, laid out by `itemLayout`, each started by the group of its
  // first row.
  template <class Item, std::vector<Item> Record::*items, const auto& itemLayout>
  static constexpr F Items() {
    F field = Of(itemLayout[0].code, FieldKind::Items);
    field.writeItems = [](GroupWriter& out, const Record& record) {
      for (const Item& item : record.*items) WriteFields<Item>(out, itemLayout, item);
    };
    field.readItem = [](Record& record, const GroupPair& pair, const TextDecoder& decoder) {
      std::vector<Item>& list = record.*items;
      if (pair.code == itemLayout[0].code) list.emplace_back();
      if (list.empty()) return false;  // an item's group before the first item starts
      return ReadFields<Item>(itemLayout, &pair, &pair + 1, list.back(), decoder) != 0;
    };
    return field;
  }
};

template <class Record, std::size_t A, std::size_t B>
constexpr std::array<Field<Record>, A + B> Joined(const std::array<Field<Record>, A>& first,
                                                  const std::array<Field<Record>, B>& second) {
  std::array<Field<Record>, A + B> all{};
  for (std::size_t i = 0; i < A; ++i) all[i] = first[i];
  for (std::size_t i = 0; i < B; ++i) all[A + i] = second[i];
  return all;
}

// The bit ReadFields gives for the row of `code`.
template <class Record>
constexpr std::uint64_t RowBit(Layout<Record> layout, int code) {
  for (std::size_t i = 0; i < layout.size() && i < 64; ++i)
    if (layout[i].code == code && layout[i].kind != FieldKind::Subclass)
      return std::uint64_t{1} << i;
  return 0;
}

// True when `entries`, each naming its `type`, hold one entry per entity type in the order of
// the types' values: a table of the reader or the writer that is indexed by the type.
template <class Entry, std::size_t N>
constexpr bool ByTypeInOrder(const Entry (&entries)[N]) {
  if (N != std::size(cad::kEntityTypes)) return false;
  for (std::size_t i = 0; i < N; ++i)
    if (entries[i].type != cad::kEntityTypes[i].type) return false;
  return true;
}

// ---- Records and layouts -------------------------------------------------------------------

// The groups 39 and 210 that drawn entities may carry.
struct EntityRecord {
  double thickness = 0;
  cad::Point3 extrusion{0, 0, 1};
  friend bool operator==(const EntityRecord&, const EntityRecord&) = default;
};

// The groups every entity record starts with after its owner, as the file holds them. 39 and 210
// are read here for every entity; each layout that has them writes them in its own place.
struct CommonRecord : EntityRecord {
  std::int64_t paper = 0;  // 1 in paper space
  std::string layer = "0";
  std::string linetype;  // empty: by layer
  std::int64_t color = cad::kColorByLayer;
  std::int64_t lineweight = -1;  // by layer
  double linetypeScale = 1;
  std::int64_t invisible = 0;
  std::int64_t trueColor = -1;  // none
  friend bool operator==(const CommonRecord&, const CommonRecord&) = default;
};
using CommonRows = Rows<CommonRecord>;
inline constexpr auto kCommonLayout = std::to_array({
    CommonRows::Subclass("AcDbEntity"),
    CommonRows::Integer(67, &CommonRecord::paper).Unbounded().Unless(0),
    CommonRows::Text(8, &CommonRecord::layer),
    CommonRows::Text(6, &CommonRecord::linetype).Unless(0),
    CommonRows::Integer(62, &CommonRecord::color).Unless(cad::kColorByLayer),
    CommonRows::Integer(370, &CommonRecord::lineweight).Unless(-1),
    CommonRows::Real(48, &CommonRecord::linetypeScale).Unless(1),
    CommonRows::Integer(60, &CommonRecord::invisible).Unbounded().Unless(0),
    CommonRows::Integer(420, &CommonRecord::trueColor).Within(INT32_MIN, INT32_MAX).Unless(-1),
    CommonRows::Thickness().ReadOnly(),
    CommonRows::Extrusion().ReadOnly(),
});

struct LineRecord : EntityRecord {
  cad::Point3 start, end;
  friend bool operator==(const LineRecord&, const LineRecord&) = default;
};
using LineRows = Rows<LineRecord>;
inline constexpr auto kLineLayout = std::to_array({
    LineRows::Subclass("AcDbLine"),
    LineRows::Thickness(),
    LineRows::Point(10, &LineRecord::start),
    LineRows::Point(11, &LineRecord::end),
    LineRows::Extrusion(),
});

// CIRCLE, and ARC with its angles.
struct CircleRecord : EntityRecord {
  cad::Point3 center;
  double radius = 0, start = 0, end = 0;
  friend bool operator==(const CircleRecord&, const CircleRecord&) = default;
};
using CircleRows = Rows<CircleRecord>;
inline constexpr auto kCircleLayout = std::to_array({
    CircleRows::Subclass("AcDbCircle"),
    CircleRows::Thickness(),
    CircleRows::Point(10, &CircleRecord::center),
    CircleRows::Real(40, &CircleRecord::radius),
    CircleRows::Extrusion(),
});
inline constexpr auto kArcLayout =
    Joined(kCircleLayout, std::to_array({
                              CircleRows::Subclass("AcDbArc"),
                              CircleRows::Angle(50, &CircleRecord::start),
                              CircleRows::Angle(51, &CircleRecord::end),
                          }));

// TEXT, ATTDEF and ATTRIB.
struct TextRecord : EntityRecord {
  cad::Point3 insertion;
  double height = 0;
  std::string text;
  double rotation = 0, widthFactor = 1, oblique = 0;
  std::string style;
  std::int64_t generation = 0, horizontal = 0;
  cad::Point3 alignmentPoint;
  std::int64_t vertical = 0;
  std::string prompt, tag;
  std::int64_t flags = 0, fieldLength = 0;
  friend bool operator==(const TextRecord&, const TextRecord&) = default;
};
using TextRows = Rows<TextRecord>;
inline constexpr auto kTextBody = std::to_array({
    TextRows::Subclass("AcDbText"),
    TextRows::Thickness(),
    TextRows::Point(10, &TextRecord::insertion),
    TextRows::Real(40, &TextRecord::height),
    TextRows::Text(1, &TextRecord::text),
    TextRows::Angle(50, &TextRecord::rotation).Unless(0),
    TextRows::Real(41, &TextRecord::widthFactor).Unless(1),
    TextRows::Angle(51, &TextRecord::oblique).Unless(0),
    TextRows::Text(7, &TextRecord::style),
    TextRows::Integer(71, &TextRecord::generation).Unless(0),
    TextRows::Integer(72, &TextRecord::horizontal).Unless(0),
    TextRows::Point(11, &TextRecord::alignmentPoint),
    TextRows::Extrusion(),
});
// Of a text without an alignment point (group 11), the point is its insertion point.
inline constexpr std::uint64_t kAlignmentPointRow = RowBit<TextRecord>(kTextBody, 11);
inline constexpr auto kTextLayout = Joined(
    kTextBody, std::to_array({
                   TextRows::Subclass("AcDbText"),
                   TextRows::Integer(73, &TextRecord::vertical).Unless(0),
                   TextRows::Integer(70, &TextRecord::flags).Within(-32768, 65535).ReadOnly(),
               }));
// The groups after the prompt of a definition, which an attribute has too.
inline constexpr auto kAttributeTail = std::to_array({
    TextRows::Text(2, &TextRecord::tag),
    TextRows::Integer(70, &TextRecord::flags).Within(-32768, 65535),
    TextRows::Integer(73, &TextRecord::fieldLength).Unless(0),
    TextRows::Integer(74, &TextRecord::vertical).Unless(0),
});
inline constexpr auto kAttributeDefinitionLayout =
    Joined(Joined(kTextBody, std::to_array({TextRows::Subclass("AcDbAttributeDefinition"),
                                            TextRows::Text(3, &TextRecord::prompt)})),
           kAttributeTail);
inline constexpr auto kAttributeLayout =
    Joined(Joined(kTextBody, std::to_array({TextRows::Subclass("AcDbAttribute")})), kAttributeTail);

struct PointRecord : EntityRecord {
  cad::Point3 point;
  friend bool operator==(const PointRecord&, const PointRecord&) = default;
};
using PointRows = Rows<PointRecord>;
inline constexpr auto kPointLayout = std::to_array({
    PointRows::Subclass("AcDbPoint"),
    PointRows::Point(10, &PointRecord::point),
    PointRows::Thickness(),
    PointRows::Extrusion(),
});

// LWPOLYLINE with its vertices (each started by group 10).
inline bool HasWidths(const cad::LwVertex& vertex) {
  return vertex.startWidth != 0.0 || vertex.endWidth != 0.0;
}
using LwVertexRows = Rows<cad::LwVertex>;
inline constexpr auto kLwVertexLayout = std::to_array({
    LwVertexRows::Real(10, &cad::LwVertex::x),
    LwVertexRows::Real(20, &cad::LwVertex::y),
    LwVertexRows::Real(40, &cad::LwVertex::startWidth).When(HasWidths),
    LwVertexRows::Real(41, &cad::LwVertex::endWidth).When(HasWidths),
    LwVertexRows::Real(42, &cad::LwVertex::bulge).Unless(0),
});
struct LwPolylineRecord : EntityRecord {
  std::int64_t count = 0, flags = 0;  // flags with 1 for closed
  double constantWidth = -1, elevation = 0;
  std::vector<cad::LwVertex> vertices;
  friend bool operator==(const LwPolylineRecord&, const LwPolylineRecord&) = default;
};
using LwPolylineRows = Rows<LwPolylineRecord>;
inline constexpr auto kLwPolylineLayout = std::to_array({
    LwPolylineRows::Subclass("AcDbPolyline"),
    LwPolylineRows::Integer(90, &LwPolylineRecord::count).Unbounded(),
    LwPolylineRows::Integer(70, &LwPolylineRecord::flags).Within(-32768, 65535),
    LwPolylineRows::Real(43, &LwPolylineRecord::constantWidth)
        .When([](const LwPolylineRecord& record) { return record.constantWidth >= 0; }),
    LwPolylineRows::Real(38, &LwPolylineRecord::elevation).Unless(0),
    LwPolylineRows::Thickness(),
    LwPolylineRows::Items<cad::LwVertex, &LwPolylineRecord::vertices, kLwVertexLayout>(),
    LwPolylineRows::Extrusion(),
});

// POLYLINE, and each of its VERTEX records.
struct PolylineRecord : EntityRecord {
  cad::Point3 origin;                   // (0, 0, elevation)
  std::int64_t flags = 0;               // with 1 for closed, 8 for a 3-D polyline
  double startWidth = 0, endWidth = 0;  // the defaults of the vertices
  friend bool operator==(const PolylineRecord&, const PolylineRecord&) = default;
};
using PolylineRows = Rows<PolylineRecord>;
inline constexpr auto kPolylineLayout = std::to_array({
    PolylineRows::Subclass([](const PolylineRecord& record) -> std::string_view {
      return (record.flags & 8) != 0 ? "AcDb3dPolyline" : "AcDb2dPolyline";
    }),
    PolylineRows::Fixed(66, "1"),
    PolylineRows::Point(10, &PolylineRecord::origin),
    PolylineRows::Thickness(),
    PolylineRows::Integer(70, &PolylineRecord::flags).Within(-32768, 65535),
    PolylineRows::Real(40, &PolylineRecord::startWidth).Unless(0),
    PolylineRows::Real(41, &PolylineRecord::endWidth).Unless(0),
    PolylineRows::Extrusion(),
});
struct VertexRecord {
  cad::Point3 point;
  double startWidth = 0, endWidth = 0, bulge = 0;
  std::int64_t flags = 0;
  bool is3d = false;           // of a 3-D polyline
  bool defaultWidths = false;  // the polyline has default widths: every vertex says its own
  static bool HasWidths(const VertexRecord& vertex) {
    return vertex.defaultWidths || vertex.startWidth != 0.0 || vertex.endWidth != 0.0;
  }
  friend bool operator==(const VertexRecord&, const VertexRecord&) = default;
};
using VertexRows = Rows<VertexRecord>;
inline constexpr auto kVertexLayout = std::to_array({
    VertexRows::Subclass("AcDbVertex"),
    VertexRows::Subclass([](const VertexRecord& record) -> std::string_view {
      return record.is3d ? "AcDb3dPolylineVertex" : "AcDb2dVertex";
    }),
    VertexRows::Point(10, &VertexRecord::point),
    VertexRows::Real(40, &VertexRecord::startWidth).When(VertexRecord::HasWidths),
    VertexRows::Real(41, &VertexRecord::endWidth).When(VertexRecord::HasWidths),
    VertexRows::Real(42, &VertexRecord::bulge).Unless(0),
    VertexRows::Integer(70, &VertexRecord::flags).Within(-32768, 65535),
});

struct SolidRecord : EntityRecord {
  cad::Point3 first, second, third, fourth;
  friend bool operator==(const SolidRecord&, const SolidRecord&) = default;
};
using SolidRows = Rows<SolidRecord>;
inline constexpr auto kSolidLayout = std::to_array({
    SolidRows::Subclass("AcDbTrace"),
    SolidRows::Point(10, &SolidRecord::first),
    SolidRows::Point(11, &SolidRecord::second),
    SolidRows::Point(12, &SolidRecord::third),
    SolidRows::Point(13, &SolidRecord::fourth),
    SolidRows::Thickness(),
    SolidRows::Extrusion(),
});

struct InsertRecord : EntityRecord {
  std::int64_t followers = 0;  // 1 when attributes follow
  std::string name;
  cad::Point3 insertion;
  double sx = 1, sy = 1, sz = 1, rotation = 0;
  std::int64_t columns = 1, rows = 1;  // an array of inserts, kept as read
  friend bool operator==(const InsertRecord&, const InsertRecord&) = default;
};
using InsertRows = Rows<InsertRecord>;
inline constexpr auto kInsertLayout = std::to_array({
    InsertRows::Subclass("AcDbBlockReference"),
    InsertRows::Integer(66, &InsertRecord::followers).Unbounded().Unless(0),
    InsertRows::Text(2, &InsertRecord::name),
    InsertRows::Point(10, &InsertRecord::insertion),
    InsertRows::Real(41, &InsertRecord::sx).Unless(1),
    InsertRows::Real(42, &InsertRecord::sy).Unless(1),
    InsertRows::Real(43, &InsertRecord::sz).Unless(1),
    InsertRows::Angle(50, &InsertRecord::rotation).Unless(0),
    InsertRows::Extrusion(),
    InsertRows::Integer(70, &InsertRecord::columns).Unbounded().ReadOnly(),
    InsertRows::Integer(71, &InsertRecord::rows).Unbounded().ReadOnly(),
});

// A viewport as the file holds it: its view centre in display coordinates, "on" in its flags.
struct ViewportRecord : EntityRecord {
  cad::Point3 center;
  double width = 0, height = 0;
  std::int64_t status = 0, id = 0;
  cad::Point3 displayCenter;
  double viewHeight = 0, twist = 0;
  std::int64_t flags = -1;  // -1 when absent
  friend bool operator==(const ViewportRecord&, const ViewportRecord&) = default;
};
using ViewportRows = Rows<ViewportRecord>;
inline constexpr auto kViewportLayout = std::to_array({
    ViewportRows::Subclass("AcDbViewport"),
    ViewportRows::Point(10, &ViewportRecord::center),
    ViewportRows::Real(40, &ViewportRecord::width),
    ViewportRows::Real(41, &ViewportRecord::height),
    ViewportRows::Integer(68, &ViewportRecord::status),
    // A paper space of many sheets numbers its viewports beyond 16 bits.
    ViewportRows::Integer(69, &ViewportRecord::id).Unbounded(),
    ViewportRows::Point2(12, &ViewportRecord::displayCenter),
    ViewportRows::Fixed(13, "0.0", "0.0"),
    ViewportRows::Fixed(14, "10.0", "10.0"),
    ViewportRows::Fixed(15, "10.0", "10.0"),
    ViewportRows::Fixed(16, "0.0", "0.0", "1.0"),
    ViewportRows::Fixed(17, "0.0", "0.0", "0.0"),
    ViewportRows::Fixed(42, "50.0"),
    ViewportRows::Fixed(43, "0.0"),
    ViewportRows::Fixed(44, "0.0"),
    ViewportRows::Real(45, &ViewportRecord::viewHeight),
    ViewportRows::Fixed(50, "0.0"),
    ViewportRows::Angle(51, &ViewportRecord::twist),
    ViewportRows::Fixed(72, "1000"),
    ViewportRows::Integer(90, &ViewportRecord::flags).Unbounded(),
    ViewportRows::Fixed(1, ""),
    ViewportRows::Fixed(281, "0"),
    ViewportRows::Fixed(71, "1"),
    ViewportRows::Fixed(74, "0"),
    ViewportRows::Fixed(110, "0.0", "0.0", "0.0"),
    ViewportRows::Fixed(111, "1.0", "0.0", "0.0"),
    ViewportRows::Fixed(112, "0.0", "1.0", "0.0"),
    ViewportRows::Fixed(79, "0"),
    ViewportRows::Fixed(146, "0.0"),
});

// ---- Table records ---------------------------------------------------------------------------

// A LAYER record: off is a negative colour, frozen and locked are bits 1 and 4 of the flags.
struct LayerRecord {
  std::string name;
  std::int64_t flags = 0, color = 7;
  std::string linetype;
  std::int64_t plottable = 1, lineweight = -3;
  friend bool operator==(const LayerRecord&, const LayerRecord&) = default;
};
using LayerRows = Rows<LayerRecord>;
inline constexpr auto kLayerLayout = std::to_array({
    LayerRows::Subclass("AcDbSymbolTableRecord"),
    LayerRows::Subclass("AcDbLayerTableRecord"),
    LayerRows::Text(2, &LayerRecord::name),
    LayerRows::Integer(70, &LayerRecord::flags).Within(-32768, 65535),
    LayerRows::Integer(62, &LayerRecord::color),
    LayerRows::Text(6, &LayerRecord::linetype),
    LayerRows::Integer(290, &LayerRecord::plottable).Unbounded().Unless(1),
    LayerRows::Integer(370, &LayerRecord::lineweight),
});

// An LTYPE record; its pattern follows as the groups it was read with.
struct LinetypeRecord {
  std::string name;
  std::int64_t flags = 0;
  std::string description;
  friend bool operator==(const LinetypeRecord&, const LinetypeRecord&) = default;
};
using LinetypeRows = Rows<LinetypeRecord>;
inline constexpr auto kLinetypeLayout = std::to_array({
    LinetypeRows::Subclass("AcDbSymbolTableRecord"),
    LinetypeRows::Subclass("AcDbLinetypeTableRecord"),
    LinetypeRows::Text(2, &LinetypeRecord::name),
    LinetypeRows::Integer(70, &LinetypeRecord::flags).Within(-32768, 65535),
    LinetypeRows::Text(3, &LinetypeRecord::description),
});

struct StyleRecord {
  std::string name;
  std::int64_t flags = 0;
  double height = 0, width = 1, oblique = 0;
  std::int64_t generation = 0;
  double lastHeight = 0;
  std::string fontFile, bigFontFile;
  friend bool operator==(const StyleRecord&, const StyleRecord&) = default;
};
using StyleRows = Rows<StyleRecord>;
inline constexpr auto kStyleLayout = std::to_array({
    StyleRows::Subclass("AcDbSymbolTableRecord"),
    StyleRows::Subclass("AcDbTextStyleTableRecord"),
    StyleRows::Text(2, &StyleRecord::name),
    StyleRows::Integer(70, &StyleRecord::flags).Within(-32768, 65535),
    StyleRows::Real(40, &StyleRecord::height),
    StyleRows::Real(41, &StyleRecord::width),
    StyleRows::Angle(50, &StyleRecord::oblique),
    StyleRows::Integer(71, &StyleRecord::generation).Within(-32768, 65535),
    StyleRows::Real(42, &StyleRecord::lastHeight),
    StyleRows::Text(3, &StyleRecord::fontFile),
    StyleRows::Text(4, &StyleRecord::bigFontFile),
});

// ---- The records of entities, for the writer ------------------------------------------------

LineRecord RecordOf(const cad::Line& line);
CircleRecord RecordOf(const cad::Circle& circle);
CircleRecord RecordOf(const cad::Arc& arc);
TextRecord RecordOf(const cad::Text& text);
TextRecord RecordOf(const cad::AttributeDefinition& definition);
TextRecord RecordOf(const cad::Attribute& attribute);
PointRecord RecordOf(const cad::PointEntity& point);
LwPolylineRecord RecordOf(const cad::LwPolyline& polyline);
PolylineRecord RecordOf(const cad::Polyline& polyline);
VertexRecord RecordOf(const cad::Polyline& polyline, const cad::PolylineVertex& vertex);
SolidRecord RecordOf(const cad::Solid& solid);
InsertRecord RecordOf(const cad::Insert& insert);
ViewportRecord RecordOf(const cad::Viewport& viewport);
// A viewport's record from its members (the sheet's own viewport has no entity).
struct ViewportState {
  cad::Point3 center;
  double width = 0, height = 0;
  int status = 0, id = 0;
  bool display = true;
  cad::Point3 viewCenter;  // model coordinates
  double viewHeight = 0, twist = 0;
};
ViewportRecord ViewportRecordOf(const ViewportState& viewport);

// The common groups of an entity drawn on `layer` in `color`, and the file properties they give.
CommonRecord CommonRecordOf(const cad::EntityFileProps& props, const std::string& layer, int color,
                            bool paper);
cad::EntityFileProps FilePropsOf(const CommonRecord& record);

LayerRecord RecordOf(const cad::Layer& layer);
LinetypeRecord RecordOf(const cad::Linetype& linetype);
StyleRecord RecordOf(const cad::TextStyle& style);

// ---- Reading and writing by the rows -------------------------------------------------------

template <class Record>
void WriteFields(GroupWriter& out, std::type_identity_t<Layout<Record>> layout,
                 const Record& record) {
  for (const Field<Record>& field : layout) {
    if (field.readOnly || (field.written != nullptr && !field.written(record))) continue;
    switch (field.kind) {
      case FieldKind::Subclass:
        out.Verbatim(100, field.nameOf != nullptr ? field.nameOf(record) : field.name);
        break;
      case FieldKind::Fixed:
        out.Verbatim(field.code, field.fixed[0]);
        for (int k = 1; k < 3; ++k)
          if (!field.fixed[k].empty()) out.Verbatim(field.code + 10 * k, field.fixed[k]);
        break;
      case FieldKind::Point: {
        const cad::Point3& p = record.*field.point;
        out.Point(field.code, p.x, p.y, p.z);
        break;
      }
      case FieldKind::Point2: {
        const cad::Point3& p = record.*field.point;
        out.Point2(field.code, p.x, p.y);
        break;
      }
      case FieldKind::Real:
      case FieldKind::Angle: {
        const double value = field.kind == FieldKind::Angle ? DegreesFromRadians(record.*field.real)
                                                            : record.*field.real;
        if (!field.omitDefault || value != field.omitted) out.Real(field.code, value);
        break;
      }
      case FieldKind::Integer: {
        const std::int64_t value = record.*field.integer;
        if (!field.omitDefault || static_cast<double>(value) != field.omitted)
          out.Integer(field.code, value);
        break;
      }
      case FieldKind::Text: {
        const std::string& value = record.*field.text;
        if (!field.omitDefault || !value.empty()) out.Text(field.code, value);
        break;
      }
      case FieldKind::Items: field.writeItems(out, record); break;
    }
  }
}

// Reads `pair` into `record` when it is a group of `field`.
template <class Record>
bool ReadField(const Field<Record>& field, const GroupPair& pair, Record& record,
               const TextDecoder& decoder) {
  const int offset = pair.code - field.code;
  switch (field.kind) {
    case FieldKind::Subclass:
    case FieldKind::Fixed: return false;
    case FieldKind::Point:
    case FieldKind::Point2: {
      cad::Point3& p = record.*field.point;
      if (offset == 0)
        p.x = RealValue(pair);
      else if (offset == 10)
        p.y = RealValue(pair);
      else if (offset == 20 && field.kind == FieldKind::Point)
        p.z = RealValue(pair);
      else
        return false;
      return true;
    }
    case FieldKind::Real:
      if (offset != 0) return false;
      record.*field.real = RealValue(pair);
      return true;
    case FieldKind::Angle:
      if (offset != 0) return false;
      record.*field.real = RadiansFromDegrees(RealValue(pair));
      return true;
    case FieldKind::Integer:
      if (offset != 0) return false;
      record.*field.integer = IntegerValue(pair, field.min, field.max);
      return true;
    case FieldKind::Text:
      if (offset != 0) return false;
      record.*field.text = decoder.Decode(pair.value);
      return true;
    case FieldKind::Items: return field.readItem(record, pair, decoder);
  }
  return false;
}

// The rows from `from` on: the bit of the row that read `pair`, or 0.
template <class Record>
std::uint64_t ReadFieldFrom(Layout<Record> layout, std::size_t from, const GroupPair& pair,
                            Record& record, const TextDecoder& decoder) {
  for (std::size_t row = from; row < layout.size(); ++row) {
    if (!ReadField(layout[row], pair, record, decoder)) continue;
    return row < 64 ? std::uint64_t{1} << row : 0;
  }
  return 0;
}

template <class Record>
std::uint64_t ReadFields(std::type_identity_t<Layout<Record>> layout, const GroupPair* begin,
                         const GroupPair* end, Record& record, const TextDecoder& decoder) {
  std::uint64_t seen = 0;
  for (const GroupPair* pair = begin; pair != end; ++pair)
    seen |= ReadFieldFrom(layout, 0, *pair, record, decoder);
  return seen;
}

// The codes `field` takes whatever their values (none for items and rows never read).
template <class Record>
constexpr int CodesTakenBy(const Field<Record>& field, std::array<int, 3>& codes) {
  switch (field.kind) {
    case FieldKind::Point: codes = {field.code, field.code + 10, field.code + 20}; return 3;
    case FieldKind::Point2: codes = {field.code, field.code + 10, 0}; return 2;
    case FieldKind::Real:
    case FieldKind::Angle:
    case FieldKind::Integer:
    case FieldKind::Text: codes = {field.code, 0, 0}; return 1;
    case FieldKind::Subclass:
    case FieldKind::Fixed:
    case FieldKind::Items: return 0;
  }
  return 0;
}

template <class Record>
constexpr RowsByCode RowsByCodeOf(Layout<Record> layout) {
  RowsByCode rows;
  for (auto& row : rows.row) row = RowsByCode::kNone;
  for (std::size_t i = layout.size(); i-- > 0;) {  // from the last row: the first one wins
    if (layout[i].kind == FieldKind::Items) rows.firstItems = static_cast<std::uint8_t>(i);
    std::array<int, 3> codes{};
    const int count = CodesTakenBy(layout[i], codes);
    for (int k = 0; k < count; ++k)
      if (codes[k] >= 0 && codes[k] < RowsByCode::kCodes)
        rows.row[codes[k]] = static_cast<std::uint8_t>(i);
  }
  return rows;
}

template <class Record>
std::uint64_t ReadFields(std::type_identity_t<Layout<Record>> layout, const RowsByCode& rows,
                         const GroupPair* begin, const GroupPair* end, Record& record,
                         const TextDecoder& decoder) {
  std::uint64_t seen = 0;
  for (const GroupPair* pair = begin; pair != end; ++pair) {
    const std::size_t row = pair->code >= 0 && pair->code < RowsByCode::kCodes
                                ? rows.row[pair->code]
                                : RowsByCode::kNone;
    if (row < rows.firstItems) {
      // No row of items comes first: the row found takes the group.
      ReadField(layout[row], *pair, record, decoder);
      if (row < 64) seen |= std::uint64_t{1} << row;
    } else if (rows.firstItems != RowsByCode::kNone) {
      seen |= ReadFieldFrom(layout, rows.firstItems, *pair, record, decoder);
    }
  }
  return seen;
}

}  // namespace duvra::dxf
