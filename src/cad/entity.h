#pragma once
// Entities: the drawable objects of a space or a block definition.
//
// Every member of an erased entity raises ObjectErased (IsErased() and Handle() excepted).
// Setters mark the document changed and keep the spatial index up to date.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "cad/geometry.h"
#include "cad/object.h"
#include "cad/packed_xdata.h"
#include "cad/value.h"
#include "support/compact_string.h"
#include "support/near_heap.h"

namespace duvra::cad {

class Block;
class Layer;

enum class EntityType : std::uint8_t {
  Line,
  Circle,
  Text,
  Point,
  LwPolyline,  // lightweight polyline
  Polyline,    // heavy 2-D polyline (POLYLINE/VERTEX/SEQEND)
  Region,
  Solid,
  Insert,               // block reference
  Attribute,            // ATTRIB, owned by an insert
  AttributeDefinition,  // ATTDEF, in a block definition
  Viewport,
  Opaque,  // any other entity read from a file, kept verbatim
  Arc,     // read from drawings; drawn, never hit by geometric selection
};

// Each entity type once: the name of its records in drawing files and the object name callers
// compare (case-sensitively). Indexed by the type's value; the opaque record carries its own name.
struct EntityTypeInfo {
  EntityType type;
  std::string_view dxfName;
  std::string_view objectName;
};
inline constexpr EntityTypeInfo kEntityTypes[] = {
    {EntityType::Line, "LINE", "AcDbLine"},
    {EntityType::Circle, "CIRCLE", "AcDbCircle"},
    {EntityType::Text, "TEXT", "AcDbText"},
    {EntityType::Point, "POINT", "AcDbPoint"},
    {EntityType::LwPolyline, "LWPOLYLINE", "AcDbPolyline"},
    {EntityType::Polyline, "POLYLINE", "AcDb2dPolyline"},
    {EntityType::Region, "REGION", "AcDbRegion"},
    {EntityType::Solid, "SOLID", "AcDbSolid"},
    {EntityType::Insert, "INSERT", "AcDbBlockReference"},
    {EntityType::Attribute, "ATTRIB", "AcDbAttribute"},
    {EntityType::AttributeDefinition, "ATTDEF", "AcDbAttributeDefinition"},
    {EntityType::Viewport, "VIEWPORT", "AcDbViewport"},
    {EntityType::Opaque, "", ""},
    {EntityType::Arc, "ARC", "AcDbArc"},
};
inline constexpr const EntityTypeInfo& InfoOf(EntityType type) {
  return kEntityTypes[static_cast<std::size_t>(type)];
}

// The x and y of a point whose z an entity keeps apart (see Entity::StoredZ).
struct PlanPoint {
  double x = 0.0;
  double y = 0.0;
};

// Colour numbers (ACI).
inline constexpr int kColorByBlock = 0;
inline constexpr int kColorByLayer = 256;

// Properties that only the file format needs; kept and written back, never interpreted.
struct EntityFileProps {
  std::string linetype;             // empty = ByLayer (not written)
  double linetypeScale = 1.0;       // 48
  int lineweight = -1;              // 370, -1 = ByLayer
  std::int32_t trueColor = -1;      // 420, -1 = none
  double thickness = 0.0;           // 39
  Point3 extrusion{0.0, 0.0, 1.0};  // 210/220/230
  bool invisible = false;           // 60

  friend bool operator==(const EntityFileProps&, const EntityFileProps&) = default;
};

class Entity : public DbObject {
 public:
  EntityType Type() const { return type_; }
  // DXF type name: "LINE", "CIRCLE", "TEXT", "POINT", "LWPOLYLINE", "POLYLINE", "REGION",
  // "SOLID", "INSERT", "ATTRIB", "ATTDEF", "VIEWPORT", or the opaque record's own type.
  virtual std::string DxfName() const;
  // "AcDbLine", "AcDbCircle", "AcDbText", "AcDbPoint", "AcDbPolyline", "AcDb2dPolyline",
  // "AcDbRegion", "AcDbFace"... compared case-sensitively by callers.
  std::string ObjectName() const;
  std::string EntityName() const { return ObjectName(); }

  bool IsErased() const { return erased_; }
  // Removes the entity from its space and the indexes; it stays in selection sets and later
  // members raise ObjectErased. Erasing twice raises ObjectErased.
  void Erase();
  void Update() const {}  // drawing is refreshed by the window; nothing to do

