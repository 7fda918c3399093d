#pragma once
// Base of everything in a document that has a handle: table records, blocks, entities,
// dictionaries, extension records and objects kept opaque from a file.

#include <cstdint>
#include <memory>
#include <string>
#include <optional>
#include <vector>

#include "cad/geometry.h"
#include "cad/packed_xdata.h"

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
// they are not all 1 and the z of a text's or insert's insertion point when it is not 0.
struct ObjectExtras {
  ObjectExtras();
  ~ObjectExtras();
  GroupCodes codes;
  std::unique_ptr<EntityFileProps> fileProps;
  std::optional<Point3> point;  // the alignment point of a text, the scale factors of an insert
  std::optional<double> z;      // the z of an insertion point
  PackedXDataRef xdata;         // shared by snapshots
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

class DbObject {
 public:
  DbObject(const DbObject&) = delete;
  DbObject& operator=(const DbObject&) = delete;
  virtual ~DbObject() = default;

  ObjectKind Kind() const { return static_cast<ObjectKind>(kind_); }
  HandleId Handle() const { return handle_; }
  std::string HandleText() const { return HandleToText(handle_); }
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
  // Asks the processor to start loading where the object's extended data records lie (when it
  // has extras), for a loop that reads them a few steps on.
  void PrefetchExtras() const {
    if (extras_) __builtin_prefetch(&extras_->xdata);
  }

  GroupCodes& ExtraCodes();
  const GroupCodes& ExtraCodes() const;
  void SetExtraCodes(GroupCodes codes);

 protected:
  DbObject(cad::Document& document, ObjectKind kind)
      : up_{.document = &document}, kind_(static_cast<std::uint8_t>(kind)), owned_(false) {}
  // Gives the object its owner, which must be of the object's own document (InvalidInput
  // otherwise) and outlive it.
  void SetOwner(DbObject& owner);
  ObjectExtras* Extras() const { return extras_.get(); }
  ObjectExtras& MakeExtras();
  // Gives the extras back once they hold nothing.
  void DropEmptyExtras();

 private:
  friend class Document;    // assigns and re-assigns handles
  friend class Dictionary;  // owns its entries
  // The owner once the object has one, the document until then: entities are most of a
  // drawing's objects, and each pointer fewer is tens of megabytes.
  union Up {
    cad::Document* document;
    DbObject* owner;
  } up_;
  HandleId handle_ = 0;
  std::unique_ptr<ObjectExtras> extras_;  // null: none
  // Last, so that a derived class can put a small member in the padding after them.
  std::uint8_t kind_ : 7;  // an ObjectKind
  bool owned_ : 1;         // up_ holds the owner
};

}  // namespace duvra::cad
