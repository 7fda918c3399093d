/*
 * Implements the drawing entities: the state they share (layer, colour, extended data, file
 * properties, owner) and the geometry, editing and snapshots of each kind. A typical edit checks
 * that the entity is alive, validates the input, tells the document that a change is coming,
 * writes the field, then reports it with a flag for whether the plan geometry moved. Because
 * validation comes before the first write, refused input leaves the entity as it was. Values that
 * are usually at their default live in an optional extras block, made when first needed and
 * offered for removal when one is cleared. CloneState builds a separate copy of the state, and
 * RestoreState writes such a copy back without any notice to the document.
 */
#include "cad/entity.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <cctype>
#include <cmath>
#include <numbers>
#include <type_traits>

#include "cad/block.h"
#include "cad/document.h"
#include "cad/error.h"
#include "cad/input_checks.h"
#include "cad/names.h"
#include "cad/tables.h"
#include "cad/transaction.h"
#include "support/address_sanitizer.h"

namespace duvra::cad {

namespace {

// Checks a tag: trimmed, non-empty, no inner blank. Returns the trimmed tag.
std::string ValidTag(std::string_view tag) {
  std::string trimmed = TrimName(tag);
  if (trimmed.empty()) Raise(ErrorKind::InvalidInput, "Invalid attribute tag: empty");
  // The outer blanks are gone by now, so " WIDTH " passes as WIDTH while "ROOM NO" is refused.
  if (trimmed.find_first_of(" \t") != std::string::npos)
    Raise(ErrorKind::InvalidInput, "Invalid attribute tag: \"" + trimmed + "\"");
  return trimmed;
}

// Size used for the limit per entity: a text counts its length plus 2, any other value a flat 8,
// and the codes count nothing. A record with the text "ABC" and one number comes to 5 + 8 = 13.
std::size_t XDataBytes(const XData& record) {
  std::size_t bytes = 0;
  for (const Value& v : record.values) bytes += v.IsText() ? v.Text().size() + 2 : 8;
  return bytes;
}

// The item at `i`, or SubscriptOutOfRange.
template <class Items>
auto& ItemAt(Items& items, std::size_t i) {
  // Indices start at 0, so with four items 3 passes and 4 raises. The check comes before the
  // access because operator[] makes none, and the returned reference keeps the constness of the
  // container.
  if (i >= std::size(items)) Raise(ErrorKind::SubscriptOutOfRange, "Subscript out of range");
  return items[i];
}

// Takes the vertex by value and returns the altered copy, so the stored vertex stays untouched
// until the caller hands the copy to Change.
template <class Vertex>
Vertex WithWidths(Vertex vertex, double startWidth, double endWidth) {
  vertex.startWidth = startWidth;
  vertex.endWidth = endWidth;
  return vertex;
}

// The vertices for a flat list of `stride` coordinates each (GenericFailure with `error` for a
// bad count); those that replace an existing vertex keep its other fields.
template <class Vertex, class Place>
std::vector<Vertex> VerticesFromFlat(const std::vector<Vertex>& existing,
                                     const std::vector<double>& flat, std::size_t stride,
                                     const char* error, Place place) {
  // The first test is needed for an empty list, since 0 % stride is 0 and would pass the second.
  // With a stride of 2, five numbers are refused and six make three vertices.
  if (flat.size() < stride || flat.size() % stride != 0) Raise(ErrorKind::GenericFailure, error);
  std::vector<Vertex> vertices(flat.size() / stride);
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    // The whole old vertex is copied first and only its coordinates are overwritten, so bulge,
    // widths and, in a heavy polyline, the handle survive by index. Going from five vertices to
    // three drops the last two; going from three to five gives the new ones default fields.
    if (i < existing.size()) vertices[i] = existing[i];
    place(vertices[i], &flat[stride * i]);
  }
  return vertices;
}

// An unchecked downcast: the caller must know that the entity really is a T, as RestoreState does
// when it is given a snapshot of the same type.
template <class T>
const T& As(const Entity& e) {
  return static_cast<const T&>(e);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Entity

Entity::Entity(cad::Document& document, EntityType type)
    : DbObject(document, ObjectKind::Entity), type_(type) {}

// The table lists each type once, at the place of its value.
static_assert(std::size(kEntityTypes) == static_cast<std::size_t>(EntityType::Arc) + 1);
// The assertion above takes Arc for the last enumerator, so a type added after it must take Arc's
// place there. This one then stops the build when a row is out of order or listed twice.
static_assert([] {
  for (std::size_t i = 0; i < std::size(kEntityTypes); ++i)
    if (static_cast<std::size_t>(kEntityTypes[i].type) != i) return false;
  return true;
}());

// The near heap aligns every entity to 8 bytes only.
template <class... Entities>
constexpr bool kAlignedForPools = ((alignof(Entities) <= support::near_heap_detail::kAlignment) &&
                                   ...);
// The list is kept by hand: a new entity class has to be added here, or its alignment goes
// unchecked.
static_assert(
    kAlignedForPools<Line, Circle, Arc, Text, AttributeDefinition, Attribute, PointEntity,
                     LwPolyline, Polyline, Region, Solid, Insert, Viewport, OpaqueEntity>);

// Records are shrunk elsewhere, never grown: these are the sizes a change must not pass. (Under
// the address sanitizer near pointers are plain pointers, and entities larger.)
#if !defined(DUVRA_ADDRESS_SANITIZER)
static_assert(sizeof(void*) != 8 ||
              (sizeof(Circle) <= 80 && sizeof(Arc) <= 96 && sizeof(Text) <= 80 &&
               sizeof(AttributeDefinition) <= 112 && sizeof(Attribute) <= 80 &&
               sizeof(PointEntity) <= 72 && sizeof(LwPolyline) <= 104 && sizeof(Polyline) <= 120 &&
               sizeof(Region) <= 80 && sizeof(Solid) <= 144 && sizeof(Insert) <= 80 &&
               sizeof(Viewport) <= 144 && sizeof(OpaqueEntity) <= 104));
#endif

std::string Entity::DxfName() const { return std::string(InfoOf(type_).dxfName); }

// Known types take their name from the table. An opaque entity has its name derived from DxfName:
// the first letter stays as it is and the rest become lower case, so HATCH gives AcDbHatch.
std::string Entity::ObjectName() const {
  CheckAlive();
  if (type_ != EntityType::Opaque) return std::string(InfoOf(type_).objectName);
  std::string name = DxfName();
  // The cast to unsigned char is required: std::tolower is undefined for negative arguments other
  // than EOF, and a non-ASCII byte is negative where char is signed.
  for (std::size_t i = 1; i < name.size(); ++i)
    name[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
  return "AcDb" + name;
}

// Called before an entity is read or changed through most of its public methods. A closed document
// is reported ahead of an erased entity.
void Entity::CheckAlive() const {
  Document().CheckOpen();
  if (erased_) Raise(ErrorKind::ObjectErased, "Object was erased");
}

// The document is told twice: first while the entity still counts as alive, then once it is marked
// erased. Nothing is freed here, and a second call raises ObjectErased from CheckAlive.
void Entity::Erase() {
  CheckAlive();
  Document().NoteErasing(*this);
  erased_ = true;
  Document().OnEntityErased(*this);
}

// The entity stores a pointer to its layer, not a name, so the text returned is the layer's own.
const std::string& Entity::Layer() const {
  CheckAlive();
  return layer_->Name();
}

cad::Layer& Entity::LayerObject() const {
  CheckAlive();
  return *layer_;
}

// Looks the layer up by name and moves the entity to it. An unknown name either adds the layer or
// raises KeyNotFound, depending on the document's autoCreateLayers option.
void Entity::SetLayer(std::string_view name) {
  CheckAlive();
  cad::Document& doc = Document();
  cad::Layer* layer = doc.Layers().Find(name);
  if (layer == nullptr) {
    if (!doc.Options().autoCreateLayers)
      Raise(ErrorKind::KeyNotFound, "Key not found: layer \"" + std::string(name) + "\"");
    layer = &doc.Layers().Add(name);
  }
  // Layers are compared as objects after the look-up, so naming the current layer again records no
  // change and sends no notice.
  if (layer == layer_) return;
  BeforeChange();
  // The old layer has to be kept here, because by the time the document is told of the move the
  // entity already points to the new one.
  cad::Layer* old = layer_;
  layer_ = layer;
  doc.OnEntityLayerChanged(*this, old);
  AfterChange(false);
}

// Accepts 0 to 256 inclusive, which fits the 16-bit field. The colour has its own notice to the
// document in place of BeforeChange, and it must come while the old colour is still set.
void Entity::SetColor(int aci) {
  CheckAlive();
  if (aci < 0 || aci > 256) Raise(ErrorKind::InvalidInput, "Invalid colour " + std::to_string(aci));
  Document().NoteColorChanging(*this);
  color_ = static_cast<std::int16_t>(aci);
  AfterChange(false);
}

// A name returns that application's record, or an empty result when there is none. A name that is
// blank after trimming returns the records of all applications joined into one list, in stored
// order.
XData Entity::GetXData(std::string_view application) const {
  CheckAlive();
  XData result;
  const PackedXDataRef& records = XDataRef();
  if (!records) return result;
  const std::string wanted = TrimName(application);
  if (!wanted.empty()) {
    // Find answers with an index, and one that is not below RecordCount means the application has
    // no record.
    const std::size_t k = records->Find(wanted);
    return k < records->RecordCount() ? records->Record(k) : result;
  }
  for (std::size_t k = 0; k < records->RecordCount(); ++k) records->AppendRecord(k, result);
  return result;
}

// Items are converted into a local record first, so a value that cannot be converted raises before
// anything on the entity has changed.
void Entity::SetXData(const std::vector<std::int16_t>& codes, const std::vector<Value>& values) {
  CheckAlive();
  const std::string appName = XDataApplication(codes, values);
  XData record;
  record.codes.reserve(codes.size());
  record.values.reserve(codes.size());
  record.Append(xdata::kAppName, Value());  // name filled in once everything converted
  // Starts at 1 because XDataApplication has already checked item 0. One call stores one
  // application's record, so a further application code is refused instead of starting a second
  // record.
  for (std::size_t k = 1; k < codes.size(); ++k) {
    if (codes[k] == xdata::kAppName)
      Raise(ErrorKind::GenericFailure, "Invalid extended data: a second application item");
    record.Append(codes[k], xdata::Normalize(codes[k], values[k]));
  }
  StoreXData(std::move(record), appName);
}

// Converts the caller's lists in place, without building a second record. If an item is refused
// the entity is unchanged, but the caller's data is left with item 0 blanked and the items before
// the bad one converted.
void Entity::SetXData(XData&& data) {
  CheckAlive();
  // The name must be read before the next line blanks item 0.
  const std::string appName = XDataApplication(data.codes, data.values);
  data.values[0] = Value();  // name filled in once everything converted
  for (std::size_t k = 1; k < data.codes.size(); ++k) {
    if (data.codes[k] == xdata::kAppName)
      Raise(ErrorKind::GenericFailure, "Invalid extended data: a second application item");
    xdata::NormalizeInPlace(data.codes[k], data.values[k]);
  }
  StoreXData(std::move(data), appName);
}

// Checks the shape of the data and returns the trimmed application name. The first test makes the
// later ones possible: with both lists non-empty and equally long, item 0 exists in each.
std::string Entity::XDataApplication(const std::vector<std::int16_t>& codes,
                                     const std::vector<Value>& values) {
  if (codes.empty() || codes.size() != values.size())
    Raise(ErrorKind::GenericFailure, "Invalid extended data: lists of unequal length or empty");
  if (codes[0] != xdata::kAppName)
    Raise(ErrorKind::GenericFailure, "Invalid extended data: item 0 must be the application");
  std::string appName = TrimName(values[0].ToTextVB());
  if (appName.empty() || appName.size() > xdata::kMaxAppNameLength)
    Raise(ErrorKind::InvalidInput, "Invalid application name \"" + appName + "\"");
  return appName;
}

// Replaces or adds the record of one application, leaving the others. The record must hold at
// least item 0, whose value is overwritten here with the registered name.
void Entity::StoreXData(XData&& record, const std::string& appName) {
  const PackedXData* current = XDataRef().get();
  const std::size_t count = current != nullptr ? current->RecordCount() : 0;
  const std::size_t existing = current != nullptr ? current->Find(appName) : 0;
  // The total is that of the entity after the change, so the record being replaced is left out.
  // With A at 9000 bytes and B at 6000, a new A of 9500 counts as 15500, not 24500. Without
  // current data the count is 0 and the loop does not run.
  std::size_t total = XDataBytes(record);
  for (std::size_t k = 0; k < count; ++k)
    if (k != existing) total += current->LimitBytes(k);
  if (total > xdata::kMaxBytesPerEntity)
    Raise(ErrorKind::InvalidInput, "Extended data exceeds 16 KB on one entity");

  // The application is registered only once the size has passed, so refused data adds no name to
  // the table. The record takes the name as the table holds it.
  const RegisteredApplication& app = Document().RegisteredApplications().Add(appName);
  record.values[0] = Value(app.Name());
  Document().NoteXDataChanging(*this);
  // A record with nothing beyond its application item is passed as null, which asks for the old
  // record to go without a new one in its place.
  SetXDataRef(PackedXData::Replaced(current, existing, record.Size() > 1 ? &record : nullptr));
  AfterChange(false);
}

std::vector<XData> Entity::XDataRecords() const {
  CheckAlive();
  const PackedXDataRef& records = XDataRef();
  return records ? records->Records() : std::vector<XData>();
}

// Returns null when the entity carries no extended data. The pointer is borrowed, so the caller
// must not delete it or keep it across a change of the data.
const PackedXData* Entity::PackedXDataRecords() const {
  CheckAlive();
  return XDataRef().get();
}

// Replaces all the data of this entity; a source without any clears it. Applications are
// registered per document and this copy registers none, hence the demand that both entities belong
// to one drawing.
void Entity::CopyXDataFrom(const Entity& other) {
  CheckAlive();
  other.CheckAlive();
  if (&other.Document() != &Document())
    Raise(ErrorKind::InvalidInput, "Extended data can only be copied within one drawing");
  Document().NoteXDataChanging(*this);
  SetXDataRef(other.XDataRef());
  AfterChange(false);
}

// The static empty reference lets this return by reference even when the entity has no extras.
const PackedXDataRef& Entity::XDataRef() const {
  static const PackedXDataRef kNone;
  const ObjectExtras* extras = Extras();
  return extras != nullptr ? extras->xdata : kNone;
}

// Empty records never create an extras block: they only clear the one that is there. The argument
// is taken by value because callers pass a reference that may lie inside an extras block.
void Entity::SetXDataRef(PackedXDataRef records) {
  if (records) {
    MakeExtras().xdata = std::move(records);
  } else if (ObjectExtras* extras = Extras(); extras != nullptr && extras->xdata) {
    extras->xdata = PackedXDataRef();
    DropEmptyExtras();
  }
}

// Copies the old reference out before the new one is stored, then returns it. It neither checks
// that the entity is alive nor notifies the document, so both are up to the caller.
PackedXDataRef Entity::ExchangeXData(PackedXDataRef records) {
  PackedXDataRef had = XDataRef();
  SetXDataRef(std::move(records));
  return had;
}

// Requires an owner, as the pointer is dereferenced without a test. Where the entity may be
// unowned, OwnerBlockOrNull is the one to call.
Block& Entity::OwnerBlock() const { return *OwnerBlockOrNull(); }

// An attribute is owned by its insert, so its block is found one step further up, through the
// insert's own owner. A missing owner at either step gives null.
Block* Entity::OwnerBlockOrNull() const {
  DbObject* owner = Owner();
  if (owner == nullptr) return nullptr;
  if (type_ == EntityType::Attribute) return static_cast<const Entity*>(owner)->OwnerBlockOrNull();
  return static_cast<Block*>(owner);
}

// Creates the properties on first use, so even a read through a non-const entity allocates them.
// Reading through a const reference picks the overload below, which returns shared defaults
// instead.
EntityFileProps& Entity::FileProps() {
  ObjectExtras& extras = MakeExtras();
  if (!extras.fileProps) extras.fileProps = std::make_unique<EntityFileProps>();
  return *extras.fileProps;
}

const EntityFileProps& Entity::FileProps() const {
  static const EntityFileProps kDefaults;
  const ObjectExtras* extras = Extras();
  return extras && extras->fileProps ? *extras->fileProps : kDefaults;
}

bool Entity::HasOwnFileProps() const {
  const ObjectExtras* extras = Extras();
  return extras && extras->fileProps;
}

// Properties equal to the defaults are stored as none at all. Readers see the same values either
// way, but HasOwnFileProps then answers false.
void Entity::SetFileProps(const EntityFileProps& props) {
  if (props == EntityFileProps()) {
    if (ObjectExtras* extras = Extras()) extras->fileProps.reset();
    DropEmptyExtras();
  } else {
    FileProps() = props;
  }
}

double Entity::StoredZ() const {
  const ObjectExtras* extras = Extras();
  return extras != nullptr && extras->z ? *extras->z : 0.0;
}

// A missing z reads as 0.0, so only other values take up space. The bits are tested instead of the
// value because -0.0 == 0.0 is true: 2.5 and -0.0 are kept, while 0.0 clears the entry.
void Entity::StoreZ(double z) {
  if (std::bit_cast<std::uint64_t>(z) != 0) {
    MakeExtras().z = z;
  } else if (ObjectExtras* extras = Extras(); extras != nullptr && extras->z) {
    extras->z.reset();
    DropEmptyExtras();
  }
}

void Entity::RestoreState(const Entity& saved) { CopyCommonFrom(saved); }

// Has to run before the first write of an edit, while the entity still holds its old values.
void Entity::BeforeChange() { Document().NoteChanging(*this); }

void Entity::AfterChange(bool geometryChanged) {
  Document().OnEntityChanged(*this, geometryChanged);
}

// The field belongs to this entity and is passed by reference. It is touched only by Change, after
// both checks, so a refused point leaves it alone.
void Entity::SetPoint(Point3& field, const Point3& p, bool geometryChanged) {
  CheckAlive();
  RequireFinite(p);
  Change(field, p, geometryChanged);
}

void Entity::SetPositive(double& field, double value, const char* what, bool geometryChanged) {
  CheckAlive();
  RequirePositive(value, what);
  Change(field, value, geometryChanged);
}

// Refuses NaN and the infinities only; zero, negative angles and angles beyond a full turn are
// stored as given.
void Entity::SetFinite(double& field, double radians, const char* error, bool geometryChanged) {
  CheckAlive();
  if (!std::isfinite(radians)) Raise(ErrorKind::InvalidInput, error);
  Change(field, radians, geometryChanged);
}

// Copies state but not identity: owner, sequence and erased mark stay this entity's own. The layer
// pointer is shared, so both must belong to the same document. No notice is sent.
void Entity::CopyCommonFrom(const Entity& other) {
  layer_ = other.layer_;
  color_ = other.color_;
  SetXDataRef(other.XDataRef());
  SetFileProps(other.FileProps());
  SetExtraCodes(other.ExtraCodes());
}

// Rows with an empty DXF name are skipped, so an empty name cannot match one of them. Whatever
// matches no row is treated as Opaque.
EntityType EntityTypeFromDxfName(std::string_view name) {
  for (const EntityTypeInfo& info : kEntityTypes)
    if (!info.dxfName.empty() && NamesEqual(name, info.dxfName)) return info.type;
  return EntityType::Opaque;
}

// Snapshot helper: copies the state of an entity of the same type.
#define DUVRA_CAD_CLONE(Type)                        \
  std::unique_ptr<Entity> Type::CloneState() const { \
    auto copy = std::make_unique<Type>(Document());  \
    copy->RestoreState(*this);                       \
    return copy;                                     \
  }

namespace {
// Snapshot helper: the members common to every entity, then the given members of `saved`.
template <class T, class... Members>
void RestoreMembers(T& self, const Entity& saved, Members... members) {
  // The qualified call is needed: a plain one would dispatch to the override of T, which calls
  // this helper, and would recurse without end.
  self.Entity::RestoreState(saved);
  const T& from = As<T>(saved);
  ((self.*members = from.*members), ...);
}
}  // namespace

// ---------------------------------------------------------------------------------------
// Line

Line::Line(cad::Document& document) : Entity(document, EntityType::Line) {}

// Walks read a line's type, layer and sequence, then its points: bytes 25 to 95 of it, which from
// any 8-byte bound the near heap gives it lie in two cache lines, no more.
#if !defined(DUVRA_ADDRESS_SANITIZER)
static_assert(sizeof(void*) != 8 || sizeof(Line) == 96);
#endif

// An end's elevation is no part of the plan extents: a change of it alone leaves the plan index
// alone (setting elevations changes every line of a network).
void Line::SetStartPoint(const Point3& p) {
  // The comparison is an argument, so it is evaluated before the point is overwritten. Moving the
  // start from (1, 2, 0) to (1, 2, 5) passes false.
  SetPoint(start_, p, p.x != start_.x || p.y != start_.y);
}
void Line::SetEndPoint(const Point3& p) { SetPoint(end_, p, p.x != end_.x || p.y != end_.y); }
// Both points are checked before either is written, so a bad end cannot leave a new start behind.
// The document gets one change where two separate setters would give it two.
void Line::SetPoints(const Point3& start, const Point3& end) {
  CheckAlive();
  RequireFinite(start);
  RequireFinite(end);
  BeforeChange();
  start_ = start;
  end_ = end;
  AfterChange(true);
}
// A spatial length: from (0, 0, 0) to (3, 4, 12) it is 13, not the 5 seen in plan.
double Line::Length() const {
  CheckAlive();
  return Distance3d(start_, end_);
}
double Line::Angle() const {
  CheckAlive();
  return AngleFromXAxis(start_, end_);
}
Point3 Line::Delta() const {
  CheckAlive();
  return {end_.x - start_.x, end_.y - start_.y, end_.z - start_.z};
}
// Returns one point or an empty list. The extend option must be 0 to 3 and is passed on as given.
std::vector<Point3> Line::IntersectWith(const Line& other, int extend) const {
  CheckAlive();
  other.CheckAlive();
  if (extend < 0 || extend > 3) Raise(ErrorKind::InvalidInput, "Invalid extend option");
  auto hit = IntersectLines(start_, end_, other.start_, other.end_, extend);
  if (!hit) return {};
  return {*hit};
}
Box2 Line::PlanExtents() const { return Box2::Of(start_, end_); }
// The macro only constructs an object on the same document and restores into it. It sets no owner
// and registers nothing, so code reached from RestoreState must cope with an unowned entity.
DUVRA_CAD_CLONE(Line)
void Line::RestoreState(const Entity& saved) {
  RestoreMembers(*this, saved, &Line::start_, &Line::end_);
}

// ---------------------------------------------------------------------------------------
// Circle

Circle::Circle(cad::Document& document) : CircularEntity(document, EntityType::Circle) {}
Box2 Circle::PlanExtents() const {
  return {center_.x - radius_, center_.y - radius_, center_.x + radius_, center_.y + radius_};
}
DUVRA_CAD_CLONE(Circle)
void Circle::RestoreState(const Entity& saved) {
  RestoreMembers(*this, saved, &Circle::center_, &Circle::radius_);
}

// ---------------------------------------------------------------------------------------
// Arc

Arc::Arc(cad::Document& document) : CircularEntity(document, EntityType::Arc) {}
// Both angles are checked before the first Change, so a bad end angle cannot leave only the start
// altered.
void Arc::SetAngles(double startRadians, double endRadians) {
  CheckAlive();
  if (!std::isfinite(startRadians) || !std::isfinite(endRadians))
    Raise(ErrorKind::InvalidInput, "Invalid angle");
  Change(start_, startRadians, true);
  Change(end_, endRadians, true);
}
Box2 Arc::PlanExtents() const {
  // The end points, and the points due east, north, west and south that the sweep passes.
  const double start = NormalizeAngle(start_);
  double end = NormalizeAngle(end_);
  // Puts the end after the start, so the sweep is a plain interval. From 3π/2 to π/2 the end
  // becomes 5π/2, and the east point at 2π lies inside. Equal angles become a full turn.
  if (end <= start) end += 2.0 * std::numbers::pi;
  auto at = [&](double a) {
    return Point3{center_.x + radius_ * std::cos(a), center_.y + radius_ * std::sin(a), center_.z};
  };
  Box2 box = Box2::Of(at(start), at(end));
  // The start lies in the first turn and the end less than one turn further than the next, so
  // eight quarter points from 0 to 7π/2 cover the sweep. The comparisons can be strict because the
  // box already holds both ends.
  for (int quarter = 0; quarter < 8; ++quarter) {
    const double a = quarter * std::numbers::pi / 2.0;
    if (a > start && a < end) box.Include(at(a));
  }
  return box;
}
DUVRA_CAD_CLONE(Arc)
void Arc::RestoreState(const Entity& saved) {
  RestoreMembers(*this, saved, &Arc::center_, &Arc::radius_, &Arc::start_, &Arc::end_);
}

// ---------------------------------------------------------------------------------------
// TextEntity

TextEntity::TextEntity(cad::Document& document, EntityType type) : Entity(document, type) {}

void TextEntity::SetTextString(std::string_view text) { Change(text_, text, true); }
void TextEntity::SetInsertionPoint(const Point3& p) {
  CheckAlive();
  RequireFinite(p);
  BeforeChange();
  // The alignment point is read before the insertion point is overwritten, and stays where it was.
  // If both were at (0, 0) and the insertion moves to (5, 0), the alignment becomes a separate
  // stored point at (0, 0).
  StorePoints(p, StoredAlignmentPoint());
  AfterChange(true);
}
void TextEntity::SetTextAlignmentPoint(const Point3& p) {
  CheckAlive();
  RequireFinite(p);
  BeforeChange();
  StorePoints(StoredInsertion(), p);
  AfterChange(true);
}
// No stored point means that the alignment coincides with the insertion point.
Point3 TextEntity::StoredAlignmentPoint() const {
  const ObjectExtras* extras = Extras();
  return extras != nullptr && extras->point ? *extras->point : StoredInsertion();
}
// Writes both points and keeps the alignment only where it differs from the insertion. It sends no
// notice, so setters wrap it in BeforeChange and AfterChange.
void TextEntity::StorePoints(const Point3& insertion, const Point3& alignment) {
  insertion_ = StoreWithZ(insertion);
  // Compared bit for bit: a point that differs in the sign of a zero is kept as set.
  if (std::memcmp(&alignment, &insertion, sizeof(Point3)) != 0) {
    MakeExtras().point = alignment;
  } else if (ObjectExtras* extras = Extras()) {
    extras->point.reset();
    DropEmptyExtras();
  }
}
// A look is a record kept by the document that several texts may point to, and null stands for the
// defaults. It must never be altered in place: change a copy and let the document return the
// stored one.
const TextLook& TextEntity::Look() const {
  static const TextLook kDefaults;
  return look_ != nullptr ? *look_ : kDefaults;
}
// Returns a copy of the current look with one field replaced. The type_identity_t keeps the value
// out of template deduction, so the member pointer alone decides the type and the value converts
// to it.
template <class Field>
TextLook TextEntity::LookWith(Field TextLook::*field, std::type_identity_t<Field> value) const {
  TextLook look = Look();
  look.*field = value;
  return look;
}
void TextEntity::SetForm(const TextForm& form, bool geometryChanged) {
  SetLook(LookWith(&TextLook::form, form), geometryChanged);
}
void TextEntity::SetLook(const TextLook& look, bool geometryChanged) {
  // Fetched before the change is announced, so a failure here leaves no announced change without
  // an edit.
  const TextLook* stored = Document().StoredTextLook(look);
  BeforeChange();
  look_ = stored;
  AfterChange(geometryChanged);
}
// Sets the look without any notice; the Store methods and TakeActiveStyle go through it. SetLook
// is the counterpart that reports the change.
void TextEntity::StoreLook(const TextLook& look) { look_ = Document().StoredTextLook(look); }
// Resets style, form and height but keeps tag, mode and field length. The look holds the address
// of the style's own name, not a copy of it.
void TextEntity::TakeActiveStyle(double height) {
  TextLook look = Look();
  look.style = &Document().ActiveTextStyle().Name();
  look.form = TextForm{};
  look.height = height;
  StoreLook(look);
}
void TextEntity::TakeLookOf(const TextEntity& other, double heightScale) {
  if (heightScale == 1.0) {
    look_ = other.look_;  // the same stored copy: no look-up
    return;
  }
  // Only the height is scaled: 2.5 with a scale of 2 becomes 5. The result is looked up again
  // because the other text's stored look must stay as it is.
  TextLook look = other.Look();
  look.height *= heightScale;
  StoreLook(look);
}
const std::string& TextEntity::StoredTag() const {
  static const std::string kNoTag;
  const std::string* tag = Look().tag;
  return tag != nullptr ? *tag : kNoTag;
}
// Keeps the address of the string, so it must be the one the document stores, as SetAttributeTag
// gets from StoredTag. A temporary would leave the look pointing at freed memory.
void TextEntity::StoreTag(const std::string& storedTag) {
  StoreLook(LookWith(&TextLook::tag, &storedTag));
}
void TextEntity::StoreMode(int mode) { StoreLook(LookWith(&TextLook::mode, mode)); }
void TextEntity::StoreFieldLength(int length) {
  CheckAlive();
  StoreLook(LookWith(&TextLook::fieldLength, length));
}
void TextEntity::SetAttributeTag(std::string_view tag) {
  CheckAlive();
  SetLook(LookWith(&TextLook::tag, &Document().StoredTag(ValidTag(tag))), false);
}
void TextEntity::SetAttributeMode(int mode, bool geometryChanged) {
  CheckAlive();
  if (mode < 0) Raise(ErrorKind::InvalidInput, "Invalid attribute mode");
  SetLook(LookWith(&TextLook::mode, mode), geometryChanged);
}
void TextEntity::SetAlignment(int alignment) {
  CheckAlive();
  if (alignment < 0 || alignment > TextAlignment::kBottomRight)
    Raise(ErrorKind::InvalidInput, "Invalid text alignment " + std::to_string(alignment));
  // Alignment, width factor, oblique angle and generation flag share one form, so a setter copies
  // the form, changes its own field and stores the whole.
  TextForm form = Form();
  form.alignment = alignment;
  SetForm(form, true);
}
void TextEntity::SetHeight(double height) {
  CheckAlive();
  RequirePositive(height, "text height");
  SetLook(LookWith(&TextLook::height, height), true);
}
void TextEntity::SetRotation(double radians) {
  SetFinite(rotation_, radians, "Invalid rotation", true);
}
const std::string& TextEntity::StyleName() const {
  CheckAlive();
  static const std::string kNone;
  const std::string* style = Style();
  return style != nullptr ? *style : kNone;
}
void TextEntity::SetStyleName(std::string_view name) {
  CheckAlive();
  SetLook(LookWith(&TextLook::style, &Document().TextStyles().Add(name).Name()), false);
}
void TextEntity::SetScaleFactor(double factor) {
  CheckAlive();
  RequirePositive(factor, "width factor");
  TextForm form = Form();
  form.widthFactor = factor;
  SetForm(form, true);
}
void TextEntity::SetObliqueAngle(double radians) {
  CheckAlive();
  TextForm form = Form();
  form.oblique = radians;
  SetForm(form, false);
}
void TextEntity::SetTextGenerationFlag(int flags) {
  CheckAlive();
  TextForm form = Form();
  form.generation = flags;
  SetForm(form, false);
}
// Gathers all that the text box depends on besides the string. Style, oblique angle and generation
// flag are not in it, which is why their setters report no geometry change; a value added here
// needs a setter that does.
TextPlacement TextEntity::Placement() const {
  const TextLook& look = Look();
  return {StoredInsertion(), StoredAlignmentPoint(), look.height,
          rotation_,         look.form.widthFactor,  look.form.alignment};
}
std::vector<Point3> TextEntity::BoxCorners() const { return TextBoxCorners(text_, Placement()); }
Box2 TextEntity::PlanExtents() const {
  return TurnedExtents(std::cos(rotation_), std::sin(rotation_));
}
// Takes the cosine and sine from the caller, so an insert can compute them once for many
// attributes. They must belong to this text's own rotation.
Box2 TextEntity::TurnedExtents(double cosine, double sine) const {
  Box2 box;
  for (const Point3& p : TurnedTextBoxCorners(text_, Placement(), cosine, sine)) box.Include(p);
  return box;
}
// Shares the pointer to the stored look, so both texts must belong to the same document. It sends
// no notice.
void TextEntity::CopyTextFrom(const TextEntity& o) {
  text_ = o.text_;
  StorePoints(o.StoredInsertion(), o.StoredAlignmentPoint());
  rotation_ = o.rotation_;
  look_ = o.look_;
}

Text::Text(cad::Document& document) : TextEntity(document, EntityType::Text) {}
DUVRA_CAD_CLONE(Text)
void Text::RestoreState(const Entity& saved) {
  Entity::RestoreState(saved);
  CopyTextFrom(As<Text>(saved));
}

// ---------------------------------------------------------------------------------------
// Attribute definitions and references

AttributeDefinition::AttributeDefinition(cad::Document& document)
    : TextEntity(document, EntityType::AttributeDefinition) {}
void AttributeDefinition::SetTagString(std::string_view tag) { SetAttributeTag(tag); }
void AttributeDefinition::SetMode(int mode) { SetAttributeMode(mode, false); }
void AttributeDefinition::SetFieldLength(int length) { StoreFieldLength(length); }
DUVRA_CAD_CLONE(AttributeDefinition)
void AttributeDefinition::RestoreState(const Entity& saved) {
  RestoreMembers(*this, saved, &AttributeDefinition::prompt_);
  CopyTextFrom(As<AttributeDefinition>(saved));
}

Attribute::Attribute(cad::Document& document) : TextEntity(document, EntityType::Attribute) {}
void Attribute::SetTagString(std::string_view tag) { SetAttributeTag(tag); }
// Reported as a geometry change, unlike in a definition, because the mode decides visibility and
// the extents of an insert leave out its invisible attributes.
void Attribute::SetMode(int mode) { SetAttributeMode(mode, true); }
// Sets or clears the one bit and keeps the other mode bits.
void Attribute::SetInvisible(bool invisible) {
  SetMode(invisible ? (Mode() | AttributeMode::kInvisible) : (Mode() & ~AttributeMode::kInvisible));
}
void Attribute::SetFieldLength(int length) { StoreFieldLength(length); }
// The cast is unchecked and relies on NewAttribute, which makes the insert the owner. A snapshot
// has no owner and gives null.
Insert* Attribute::OwnerInsertOrNull() const { return static_cast<class Insert*>(Owner()); }
Insert& Attribute::OwnerInsert() const { return *OwnerInsertOrNull(); }
DUVRA_CAD_CLONE(Attribute)
void Attribute::RestoreState(const Entity& saved) {
  Entity::RestoreState(saved);
  CopyTextFrom(As<Attribute>(saved));
}

// ---------------------------------------------------------------------------------------
// Point

PointEntity::PointEntity(cad::Document& document) : Entity(document, EntityType::Point) {}
void PointEntity::SetCoordinates(const Point3& p) { SetPoint(point_, p, true); }
Box2 PointEntity::PlanExtents() const { return Box2::Around(point_); }
DUVRA_CAD_CLONE(PointEntity)
void PointEntity::RestoreState(const Entity& saved) {
  RestoreMembers(*this, saved, &PointEntity::point_);
}

// ---------------------------------------------------------------------------------------
// Lightweight polyline

LwPolyline::LwPolyline(cad::Document& document) : Entity(document, EntityType::LwPolyline) {}
void LwPolyline::SetVertices(std::vector<LwVertex> vertices) {
  CheckAlive();
  if (vertices.empty()) Raise(ErrorKind::InvalidInput, "A polyline needs a vertex");
  Change(vertices_, std::move(vertices), true);
}
std::vector<double> LwPolyline::Coordinates() const {
  CheckAlive();
  std::vector<double> xy;
  xy.reserve(vertices_.size() * 2);
  for (const LwVertex& v : vertices_) {
    xy.push_back(v.x);
    xy.push_back(v.y);
  }
  return xy;
}
void LwPolyline::SetCoordinates(const std::vector<double>& xy) {
  CheckAlive();
  SetVertices(VerticesFromFlat(vertices_, xy, 2, "Invalid point array: x, y pairs expected",
                               [](LwVertex& v, const double* c) {
                                 v.x = c[0];
                                 v.y = c[1];
                               }));
}
// All vertices of a lightweight polyline share one elevation, which supplies the z.
Point3 LwPolyline::Coordinate(std::size_t i) const {
  const LwVertex& vertex = ItemAt(Get(vertices_), i);
  return {vertex.x, vertex.y, elevation_};
}
double LwPolyline::Bulge(std::size_t i) const { return ItemAt(Get(vertices_), i).bulge; }
void LwPolyline::SetBulge(std::size_t i, double bulge) {
  CheckAlive();
  // The index is checked while the arguments are evaluated, so a bad one raises before Change is
  // entered.
  Change(ItemAt(vertices_, i).bulge, bulge, true);
}
void LwPolyline::SetWidth(std::size_t i, double startWidth, double endWidth) {
  CheckAlive();
  auto& vertex = ItemAt(vertices_, i);
  // Swaps in a whole altered vertex, so both widths change in one step. The geometry flag is false
  // because PlanExtents looks at points and bulges but not at widths.
  Change(vertex, WithWidths(vertex, startWidth, endWidth), false);
}
// The lowest bit is dropped, so 129 is stored as 128. Whether the polyline is closed is held
// apart, in closed_.
void LwPolyline::SetFlags(int flags) { Store(flags_, flags & ~1); }
double LwPolyline::Area() const {
  CheckAlive();
  std::vector<BulgeVertex> v;
  for (const LwVertex& p : vertices_) v.push_back({p.x, p.y, p.bulge});
  return PolylineArea(v);
}
Box2 LwPolyline::PlanExtents() const {
  std::vector<BulgeVertex> v;
  for (const LwVertex& p : vertices_) v.push_back({p.x, p.y, p.bulge});
  // Repeats the first vertex to add the closing segment. Its shape comes from the bulge of the
  // last vertex, so without the repeat an arc that bulges outwards there would be missed. The
  // repeated vertex starts no segment and takes a bulge of 0.
  if (closed_ && !v.empty()) v.push_back({v.front().x, v.front().y, 0.0});
  return PolylineExtents(v);
}
DUVRA_CAD_CLONE(LwPolyline)
void LwPolyline::RestoreState(const Entity& saved) {
  RestoreMembers(*this, saved, &LwPolyline::vertices_, &LwPolyline::closed_,
                 &LwPolyline::elevation_, &LwPolyline::constantWidth_, &LwPolyline::flags_);
}

// ---------------------------------------------------------------------------------------
// Heavy polyline

Polyline::Polyline(cad::Document& document) : Entity(document, EntityType::Polyline) {}
void Polyline::SetVertices(std::vector<PolylineVertex> vertices) {
  CheckAlive();
  if (vertices.empty()) Raise(ErrorKind::InvalidInput, "A polyline needs a vertex");
  cad::Document& doc = Document();
  // Each vertex needs a handle: 0 gets a new one, and a given one is reserved with the document.
  // Since SetCoordinates keeps the fields of old vertices, going from three points to five keeps
  // three handles and makes two.
  for (PolylineVertex& v : vertices) {
    if (v.handle == 0)
      v.handle = doc.NewHandle();
    else
      doc.ReserveHandle(v.handle);
  }
  BeforeChange();
  vertices_ = std::move(vertices);
  // The end marker gets its handle with the first vertex list and keeps it when the list is
  // replaced.
  if (seqEnd_ == 0) seqEnd_ = doc.NewHandle();
  AfterChange(true);
}
std::vector<double> Polyline::Coordinates() const {
  CheckAlive();
  std::vector<double> xyz;
  xyz.reserve(vertices_.size() * 3);
  for (const PolylineVertex& v : vertices_) {
    xyz.push_back(v.point.x);
    xyz.push_back(v.point.y);
    xyz.push_back(v.point.z);
  }
  return xyz;
}
void Polyline::SetCoordinates(const std::vector<double>& xyz) {
  CheckAlive();
  SetVertices(VerticesFromFlat(vertices_, xyz, 3, "Invalid point array: x, y, z triples expected",
                               [](PolylineVertex& v, const double* c) {
                                 v.point = {c[0], c[1], c[2]};
                               }));
}
Point3 Polyline::Coordinate(std::size_t i) const { return ItemAt(Get(vertices_), i).point; }
double Polyline::Bulge(std::size_t i) const { return ItemAt(Get(vertices_), i).bulge; }
void Polyline::SetBulge(std::size_t i, double bulge) {
  CheckAlive();
  Change(ItemAt(vertices_, i).bulge, bulge, true);
}
void Polyline::SetWidth(std::size_t i, double startWidth, double endWidth) {
  CheckAlive();
  auto& vertex = ItemAt(vertices_, i);
  Change(vertex, WithWidths(vertex, startWidth, endWidth), false);
}
// The outputs are written only when the index is valid; otherwise the call raises and leaves them
// as they were.
void Polyline::GetWidth(std::size_t i, double& startWidth, double& endWidth) const {
  const PolylineVertex& vertex = ItemAt(Get(vertices_), i);
  startWidth = vertex.startWidth;
  endWidth = vertex.endWidth;
}
void Polyline::SetFlags(int flags) { Store(flags_, flags & ~1); }
void Polyline::SetDefaultWidths(double startWidth, double endWidth) {
  CheckAlive();
  // One notice covers both widths, so they change as a single step.
  BeforeChange();
  defaultStartWidth_ = startWidth;
  defaultEndWidth_ = endWidth;
  AfterChange(false);
}
double Polyline::Area() const {
  CheckAlive();
  std::vector<BulgeVertex> v;
  for (const PolylineVertex& p : vertices_) v.push_back({p.point.x, p.point.y, p.bulge});
  return PolylineArea(v);
}
Box2 Polyline::PlanExtents() const {
  std::vector<BulgeVertex> v;
  for (const PolylineVertex& p : vertices_) v.push_back({p.point.x, p.point.y, p.bulge});
  // As for the lightweight polyline, the closing segment counts only if the first vertex is
  // repeated.
  if (closed_ && !v.empty()) v.push_back({v.front().x, v.front().y, 0.0});
  return PolylineExtents(v);
}
DUVRA_CAD_CLONE(Polyline)
void Polyline::RestoreState(const Entity& saved) {
  RestoreMembers(*this, saved, &Polyline::vertices_, &Polyline::closed_, &Polyline::elevation_,
                 &Polyline::flags_, &Polyline::defaultStartWidth_, &Polyline::defaultEndWidth_,
                 &Polyline::seqEnd_);
}

// ---------------------------------------------------------------------------------------
// Region

Region::Region(cad::Document& document) : Entity(document, EntityType::Region) {}
void Region::SetLoops(std::vector<std::vector<Point3>> loops) {
  CheckAlive();
  // All loops are checked before the old ones are replaced, so one short loop refuses the whole
  // list. An empty list is accepted and gives an area of 0.
  for (const auto& loop : loops)
    if (loop.size() < 3) Raise(ErrorKind::InvalidInput, "A region loop needs three vertices");
  BeforeChange();
  loops_ = std::move(loops);
  AfterChange(true);
}
void Region::SetOuter(bool outer) { Store(outer_, outer); }
double Region::Area() const {
  CheckAlive();
  double area = 0.0;
  for (const auto& loop : loops_) area += LoopArea(loop);
  return area;
}
Box2 Region::PlanExtents() const {
  Box2 box;
  for (const auto& loop : loops_)
    for (const Point3& p : loop) box.Include(p);
  return box;
}
DUVRA_CAD_CLONE(Region)
void Region::RestoreState(const Entity& saved) {
  RestoreMembers(*this, saved, &Region::loops_, &Region::outer_);
}

// ---------------------------------------------------------------------------------------
// Solid

Solid::Solid(cad::Document& document) : Entity(document, EntityType::Solid) {}
Point3 Solid::Coordinate(std::size_t i) const { return ItemAt(Get(corners_), i); }
void Solid::SetCoordinate(std::size_t i, const Point3& p) {
  CheckAlive();
  SetPoint(ItemAt(corners_, i), p, true);
}
Box2 Solid::PlanExtents() const {
  Box2 box;
  for (const Point3& p : corners_) box.Include(p);
  return box;
}
DUVRA_CAD_CLONE(Solid)
void Solid::RestoreState(const Entity& saved) {
  Entity::RestoreState(saved);
  std::copy(std::begin(As<Solid>(saved).corners_), std::end(As<Solid>(saved).corners_),
            std::begin(corners_));
}

// ---------------------------------------------------------------------------------------
// The attribute references of an insert

namespace {
// The bytes of a block with room for `capacity` references after its header.
template <class Header>
std::size_t BlockBytes(std::size_t capacity) {
  // With 8-byte pointers a capacity of 4 needs the header plus 32 bytes, and a capacity of 0 the
  // header alone.
  return sizeof(Header) + capacity * sizeof(Attribute*);
}
}  // namespace

// The list owns its attributes and deletes them before their block. The size given to NearFree
// must come from the capacity, as at allocation, and not from the count.
AttributeList::~AttributeList() {
  if (block_ == nullptr) return;
  for (std::size_t i = 0; i < block_->count; ++i) delete Items()[i];
  support::NearFree(block_, BlockBytes<Header>(block_->capacity));
}

// Moves the list to a block with the given capacity, which must not be below the current count.
// Only pointers are copied: the attributes stay where they are, so references to them hold while
// pointers into the old block do not.
void AttributeList::Regrow(std::size_t capacity) {
  if (capacity > std::numeric_limits<std::uint32_t>::max())
    Raise(ErrorKind::GenericFailure, "Too many attributes on one insert");
  // The new block is allocated before the old one is touched, so a failed allocation leaves the
  // list intact.
  auto* grown = static_cast<Header*>(support::NearAllocate(BlockBytes<Header>(capacity)));
  *grown = Header{0, static_cast<std::uint32_t>(capacity), 0};
  if (block_ != nullptr) {
    grown->count = block_->count;
    grown->seqEnd = block_->seqEnd;
    // The references start right behind the header, hence grown + 1. Items() still reads the old
    // block here, so block_ may be changed only afterwards.
    std::copy_n(Items(), block_->count, reinterpret_cast<Attribute**>(grown + 1));
    support::NearFree(block_, BlockBytes<Header>(block_->capacity));
  }
  block_ = grown;
}

void AttributeList::Reserve(std::size_t count) {
  if (count > (block_ != nullptr ? block_->capacity : 0)) Regrow(count);
}

void AttributeList::Append(std::unique_ptr<Attribute> attribute) {
  const std::size_t count = Size();
  // Capacity doubles when full: 1, 2, 4, 8. The lower bound of 1 also covers a block of capacity
  // 0, which SetSeqEnd can create.
  if (block_ == nullptr || count == block_->capacity) Regrow(std::max<std::size_t>(1, count * 2));
  // Ownership is released only after any growth has succeeded, so a failure there still frees the
  // attribute.
  Items()[count] = attribute.release();
  ++block_->count;
}

// The handle lives in the block's header, so a list without attributes needs a block of capacity 0
// to hold one. Clearing it on a list without a block has nothing to do.
void AttributeList::SetSeqEnd(HandleId handle) {
  if (block_ == nullptr && handle == 0) return;
  if (block_ == nullptr) Regrow(0);
  block_->seqEnd = handle;
}

// ---------------------------------------------------------------------------------------
// Insert

Insert::Insert(cad::Document& document) : Entity(document, EntityType::Insert) {}
const std::string& Insert::Name() const {
  CheckAlive();
  return definition_->Name();
}
Block& Insert::BlockDefinition() const {
  CheckAlive();
  return *definition_;
}
void Insert::SetInsertionPoint(const Point3& p) {
  CheckAlive();
  RequireFinite(p);
  BeforeChange();
  insertion_ = StoreWithZ(p);
  AfterChange(true);
}
// Changes one axis and keeps the other two. Zero is refused, while negative factors are accepted
// and mirror the block.
void Insert::SetScale(double Point3::*axis, double s) {
  CheckAlive();
  if (s == 0.0 || !std::isfinite(s)) Raise(ErrorKind::InvalidInput, "Invalid scale factor");
  BeforeChange();
  Point3 scale = Scale();
  scale.*axis = s;
  StoreScale(scale);
  AfterChange(true);
}
// No stored point means a scale of 1 on all axes. The extras field used here is the one that holds
// the alignment point in a text, so its meaning depends on the entity type.
Point3 Insert::Scale() const {
  const ObjectExtras* extras = Extras();
  return extras != nullptr && extras->point ? *extras->point : Point3{1.0, 1.0, 1.0};
}
void Insert::StoreScale(const Point3& scale) {
  if (scale.x != 1.0 || scale.y != 1.0 || scale.z != 1.0) {
    MakeExtras().point = scale;
  } else if (ObjectExtras* extras = Extras(); extras != nullptr && extras->point) {
    extras->point.reset();
    DropEmptyExtras();
  }
}
void Insert::SetRotation(double radians) {
  SetFinite(rotation_, radians, "Invalid rotation", true);
}
bool Insert::HasAttributes() const {
  const AttributeWalk walk = Attributes();
  return walk.begin() != walk.end();
}
std::vector<Attribute*> Insert::GetAttributes() const {
  std::vector<Attribute*> list;
  for (Attribute* a : Attributes()) list.push_back(a);
  return list;
}
// The walk points into the list's block, which Append may replace, so no attribute may be added
// while it runs. The list from GetAttributes is a copy of the pointers and outlasts that.
AttributeWalk Insert::Attributes() const {
  CheckAlive();
  return {attributes_.Begin(), attributes_.End()};
}
// Adds a finished attribute in the active style and reports the change. NewAttribute alone leaves
// the look at its defaults and does not report that the insert changed.
Attribute& Insert::AppendAttribute() {
  Attribute& attribute = NewAttribute();
  attribute.TakeActiveStyle();
  AfterChange(true);
  return attribute;
}
Attribute& Insert::NewAttribute() {
  CheckAlive();
  cad::Document& doc = Document();
  auto attribute = std::make_unique<Attribute>(doc);
  // Taken before the pointer is moved into the list. It stays valid because the list holds
  // pointers and never moves the attribute itself.
  Attribute& ref = *attribute;
  // Layer, owner and sequence are set before the document registers the attribute and is told of
  // its creation, so it finds them filled in.
  ref.layer_ = layer_;
  ref.SetOwner(*this);
  ref.sequence_ = doc.NextSequence();
  doc.Register(ref);
  attributes_.Append(std::move(attribute));
  // The first attribute brings the end marker's handle, and later ones reuse it.
  if (attributes_.SeqEnd() == 0) attributes_.SetSeqEnd(doc.NewHandle());
  doc.NoteCreated(ref);
  return ref;
}
Point3 Insert::Transform(const Point3& p) const { return Transform(p, RotationTurn()); }
Insert::Turn Insert::RotationTurn() const { return {std::cos(rotation_), std::sin(rotation_)}; }
// Takes a point of the block into the drawing: subtract the origin, scale, turn, then add the
// insertion point. With origin (1, 0), x scale 2, a quarter turn and insertion (10, 10), the point
// (3, 0) becomes (4, 0), then (0, 4), then (10, 14). The turn leaves z alone.
Point3 Insert::Transform(const Point3& p, const Turn& turn) const {
  const Point3 origin = definition_->Origin();
  const Point3 scale = Scale();
  const double x = (p.x - origin.x) * scale.x, y = (p.y - origin.y) * scale.y;
  const double z = (p.z - origin.z) * scale.z;
  const double c = turn.cos, s = turn.sin;
  return {insertion_.x + x * c - y * s, insertion_.y + x * s + y * c, StoredZ() + z};
}
Box2 Insert::PlanExtents() const {
  Box2 box;
  const Box2 content = definition_->ContentExtents();
  const Turn turn = RotationTurn();
  // A block without content still has a place in the drawing, so the insertion point stands in for
  // it.
  if (content.IsEmpty()) {
    box.Include(StoredInsertion());
  } else {
    // Turns the corners of the content's box, not the content itself, so for an oblique angle the
    // result can be larger than what is drawn.
    for (const Point3& corner : cad::BoxCorners(content)) box.Include(Transform(corner, turn));
  }
  // Attributes mostly stand at the insert's own angle: its cosine and sine serve them too.
  for (const Attribute* const* at = attributes_.Begin(); at != attributes_.End(); ++at) {
    const Attribute* a = *at;
    // Erased attributes remain in the list, so they have to be skipped here. The others have
    // coordinates of the drawing already and do not go through Transform.
    if (a->IsErased() || a->Invisible()) continue;
    // Equal bits mean that the attribute would compute the same cosine and sine itself. A pair
    // such as 0.0 and -0.0 counts as different and merely computes them again.
    const bool sameAngle =
        std::bit_cast<std::uint64_t>(a->rotation_) == std::bit_cast<std::uint64_t>(rotation_);
    box.Include(sameAngle ? a->TurnedExtents(turn.cos, turn.sin) : a->PlanExtents());
  }
  return box;
}
std::unique_ptr<Entity> Insert::CloneState() const {
  auto copy = std::make_unique<Insert>(Document());
  copy->Entity::RestoreState(*this);
  copy->definition_ = definition_;
  // Called on the copy, because the elevation is stored apart from the plan point and has to land
  // in the copy's own extras.
  copy->insertion_ = copy->StoreWithZ(StoredInsertion());
  copy->StoreScale(Scale());
  copy->rotation_ = rotation_;
  copy->attributes_.SetSeqEnd(attributes_.SeqEnd());
  return copy;  // attributes are entities of their own, snapshotted apart
}
// Restores the common state, rotation, insertion point and scale. The block definition, the
// attributes and the end marker's handle stay as they are.
void Insert::RestoreState(const Entity& saved) {
  RestoreMembers(*this, saved, &Insert::rotation_);
  const auto& from = static_cast<const Insert&>(saved);
  insertion_ = StoreWithZ(from.StoredInsertion());
  StoreScale(from.Scale());
}

// ---------------------------------------------------------------------------------------
// Viewport

Viewport::Viewport(cad::Document& document) : Entity(document, EntityType::Viewport) {}
void Viewport::SetWidth(double w) { SetPositive(width_, w, "viewport width", true); }
void Viewport::SetHeight(double h) { SetPositive(height_, h, "viewport height", true); }
// Passes false because the extents come from centre, width and height alone.
void Viewport::SetViewHeight(double h) { SetPositive(viewHeight_, h, "view height", false); }
void Viewport::SetId(int id) {
  CheckAlive();
  id_ = id;
  // The block keeps viewport ids that a new id makes stale. An unowned viewport has no block to
  // tell.
  if (Block* block = OwnerBlockOrNull()) block->ForgetViewportIds();
}
void Viewport::SetStatus(int status) { Store(status_, status); }
Box2 Viewport::PlanExtents() const {
  return {center_.x - width_ / 2.0, center_.y - height_ / 2.0, center_.x + width_ / 2.0,
          center_.y + height_ / 2.0};
}
DUVRA_CAD_CLONE(Viewport)
void Viewport::RestoreState(const Entity& saved) {
  RestoreMembers(*this, saved, &Viewport::center_, &Viewport::width_, &Viewport::height_,
                 &Viewport::display_, &Viewport::viewCenter_, &Viewport::viewHeight_,
                 &Viewport::twist_, &Viewport::id_, &Viewport::status_);
  // Restoring can change the id, so the block's ids are dropped here too. The test for null
  // matters, since CloneState runs this on a copy that has no owner.
  if (Block* block = OwnerBlockOrNull()) block->ForgetViewportIds();
}

// ---------------------------------------------------------------------------------------
// Opaque

OpaqueEntity::OpaqueEntity(cad::Document& document) : Entity(document, EntityType::Opaque) {}
// Gives the name stored with the entity, as the single Opaque row in the type table cannot tell
// such entities apart.
std::string OpaqueEntity::DxfName() const { return dxfName_; }
void OpaqueEntity::SetDxfName(std::string name) { dxfName_ = std::move(name); }
DUVRA_CAD_CLONE(OpaqueEntity)
void OpaqueEntity::RestoreState(const Entity& saved) {
  RestoreMembers(*this, saved, &OpaqueEntity::dxfName_, &OpaqueEntity::codes_);
}

#undef DUVRA_CAD_CLONE

}  // namespace duvra::cad