  // The stored spelling of the layer name.
  const std::string& Layer() const;
  cad::Layer& LayerObject() const;
  // Trims the name; a missing layer is created with colour 7 (or KeyNotFound when the
  // document's autoCreateLayers option is off).
  void SetLayer(std::string_view name);
  int Color() const {
    CheckAlive();
    return color_;
  }
  void SetColor(int aci);  // 0..256, else InvalidInput

  // Extended data of one application (matched case-insensitively; item 0 carries the
  // registered spelling). Absent: both lists empty. "" gives every record, in order.
  XData GetXData(std::string_view application) const;
  // Replaces the whole record of item 0's application (registering it when new). Lists of
  // unequal length, an empty list, or item 0 not 1001 raise GenericFailure; values are
  // converted per code (see xdata::Normalize). A record of item 0 only removes the record.
  void SetXData(const std::vector<std::int16_t>& codes, const std::vector<Value>& values);
  void SetXData(const XData& data) { SetXData(data.codes, data.values); }
  // The same, converting the values where they are rather than in a copy.
  void SetXData(XData&& data);
  // Every record, in the order the applications were first written on this entity.
  std::vector<XData> XDataRecords() const;
  // The same records as stored, for reading them in place; null without records.
  const PackedXData* PackedXDataRecords() const;
  // Gives this entity every record of `other` (an entity of the same document), in their order,
  // in place of its own; the records are shared, not copied.
  void CopyXDataFrom(const Entity& other);

  // The block (space or definition) that holds the entity; for an attribute, the block of its
  // insert.
  Block& OwnerBlock() const;
  // Creation sequence in the document: database order.
  std::uint64_t Sequence() const { return sequence_; }

  // Most entities keep the defaults, which take no memory of their own until changed.
  EntityFileProps& FileProps();
  const EntityFileProps& FileProps() const;
  void SetFileProps(const EntityFileProps& props);

  // Plan bounding box (text and insert extents included); empty for opaque records.
  virtual Box2 PlanExtents() const = 0;

  // A copy of this entity's state, used by transactions to roll back changes.
  virtual std::unique_ptr<Entity> CloneState() const = 0;
  virtual void RestoreState(const Entity& saved);

 protected:
  Entity(cad::Document& document, EntityType type);
  // Checks the entity is alive; raises ObjectErased otherwise. Also checks the document.
  void CheckAlive() const;
  // Called by setters before a change (transaction snapshot) and after it (index, revision).
  void BeforeChange();
  void AfterChange(bool geometryChanged);
  // The common getter: checks the entity is alive, then gives the field.
  template <class Field>
  const Field& Get(const Field& field) const {
    CheckAlive();
    return field;
  }
  // The common setter: checks, snapshots, assigns, then updates the index when the geometry moved.
  template <class Field, class Value>
  void Change(Field& field, Value&& value, bool geometryChanged) {
    CheckAlive();
    BeforeChange();
    field = std::forward<Value>(value);
    AfterChange(geometryChanged);
  }
  // Checked setters: the entity is alive and the value sound (else InvalidInput), then Change.
  void SetPoint(Point3& field, const Point3& p, bool geometryChanged);
  // `what` names the value in the error ("radius", "text height"...).
  void SetPositive(double& field, double value, const char* what, bool geometryChanged);
  // A finite angle in radians, else InvalidInput with `error`.
  void SetFinite(double& field, double radians, const char* error, bool geometryChanged);
  // The z of the entity's insertion point. Most texts and inserts of a drawing lie in its plane:
  // a z other than 0 (bit for bit: -0.0 too) is kept with the extras.
  double StoredZ() const;
  void StoreZ(double z);
  // A point of x and y in the entity and z apart, put together and taken apart.
  Point3 WithStoredZ(const PlanPoint& p) const { return {p.x, p.y, StoredZ()}; }
  PlanPoint StoreWithZ(const Point3& p) {
    StoreZ(p.z);
    return {p.x, p.y};
  }
  // A plain stored value: checked alive, assigned with no undo record and no index update.
  template <class Field, class Value>
  void Store(Field& field, Value value) {
    CheckAlive();
    field = value;
  }
  void CopyCommonFrom(const Entity& other);
  // The block that holds the entity (its owner, or its insert's for an attribute); null for a
  // copy that is no part of a drawing.
  Block* OwnerBlockOrNull() const;

 private:
  // The trimmed application name of item 0, after the checks common to both SetXData.
  static std::string XDataApplication(const std::vector<std::int16_t>& codes,
                                      const std::vector<Value>& values);
  // Stores a converted record whose item 0 is to name `appName`.
  void StoreXData(XData&& record, const std::string& appName);

