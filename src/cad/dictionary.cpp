/*
 * Keeps named objects in insertion order and holds the typed data of extension records. The entry
 * list owns the objects, while a map from normalized key to list position serves look-ups, so the
 * two must change together. Additions and removals made by key also touch the document and tell
 * its undo journal. Detach and Attach are the lower half of that: they move an entry out or back
 * in and keep handles and positions right, but write nothing to the journal themselves.
 */
#include "cad/dictionary.h"

#include "cad/document.h"
#include "cad/error.h"
#include "cad/names.h"
#include "cad/undo_journal.h"

#include <algorithm>

namespace duvra::cad {

Dictionary::Dictionary(cad::Document& document) : DbObject(document, ObjectKind::Dictionary) {}

Dictionary::~Dictionary() = default;

DbObject* Dictionary::Find(std::string_view key) const {
  Document().CheckOpen();
  auto it = byKey_.find(NameKey(key));
  return it == byKey_.end() ? nullptr : entries_[it->second].object.get();
}

DbObject& Dictionary::GetObject(std::string_view key) const {
  if (DbObject* object = Find(key)) return *object;
  Raise(ErrorKind::KeyNotFound, "Key not found: \"" + std::string(key) + "\"");
}

const std::string& Dictionary::KeyAt(std::size_t index) const {
  if (index >= entries_.size()) Raise(ErrorKind::SubscriptOutOfRange, "Subscript out of range");
  return entries_[index].key;
}

DbObject& Dictionary::ObjectAt(std::size_t index) const {
  if (index >= entries_.size()) Raise(ErrorKind::SubscriptOutOfRange, "Subscript out of range");
  return *entries_[index].object;
}

Dictionary& Dictionary::Item(std::string_view key) const {
  DbObject& object = GetObject(key);
  if (object.Kind() != ObjectKind::Dictionary)
    Raise(ErrorKind::TypeMismatch, "\"" + std::string(key) + "\" is not a dictionary");
  return static_cast<Dictionary&>(object);
}

// Every check comes before the first change, so a refused object leaves the dictionary, the handle
// table and the journal as they were.
DbObject& Dictionary::AddObject(std::string_view key, std::unique_ptr<DbObject> object) {
  Document().CheckOpen();
  std::string trimmed = TrimName(key);
  if (trimmed.empty()) Raise(ErrorKind::InvalidInput, "A dictionary key cannot be empty");
  if (!object || &object->Document() != &Document())
    Raise(ErrorKind::InvalidInput, "Invalid dictionary entry");
  if (byKey_.count(NameKey(trimmed)) != 0)
    Raise(ErrorKind::GenericFailure, "Key \"" + trimmed + "\" exists");
  // The reference is taken now because the pointer is moved into the entry list below.
  DbObject& ref = *object;
  ref.SetOwner(*this);
  // An object that arrives with a handle keeps it and is not registered here.
  if (ref.Handle() == 0) Document().Register(ref);
  // The size before the append is the position the new entry will get: with three entries it is 3.
  byKey_.emplace(NameKey(trimmed), entries_.size());
  entries_.push_back({trimmed, std::move(object)});
  Document().Touch();
  Document().Journal().EntryAdded(*this, trimmed, ref);
  return ref;
}

Dictionary& Dictionary::Add(std::string_view key) {
  if (DbObject* existing = Find(key)) {
    if (existing->Kind() != ObjectKind::Dictionary)
      Raise(ErrorKind::TypeMismatch, "\"" + std::string(key) + "\" is not a dictionary");
    return static_cast<Dictionary&>(*existing);
  }
  // The cast holds because AddObject returns the very object it was given.
  return static_cast<Dictionary&>(AddObject(key, std::make_unique<Dictionary>(Document())));
}

XRecord& Dictionary::AddXRecord(std::string_view key) {
  if (DbObject* existing = Find(key)) {
    if (existing->Kind() != ObjectKind::XRecord)
      Raise(ErrorKind::TypeMismatch, "\"" + std::string(key) + "\" is not an extension record");
    return static_cast<XRecord&>(*existing);
  }
  return static_cast<XRecord&>(AddObject(key, std::make_unique<XRecord>(Document())));
}

namespace {

// Every object of an entry: the entry itself and, for a dictionary, everything below it.
template <typename Visit>
void ForEachInTree(DbObject& object, const Visit& visit) {
  // The parent is visited before its children, and the visitor must not add or remove entries,
  // since the loop walks the live list.
  visit(object);
  if (object.Kind() != ObjectKind::Dictionary) return;
  auto& dictionary = static_cast<Dictionary&>(object);
  for (std::size_t i = 0; i < dictionary.Count(); ++i) ForEachInTree(dictionary.ObjectAt(i), visit);
}

}  // namespace

void Dictionary::Remove(std::string_view key) {
  Document().CheckOpen();
  auto it = byKey_.find(NameKey(key));
  if (it == byKey_.end())
    Raise(ErrorKind::KeyNotFound, "Key not found: \"" + std::string(key) + "\"");
  const std::size_t index = it->second;
  // A copy, since Detach destroys the entry that holds this spelling before the journal is told.
  const std::string storedKey = entries_[index].key;
  std::size_t at = 0;
  std::unique_ptr<DbObject> removed = Detach(*entries_[index].object, &at);
  // The undo history keeps the object for an undo; otherwise it goes here.
  Document().Journal().EntryRemoved(*this, storedKey, at, std::move(removed));
}

std::unique_ptr<DbObject> Dictionary::Detach(DbObject& object, std::size_t* index) {
  std::size_t at = 0;
  while (at < entries_.size() && entries_[at].object.get() != &object) ++at;
  if (at == entries_.size()) Raise(ErrorKind::KeyNotFound, "The object is not in the dictionary");
  // No handle may point to an object outside the drawing.
  ForEachInTree(object, [this](DbObject& inTree) { Document().Unregister(inTree); });
  // The object is moved out first; erasing the entry while it still owned the object would destroy
  // it.
  std::unique_ptr<DbObject> detached = std::move(entries_[at].object);
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
  // Later entries have moved down: with A, B, C, taking out B puts C at 1 while the map still says
  // 2.
  RebuildKeys();
  Document().Touch();
  *index = at;
  return detached;
}

// Needs a non-null object and a key not in use: neither is checked here.
void Dictionary::Attach(const std::string& key, std::size_t index,
                        std::unique_ptr<DbObject> object) {
  // Objects kept their handle numbers while detached, so each returns to the table under its old
  // one.
  ForEachInTree(*object, [this](DbObject& inTree) { Document().Reregister(inTree); });
  // A position past the end becomes an append: 5 in a list of three is taken as 3.
  index = std::min(index, entries_.size());
  entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(index),
                  Entry{key, std::move(object)});
  RebuildKeys();
  Document().Touch();
}

