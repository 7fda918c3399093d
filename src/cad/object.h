#pragma once
// Base of everything in a document that has a handle: table records, blocks, entities,
// dictionaries, extension records and objects kept opaque from a file.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <optional>
#include <vector>

#include "cad/geometry.h"
#include "cad/packed_xdata.h"
#include "support/near_heap.h"

namespace duvra::cad {

class Document;

using HandleId = std::uint64_t;  // 0 = none

std::string HandleToText(HandleId handle);         // upper-case hex, no leading zeros
HandleId HandleFromText(const std::string& text);  // 0 when not hex

// One raw DXF group (code, value text as read), for records the database keeps verbatim.
struct GroupCode {
  int code = 0;
  std::string value;
  friend bool operator==(const GroupCode&, const GroupCode&) = default;
};
using GroupCodes = std::vector<GroupCode>;

struct EntityFileProps;

// What few objects have, behind one pointer so that the others take no memory for it: raw
// groups the reader found, an entity's extended data and file properties when it has them, a
// text's alignment point when it is not its insertion point, an insert's scale factors when
// they are not all 1, the z of a text's or insert's insertion point when it is not 0 and the
// high half of a handle above 32 bits. In the near heap, as objects point to them in 4 bytes.
struct ObjectExtras {
  static void* operator new(std::size_t size) { return support::NearAllocate(size); }
  static void operator delete(void* extras, std::size_t size) { support::NearFree(extras, size); }
  ObjectExtras();
  ~ObjectExtras();
  GroupCodes codes;
  std::unique_ptr<EntityFileProps> fileProps;
  std::optional<Point3> point;   // the alignment point of a text, the scale factors of an insert
  std::optional<double> z;       // the z of an insertion point
  PackedXDataRef xdata;          // shared by snapshots
  std::uint32_t handleHigh = 0;  // the handle's bits above the 32 the object keeps
};

enum class ObjectKind : std::uint8_t {
  Entity,
  Layer,
  TextStyle,
  Linetype,
  RegisteredApplication,
  Block,  // block record (model space and paper space are blocks too)
  Dictionary,
  XRecord,
  OpaqueObject,  // non-graphical object read from a file and written back verbatim
};
inline constexpr int kObjectKindBits = 4;
static_assert(static_cast<int>(ObjectKind::OpaqueObject) < (1 << kObjectKindBits));

class DbObject {
 public:
  // Every object is made in the near heap (support/near_heap.h): those that point to one (an
  // entity to its layer, an insert to its definition) do so in 4 bytes, and objects of one size
  // made one after another lie side by side, apart from their texts and records, so that walks
  // and queries read them in far fewer cache lines than from the general heap.
  static void* operator new(std::size_t size) { return support::NearAllocate(size); }
  static void operator delete(void* object, std::size_t size) { support::NearFree(object, size); }
  DbObject(const DbObject&) = delete;
  DbObject& operator=(const DbObject&) = delete;
  virtual ~DbObject();

  ObjectKind Kind() const { return static_cast<ObjectKind>(kind_); }
  HandleId Handle() const {
    return longHandle_ ? HandleId{extras_->handleHigh} << 32 | handle_ : HandleId{handle_};
  }
  std::string HandleText() const { return HandleToText(Handle()); }
  // The object that owns this one in the file (block record of an entity, insert of an
  // attribute, dictionary of an entry, table of a record: null for table records, the
  // named-object dictionary and the tables themselves).
  DbObject* Owner() const { return owned_ ? up_.owner : nullptr; }
  HandleId OwnerHandle() const { return owned_ ? up_.owner->Handle() : 0; }
  // The document of an owned object is its owner's: the walk ends at an object that has none.
  cad::Document& Document() const {
    const DbObject* object = this;
    while (object->owned_) object = object->up_.owner;
    return *object->up_.document;
  }

  // Raw groups the reader found and no member models (e.g. reactors, extension dictionary
  // pointers); the writer may write them back. Never interpreted here.
  // Most objects have none, which take no memory until the first is added.
  GroupCodes& ExtraCodes();
  const GroupCodes& ExtraCodes() const;
  void SetExtraCodes(GroupCodes codes);

 protected:
  DbObject(cad::Document& document, ObjectKind kind)
      : up_{.document = &document}, kind_(static_cast<std::uint8_t>(kind)), owned_(false),
        longHandle_(false) {}
  // Gives the object its owner, which must be of the object's own document (InvalidInput
  // otherwise) and outlive it.
  void SetOwner(DbObject& owner);
  ObjectExtras* Extras() const { return extras_; }
  ObjectExtras& MakeExtras();
  // Gives the extras back once they hold nothing.
  void DropEmptyExtras();

 private:
  friend class Document;    // assigns and re-assigns handles
  friend class Dictionary;  // owns its entries
  // Drawings number their objects from 1 up, and few reach 2^32; a file may hold any 64-bit
  // handle, whose high half is then kept with the extras.
  void SetHandle(HandleId handle);
  // The owner once the object has one, the document until then: entities are most of a
  // drawing's objects, and each pointer fewer is tens of megabytes.
  union Up {
    cad::Document* document;
    DbObject* owner;
  } up_;
  std::uint32_t handle_ = 0;                   // the low half of the handle
  support::NearPointer<ObjectExtras> extras_;  // owned; null: none
  // Last, so that a derived class can put its first members in the padding after them: the
  // object's data ends at byte 25.
  std::uint8_t kind_ : kObjectKindBits;  // an ObjectKind
  bool owned_ : 1;                       // up_ holds the owner
  bool longHandle_ : 1;                  // the handle's high half is not 0 (and in the extras)
};

}  // namespace duvra::cad