  friend class Block;
  friend class Document;
  friend class Insert;
  friend class SpatialIndex;
  friend class Transaction;
  friend class TypeLayerIndex;
  friend class UndoJournal;
  // The entity's file properties are not the defaults.
  bool HasOwnFileProps() const;
  // The entity's extended data records, null without; kept with the extras, as most entities
  // have none.
  const PackedXDataRef& XDataRef() const;
  void SetXDataRef(PackedXDataRef records);
  // Gives the entity `records` and returns those it had.
  PackedXDataRef ExchangeXData(PackedXDataRef records);

  // The fields that selections and walks read of every candidate come first, in the first 44
  // bytes of the object; a line's points follow. The small fields fill the bytes after the
  // object's kind without a gap, the layer is a near pointer and the extended data is kept with
  // the extras, so that an entity's data ends at byte 44 and a derived class's first member of 4
  // bytes fills the 4 after it: drawings hold millions of entities, and each step of 8 bytes (the
  // step of the pools' sizes) is tens of megabytes.
  EntityType type_;
  std::int16_t color_ : 15 = kColorByLayer;  // 0..256, as SetColor allows
  bool erased_ : 1 = false;
  // Where the undo step that last noted this entity keeps its state (UndoJournal): later changes
  // in that step need no look-up. Never copied with the entity's state.
  std::uint32_t journalMark_ = 0;
  std::uint32_t sequence_ = 0;
  // The entity's place in the spatial index of its space (kept by the index; the largest number
  // while it has none). Never copied with the entity's state.
  std::uint32_t indexPlace_ = 0xFFFFFFFFu;
  support::NearPointer<cad::Layer> layer_;
};

class Line final : public Entity {
  friend class Block;
  friend class UndoJournal;

 public:
  explicit Line(cad::Document& document);
  Point3 StartPoint() const { return Get(start_); }
  Point3 EndPoint() const { return Get(end_); }
  void SetStartPoint(const Point3& p);
  void SetEndPoint(const Point3& p);
  // Both ends in one change (reversing a line moves its box nowhere).
  void SetPoints(const Point3& start, const Point3& end);
  double Length() const;  // 3-D
  double Angle() const;   // plan, [0, 2*pi)
  Point3 Delta() const;
  // Plan intersection with another line (z interpolated on this line). extend: 0 none,
  // 1 this extended, 2 other extended, 3 both. 0 or 1 point.
  std::vector<Point3> IntersectWith(const Line& other, int extend) const;
  Box2 PlanExtents() const override;
  std::unique_ptr<Entity> CloneState() const override;
  void RestoreState(const Entity& saved) override;

 private:
  Point3 start_, end_;
};

// Shared members of CIRCLE and ARC: the centre and the radius.
class CircularEntity : public Entity {
 public:
  Point3 Center() const { return Get(center_); }
  void SetCenter(const Point3& p) { SetPoint(center_, p, true); }
  double Radius() const { return Get(radius_); }
  void SetRadius(double r) { SetPositive(radius_, r, "radius", true); }  // > 0, else InvalidInput

 protected:
  using Entity::Entity;
  Point3 center_;
  double radius_ = 1.0;
};

class Circle final : public CircularEntity {
  friend class Block;

 public:
  explicit Circle(cad::Document& document);
  double Diameter() const { return 2.0 * Radius(); }
  void SetDiameter(double d) { SetRadius(d / 2.0); }
  Box2 PlanExtents() const override;
  std::unique_ptr<Entity> CloneState() const override;
  void RestoreState(const Entity& saved) override;
};

// An arc of a circle, counter-clockwise from the start to the end angle (radians, as read).
class Arc final : public CircularEntity {
  friend class Block;

 public:
  explicit Arc(cad::Document& document);
  double StartAngle() const { return Get(start_); }
  double EndAngle() const { return Get(end_); }
  void SetAngles(double startRadians, double endRadians);
  Box2 PlanExtents() const override;
  std::unique_ptr<Entity> CloneState() const override;
  void RestoreState(const Entity& saved) override;