void Dictionary::RebuildKeys() {
  byKey_.clear();
  for (std::size_t i = 0; i < entries_.size(); ++i) byKey_.emplace(NameKey(entries_[i].key), i);
}

XRecord::XRecord(cad::Document& document) : DbObject(document, ObjectKind::XRecord) {}

XRecordData XRecord::GetXRecordData() const {
  Document().CheckOpen();
  return data_;
}

void XRecord::SetXRecordData(const std::vector<std::int16_t>& codes,
                             const std::vector<Value>& values) {
  Document().CheckOpen();
  if (codes.size() != values.size())
    Raise(ErrorKind::GenericFailure, "Invalid record data: lists of unequal length");
  // The new data is built aside, so an error while normalizing a value leaves the record unchanged
  // and the journal untold.
  XRecordData data;
  for (std::size_t k = 0; k < codes.size(); ++k)
    data.Append(codes[k], xrecord::Normalize(codes[k], values[k]));
  // The journal must hear of the change while the record still holds its old data.
  Document().Journal().RecordChanging(*this);
  data_ = std::move(data);
  Document().Touch();
}

// The codes are taken over as given, without the normalizing that extension records apply.
OpaqueObject::OpaqueObject(cad::Document& document, std::string dxfName, GroupCodes codes)
    : DbObject(document, ObjectKind::OpaqueObject), dxfName_(std::move(dxfName)),
      codes_(std::move(codes)) {}

}  // namespace duvra::cad
