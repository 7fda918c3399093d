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
// groups the reader found, an entity's extended data and file properties when it has them, and a
// text's alignment point when it is not its insertion point.
struct ObjectExtras {
  ObjectExtras();
  ~ObjectExtras();
  GroupCodes codes;
  std::unique_ptr<EntityFileProps> fileProps;
  std::optional<Point3> alignmentPoint;
  PackedXDataRef xdata;  // shared by snapshots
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

  ObjectKind Kind() const { return kind_; }
  HandleId Handle() const { return handle_; }
  std::string HandleText() const { return HandleToText(handle_); }
  // The object that owns this one in the file (block record of an entity, insert of an
  // attribute, dictionary of an entry, table of a record: null for table records, the
  // named-object dictionary and the tables themselves).
  DbObject* Owner() const { return owner_; }
  HandleId OwnerHandle() const { return owner_ ? owner_->Handle() : 0; }
  cad::Document& Document() const { return *document_; }

  // Raw groups the reader found and no member models (e.g. reactors, extension dictionary
  // pointers); the writer may write them back. Never interpreted here.
  // Most objects have none, which take no memory until the first is added.
  GroupCodes& ExtraCodes();
  const GroupCodes& ExtraCodes() const;
  void SetExtraCodes(GroupCodes codes);

 protected:
  DbObject(cad::Document& document, ObjectKind kind) : document_(&document), kind_(kind) {}
  void SetOwner(DbObject* owner) { owner_ = owner; }
  ObjectExtras* Extras() const { return extras_.get(); }
  ObjectExtras& MakeExtras();
  // Gives the extras back once they hold nothing.
  void DropEmptyExtras();

 private:
  friend class Document;    // assigns and re-assigns handles
  friend class Dictionary;  // owns its entries
  cad::Document* document_;
  HandleId handle_ = 0;
  DbObject* owner_ = nullptr;
  std::unique_ptr<ObjectExtras> extras_;  // null: none
  // Last, so that a derived class can put a small member in the padding after it.
  ObjectKind kind_;
};

}  // namespace duvra::cad