 private:
  double start_ = 0.0;
  double end_ = 0.0;
};

// Text alignment numbers (automation numbering): 0 left, 1 center, 2 right, 3 aligned,
// 4 middle, 5 fit, 6 top left ... 14 bottom right. Only 0 and 4 are used by commands; the
// others are stored and drawn approximately.
struct TextAlignment {
  static constexpr int kLeft = 0;
  static constexpr int kCenter = 1;
  static constexpr int kRight = 2;
  static constexpr int kAligned = 3;
  static constexpr int kMiddle = 4;
  static constexpr int kFit = 5;
  static constexpr int kBottomRight = 14;
};

// How a text is laid out apart from its place, height and angle.
struct TextForm {
  int alignment = TextAlignment::kLeft;
  int generation = 0;
  double widthFactor = 1.0;
  double oblique = 0.0;
};

// A text's style, form and height, and for an attribute or its definition the tag, flags and
// field length, which all the attributes made from one definition share. Texts point to one
// stored copy of each look in use (see Document::StoredTextLook), as a drawing holds millions of
// texts and a few looks (drawings use a few heights); no style, the default form and height and
// no tag are no stored copy at all.
struct TextLook {
  // The name of one of the document's text styles, whose records stay as long as it does.
  const std::string* style = nullptr;
  TextForm form;
  double height = 1.0;
  // One of the document's stored tags (see Document::StoredTag); null: the empty tag.
  const std::string* tag = nullptr;
  int mode = 0;  // AttributeMode flags
  int fieldLength = 0;
};

// Shared members of TEXT, ATTRIB and ATTDEF. Points are stored as set: the insertion point is
// never recomputed from the alignment point. Most texts have their alignment point at their
// insertion point, which then takes no memory of its own.
class TextEntity : public Entity {
 public:
  std::string_view TextString() const {
    return Get(text_).View();
  }  // verbatim: trailing blanks and "%%c" kept
  void SetTextString(std::string_view text);
  Point3 InsertionPoint() const {
    CheckAlive();
    return StoredInsertion();
  }
  void SetInsertionPoint(const Point3& p);
  Point3 TextAlignmentPoint() const {
    CheckAlive();
    return StoredAlignmentPoint();
  }
  void SetTextAlignmentPoint(const Point3& p);
  int Alignment() const { return Get(Form()).alignment; }
  void SetAlignment(int alignment);  // 0..14, else InvalidInput
  double Height() const { return Get(Look()).height; }
  void SetHeight(double height);                      // > 0, else InvalidInput
  double Rotation() const { return Get(rotation_); }  // radians
  void SetRotation(double radians);
  // The stored spelling of the style name; setting trims and creates a missing style
  // (font file = name).
  const std::string& StyleName() const;
  void SetStyleName(std::string_view name);
  double ScaleFactor() const { return Get(Form()).widthFactor; }  // width factor (41)
  void SetScaleFactor(double factor);
  double ObliqueAngle() const { return Get(Form()).oblique; }  // radians (51)
  void SetObliqueAngle(double radians);
  // 71 (2 backward, 4 upside down), stored only
  int TextGenerationFlag() const { return Get(Form()).generation; }
  void SetTextGenerationFlag(int flags);

  TextPlacement Placement() const;
  // Corners of the approximate text box (see TextBoxCorners).
  std::vector<Point3> BoxCorners() const;
  Box2 PlanExtents() const override;

 protected:
  TextEntity(cad::Document& document, EntityType type);
  void CopyTextFrom(const TextEntity& other);
  // The stored look, or the defaults.
  const TextLook& Look() const;
  // The look with one field changed.
  template <class Field>
  TextLook LookWith(Field TextLook::*field, std::type_identity_t<Field> value) const;
  // The attribute fields of the look: the tag's stored spelling (empty when none), the flags and
  // the field length.
  const std::string& StoredTag() const;
  // A tag as an attribute's setter takes it: trimmed; empty or with an inner blank, InvalidInput.
  void SetAttributeTag(std::string_view tag);
  // Attribute flags, not negative (else InvalidInput).
  void SetAttributeMode(int mode, bool geometryChanged);
  // The field length is a plain stored value: set with no undo record of its own.
  void StoreFieldLength(int length);

 private:
  friend class Block;
  friend class Insert;
  friend class UndoJournal;
  const TextForm& Form() const { return Look().form; }
  void SetForm(const TextForm& form, bool geometryChanged);
  const std::string* Style() const { return Look().style; }
  // Changes the look as a setter does (undo record, index update).
  void SetLook(const TextLook& look, bool geometryChanged);
  // Gives the entity the stored copy of `look`, with no undo record and no index update.
  void StoreLook(const TextLook& look);
  // The document's active style with the default form and `height` (the rest of the look kept).
  void TakeActiveStyle(double height = 1.0);
  // The look of `other` with its height times `heightScale`.
  void TakeLookOf(const TextEntity& other, double heightScale);
  void StoreTag(const std::string& storedTag);
  void StoreMode(int mode);
  Point3 StoredInsertion() const { return WithStoredZ(insertion_); }
  Point3 StoredAlignmentPoint() const;
  // Both points, the alignment point kept apart only when it is not the insertion point.
  void StorePoints(const Point3& insertion, const Point3& alignment);
  // The plan extents with the cosine and sine of the rotation given.
  Box2 TurnedExtents(double cosine, double sine) const;

  // First, in the 4 bytes after the entity's own fields.
  support::NearPointer<const TextLook> look_;  // one of the document's stored looks; null: defaults
  support::CompactString text_;                // most texts are short: no heap block of their own
  PlanPoint insertion_;                        // its z apart
  double rotation_ = 0.0;
};

class Text final : public TextEntity {
 public:
  explicit Text(cad::Document& document);
  std::unique_ptr<Entity> CloneState() const override;
  void RestoreState(const Entity& saved) override;
};

// Attribute flags (DXF 70 of ATTDEF/ATTRIB; also the automation mode).
struct AttributeMode {
  static constexpr int kNormal = 0;
  static constexpr int kInvisible = 1;
  static constexpr int kConstant = 2;
  static constexpr int kVerify = 4;
  static constexpr int kPreset = 8;
};

class AttributeDefinition final : public TextEntity {
  friend class Block;

 public:
  explicit AttributeDefinition(cad::Document& document);
  const std::string& TagString() const {
    CheckAlive();
    return StoredTag();
  }                                         // case kept
  void SetTagString(std::string_view tag);  // trimmed; empty or inner blank: InvalidInput
  const std::string& PromptString() const { return Get(prompt_); }
  void SetPromptString(std::string_view prompt) { Change(prompt_, prompt, false); }
  int Mode() const { return Get(Look()).mode; }
  void SetMode(int mode);
  bool Invisible() const { return (Mode() & AttributeMode::kInvisible) != 0; }
  bool Constant() const { return (Mode() & AttributeMode::kConstant) != 0; }
  int FieldLength() const { return Get(Look()).fieldLength; }  // 73, stored only
  void SetFieldLength(int length);
  std::unique_ptr<Entity> CloneState() const override;
  void RestoreState(const Entity& saved) override;

 private:
  std::string prompt_;
};

class Attribute final : public TextEntity {
 public:
  explicit Attribute(cad::Document& document);
  const std::string& TagString() const {
    CheckAlive();
    return StoredTag();
  }                                              // case kept
  void SetTagString(std::string_view tag);       // for the reader; trimmed, InvalidInput if bad
  int Mode() const { return Get(Look()).mode; }  // flags as copied from the definition
  void SetMode(int mode);
  bool Invisible() const { return (Mode() & AttributeMode::kInvisible) != 0; }
  void SetInvisible(bool invisible);
  int FieldLength() const { return Get(Look()).fieldLength; }
  void SetFieldLength(int length);
  class Insert& OwnerInsert() const;
  std::unique_ptr<Entity> CloneState() const override;
  void RestoreState(const Entity& saved) override;

 private:
  friend class Insert;
  friend class Block;
  friend class Document;
  // The insert is the attribute's owner (null for a copy that is no part of a drawing).
  class Insert* OwnerInsertOrNull() const;
};

class PointEntity final : public Entity {
  friend class Block;

 public:
  explicit PointEntity(cad::Document& document);
  Point3 Coordinates() const { return Get(point_); }
  void SetCoordinates(const Point3& p);
  Box2 PlanExtents() const override;
  std::unique_ptr<Entity> CloneState() const override;
  void RestoreState(const Entity& saved) override;

 private:
  Point3 point_;
};

struct LwVertex {
  double x = 0.0;
  double y = 0.0;
  double startWidth = 0.0;  // 40
  double endWidth = 0.0;    // 41
  double bulge = 0.0;       // 42
  friend bool operator==(const LwVertex&, const LwVertex&) = default;
};

class LwPolyline final : public Entity {
  friend class Block;

 public:
  explicit LwPolyline(cad::Document& document);
  const std::vector<LwVertex>& Vertices() const { return Get(vertices_); }
  void SetVertices(std::vector<LwVertex> vertices);  // at least 1, else InvalidInput
  std::size_t NumberOfVertices() const { return Vertices().size(); }
  // x, y pairs.
  std::vector<double> Coordinates() const;
  void SetCoordinates(const std::vector<double>& xy);  // even count >= 2, else GenericFailure
  Point3 Coordinate(std::size_t i) const;  // z = elevation; SubscriptOutOfRange past the end
  double Bulge(std::size_t i) const;
  void SetBulge(std::size_t i, double bulge);
  void SetWidth(std::size_t i, double startWidth, double endWidth);
  bool Closed() const { return Get(closed_); }
  void SetClosed(bool closed) { Change(closed_, closed, true); }
  double Elevation() const { return Get(elevation_); }
  void SetElevation(double z) { Change(elevation_, z, false); }
  double ConstantWidth() const { return Get(constantWidth_); }  // 43, -1 when absent
  void SetConstantWidth(double width) { Change(constantWidth_, width, false); }
  // 70 other than closed (e.g. 128 plinegen), stored only
  int Flags() const { return Get(flags_); }
  void SetFlags(int flags);
  double Area() const;  // implicitly closed, bulges included
  Box2 PlanExtents() const override;
  std::unique_ptr<Entity> CloneState() const override;
  void RestoreState(const Entity& saved) override;

 private:
  std::vector<LwVertex> vertices_;
  bool closed_ = false;
  double elevation_ = 0.0;
  double constantWidth_ = -1.0;
  int flags_ = 0;
};

struct PolylineVertex {
  Point3 point;
  double startWidth = 0.0;
  double endWidth = 0.0;
  double bulge = 0.0;
  int flags = 0;        // VERTEX 70, stored only
  HandleId handle = 0;  // the VERTEX record's handle (assigned on creation)
  friend bool operator==(const PolylineVertex&, const PolylineVertex&) = default;
};

// Heavy 2-D polyline (what AddPolyline makes).
class Polyline final : public Entity {
  friend class Block;

 public:
  explicit Polyline(cad::Document& document);
  const std::vector<PolylineVertex>& Vertices() const { return Get(vertices_); }
  // Vertices without handles get new ones.
  void SetVertices(std::vector<PolylineVertex> vertices);
  std::size_t NumberOfVertices() const { return Vertices().size(); }
  // x, y, z triples.
  std::vector<double> Coordinates() const;
  void SetCoordinates(const std::vector<double>& xyz);  // multiple of 3, >= 3 values
  Point3 Coordinate(std::size_t i) const;               // SubscriptOutOfRange past the end
  double Bulge(std::size_t i) const;
  void SetBulge(std::size_t i, double bulge);
  // i from 0 to NumberOfVertices()-1 (a repeated closing vertex included).
  void SetWidth(std::size_t i, double startWidth, double endWidth);
  void GetWidth(std::size_t i, double& startWidth, double& endWidth) const;
  bool Closed() const { return Get(closed_); }
  void SetClosed(bool closed) { Change(closed_, closed, true); }
  // z of the polyline (30 of the POLYLINE record)
  double Elevation() const { return Get(elevation_); }
  void SetElevation(double z) { Change(elevation_, z, false); }
  int Flags() const { return Get(flags_); }  // 70 other than closed, stored only
  void SetFlags(int flags);
  // 40/41 of the POLYLINE record
  double DefaultStartWidth() const { return Get(defaultStartWidth_); }
  double DefaultEndWidth() const { return Get(defaultEndWidth_); }
  void SetDefaultWidths(double startWidth, double endWidth);
  HandleId SeqEndHandle() const { return seqEnd_; }
  void SetSeqEndHandle(HandleId handle) { seqEnd_ = handle; }  // for the file reader
  double Area() const;
  Box2 PlanExtents() const override;
  std::unique_ptr<Entity> CloneState() const override;
  void RestoreState(const Entity& saved) override;

 private:
  friend class Document;
  std::vector<PolylineVertex> vertices_;
  bool closed_ = false;
  double elevation_ = 0.0;
  int flags_ = 0;
  double defaultStartWidth_ = 0.0, defaultEndWidth_ = 0.0;
  HandleId seqEnd_ = 0;
};

// A region: plan loops of straight edges. Created by the region command and by the reader
// from a saved region; ACIS regions of other programs are opaque records instead.
class Region final : public Entity {
  friend class Block;

 public:
  explicit Region(cad::Document& document);
  const std::vector<std::vector<Point3>>& Loops() const { return Get(loops_); }
  void SetLoops(std::vector<std::vector<Point3>> loops);
  // Marks the combined outer region of a multi-face result.
  bool IsOuter() const { return Get(outer_); }
  void SetOuter(bool outer);
  double Area() const;  // sum of the loops' absolute areas
  Box2 PlanExtents() const override;
  std::unique_ptr<Entity> CloneState() const override;
  void RestoreState(const Entity& saved) override;

 private:
  std::vector<std::vector<Point3>> loops_;
  bool outer_ = false;
};

// Four corners as given (p3 = p4 gives a triangle); drawn p1, p2, p4, p3.
class Solid final : public Entity {
  friend class Block;

 public:
  explicit Solid(cad::Document& document);
  Point3 Coordinate(std::size_t i) const;  // 0..3, SubscriptOutOfRange otherwise
  void SetCoordinate(std::size_t i, const Point3& p);
  Box2 PlanExtents() const override;
  std::unique_ptr<Entity> CloneState() const override;
  void RestoreState(const Entity& saved) override;

 private:
  Point3 corners_[4];
};

// The attribute references an insert owns, in their order, with the handle of the record that
// ends them in a file. Most inserts have none, which then take one null pointer; the others keep
// the count, the handle and the references in one block of their own.
class AttributeList {
 public:
  AttributeList() = default;
  AttributeList(const AttributeList&) = delete;
  AttributeList& operator=(const AttributeList&) = delete;
  ~AttributeList();

  std::size_t Size() const { return block_ != nullptr ? block_->count : 0; }
  Attribute* operator[](std::size_t i) const { return Items()[i]; }
  Attribute* const* Begin() const { return Items(); }
  Attribute* const* End() const { return Items() + Size(); }
  // Room for `count` references in all, so that appending them moves none.
  void Reserve(std::size_t count);
  void Append(std::unique_ptr<Attribute> attribute);
  HandleId SeqEnd() const { return block_ != nullptr ? block_->seqEnd : 0; }
  void SetSeqEnd(HandleId handle);

 private:
  struct Header {
    std::uint32_t count;
    std::uint32_t capacity;
    HandleId seqEnd;
  };
  static_assert(sizeof(Header) % alignof(Attribute*) == 0);
  Attribute** Items() const {
    return block_ != nullptr ? reinterpret_cast<Attribute**>(block_ + 1) : nullptr;
  }
  // Moves the references into a block with room for `capacity` of them.
  void Regrow(std::size_t capacity);

  Header* block_ = nullptr;
};

// The live (not erased) attribute references of an insert, walked in place without copying the
// list: the insert must not gain or lose attributes during the walk.
class AttributeWalk {
 public:
  using Stored = Attribute* const*;
  class Iterator {
   public:
    Iterator(Stored at, Stored end) : at_(at), end_(end) { SkipErased(); }
    Attribute* operator*() const { return *at_; }
    Iterator& operator++() {
      ++at_;
      SkipErased();
      return *this;
    }
    bool operator==(const Iterator& other) const { return at_ == other.at_; }

   private:
    void SkipErased() {
      while (at_ != end_ && (*at_)->IsErased()) ++at_;
    }
    Stored at_, end_;
  };
  AttributeWalk(Stored begin, Stored end) : begin_(begin), end_(end) {}
  // A range for loop needs these two names.
  Iterator begin() const { return {begin_, end_}; }  // NOLINT(readability-identifier-naming)
  Iterator end() const { return {end_, end_}; }      // NOLINT(readability-identifier-naming)

 private:
  Stored begin_, end_;
};

class Insert final : public Entity {
 public:
  explicit Insert(cad::Document& document);
  // The definition's stored spelling.
  const std::string& Name() const;
  Block& BlockDefinition() const;
  Point3 InsertionPoint() const {
    CheckAlive();
    return StoredInsertion();
  }
  void SetInsertionPoint(const Point3& p);
  double XScaleFactor() const { return CheckedScale().x; }
  double YScaleFactor() const { return CheckedScale().y; }
  double ZScaleFactor() const { return CheckedScale().z; }
  void SetXScaleFactor(double s) { SetScale(&Point3::x, s); }
  void SetYScaleFactor(double s) { SetScale(&Point3::y, s); }
  void SetZScaleFactor(double s) { SetScale(&Point3::z, s); }
  double Rotation() const { return Get(rotation_); }  // radians
  void SetRotation(double radians);
  bool HasAttributes() const;
  // The attribute references in definition order (file order after a load); empty if none.
  std::vector<Attribute*> GetAttributes() const;
  // The same references walked in place, for callers that only read or count them.
  AttributeWalk Attributes() const;
  // For the reader: appends an empty attribute reference (tag must be set by the caller).
  Attribute& AppendAttribute();
  HandleId SeqEndHandle() const { return attributes_.SeqEnd(); }
  // For the file reader.
  void SetSeqEndHandle(HandleId handle) { attributes_.SetSeqEnd(handle); }
  // Block coordinates -> space coordinates.
  Point3 Transform(const Point3& blockPoint) const;
  Box2 PlanExtents() const override;  // transformed block extents and visible attributes
  std::unique_ptr<Entity> CloneState() const override;
  void RestoreState(const Entity& saved) override;

 private:
  friend class Block;
  friend class Document;
  friend class UndoJournal;
  // A scale factor other than 0, else InvalidInput.
  void SetScale(double Point3::*axis, double s);
  // The x, y and z scale factors. Most inserts keep all three at 1, which then take no memory of
  // their own: the others keep theirs with the extras.
  Point3 Scale() const;
  Point3 CheckedScale() const {
    CheckAlive();
    return Scale();
  }
  void StoreScale(const Point3& scale);
  Point3 StoredInsertion() const { return WithStoredZ(insertion_); }
  // The rotation's cosine and sine, worked out once for all the points of one insert.
  struct Turn {
    double cos, sin;
  };
  Turn RotationTurn() const;
  Point3 Transform(const Point3& blockPoint, const Turn& turn) const;
  // An attribute reference appended on the insert's layer, with no look yet and the change not
  // yet told: the caller gives it its look and tells the change once for all it appends.
  Attribute& NewAttribute();
  support::NearPointer<Block> definition_;  // first, in the 4 bytes after the entity's fields
  PlanPoint insertion_;                     // its z apart
  double rotation_ = 0.0;
  AttributeList attributes_;
};

// A paper-space viewport. Centre, width and height are in paper units; the view centre is in
// model coordinates (before the twist), the view height in model units.
class Viewport final : public Entity {
  friend class Block;

 public:
  explicit Viewport(cad::Document& document);
  Point3 Center() const { return Get(center_); }
  void SetCenter(const Point3& p) { Change(center_, p, true); }
  double Width() const { return Get(width_); }
  void SetWidth(double w);
  double Height() const { return Get(height_); }
  void SetHeight(double h);
  bool Display() const { return Get(display_); }  // on
  void SetDisplay(bool on) { Change(display_, on, false); }
  // Model plan coordinates (DXF 12/22 are display coordinates).
  Point3 ViewCenter() const { return Get(viewCenter_); }
  void SetViewCenter(const Point3& p) { Change(viewCenter_, p, false); }
  double ViewHeight() const { return Get(viewHeight_); }
  void SetViewHeight(double h);
  double TwistAngle() const { return Get(twist_); }  // radians
  void SetTwistAngle(double radians) { Change(twist_, radians, false); }
  int Id() const { return Get(id_); }  // DXF 69; 1 is the overall paper viewport
  void SetId(int id);
  int Status() const { return Get(status_); }  // DXF 68
  void SetStatus(int status);
  Box2 PlanExtents() const override;  // the paper rectangle
  std::unique_ptr<Entity> CloneState() const override;
  void RestoreState(const Entity& saved) override;

 private:
  Point3 center_;
  double width_ = 0.0, height_ = 0.0;
  bool display_ = true;
  Point3 viewCenter_;
  double viewHeight_ = 1.0;
  double twist_ = 0.0;
  int id_ = 0;
  int status_ = 0;
};

// An entity of a type the database does not model, kept verbatim (all groups after the
// handle and owner, except layer 8, colour 62 and xdata, which are members of Entity).
class OpaqueEntity final : public Entity {
  friend class Block;

 public:
  explicit OpaqueEntity(cad::Document& document);
  std::string DxfName() const override;
  void SetDxfName(std::string name);
  const GroupCodes& Codes() const { return Get(codes_); }
  void SetCodes(GroupCodes codes) { Change(codes_, std::move(codes), false); }
  Box2 PlanExtents() const override { return {}; }
  std::unique_ptr<Entity> CloneState() const override;
  void RestoreState(const Entity& saved) override;

 private:
  std::string dxfName_;
  GroupCodes codes_;
};

// Case-insensitive DXF type name -> type ("LINE", "POLYLINE" heavy only...). Opaque when
// the name is not one the database models.
EntityType EntityTypeFromDxfName(std::string_view name);

}  // namespace duvra::cad
