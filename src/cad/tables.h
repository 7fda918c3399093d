#pragma once
// Symbol tables of a document: layers, text styles, linetypes, registered applications.
// Records enumerate in table order (creation or file order); lookups are case-insensitive on
// trimmed names and the first spelling is kept.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cad/error.h"
#include "cad/names.h"
#include "cad/object.h"

namespace duvra::cad {

// A record of a table: a named object.
class TableRecord : public DbObject {
 public:
  const std::string& Name() const { return name_; }
  int Flags() const { return flags_; }  // DXF 70 bits the members do not model
  void SetFlags(int flags) { flags_ = flags; }

 protected:
  TableRecord(cad::Document& document, ObjectKind kind, std::string name)
      : DbObject(document, kind), name_(std::move(name)) {}

 private:
  std::string name_;
  int flags_ = 0;
};

template <class Record>
class Table {
 public:
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  std::size_t Count() const { return records_.size(); }
  // SubscriptOutOfRange past the end.
  Record& Item(std::size_t index) const {
    if (index >= records_.size()) Raise(ErrorKind::SubscriptOutOfRange, "index out of range");
    return *records_[index];
  }
  // KeyNotFound when missing.
  Record& Item(std::string_view name) const {
    if (Record* found = Find(name)) return *found;
    Raise(ErrorKind::KeyNotFound, "key not found: " + std::string(name));
  }
  Record* Find(std::string_view name) const {
    auto it = byKey_.find(NameKey(name));
    return it == byKey_.end() ? nullptr : it->second;
  }
  bool Contains(std::string_view name) const { return Find(name) != nullptr; }

  // Handle of the TABLE record itself in a file (assigned by the document; the reader may
  // change it through Document::ReserveHandle first).
  HandleId TableHandle() const { return tableHandle_; }
  void SetTableHandle(HandleId handle) { tableHandle_ = handle; }

  class Iterator {
   public:
    using Inner = typename std::vector<std::unique_ptr<Record>>::const_iterator;
    explicit Iterator(Inner it) : it_(it) {}
    Record& operator*() const { return **it_; }
    Record* operator->() const { return it_->get(); }
    Iterator& operator++() {
      ++it_;
      return *this;
    }
    bool operator==(const Iterator& o) const { return it_ == o.it_; }

   private:
    Inner it_;
  };
  Iterator begin() const { return Iterator(records_.begin()); }
  Iterator end() const { return Iterator(records_.end()); }

 protected:
  explicit Table(cad::Document& document) : document_(document) {}
  // Appends a record under its (trimmed) name; the caller checks it is new.
  Record& Append(std::unique_ptr<Record> record) {
    Record& ref = *record;
    byKey_.emplace(NameKey(ref.Name()), &ref);
    records_.push_back(std::move(record));
    return ref;
  }
  cad::Document& document_;

 private:
  std::vector<std::unique_ptr<Record>> records_;
  std::unordered_map<std::string, Record*> byKey_;
  HandleId tableHandle_ = 0;
};

class Layer final : public TableRecord {
 public:
  Layer(cad::Document& document, std::string name);
  int Color() const { return color_; }
  void SetColor(int aci);  // 1..255, else InvalidInput
  bool LayerOn() const { return on_; }
  void SetLayerOn(bool on);
  bool Freeze() const { return frozen_; }
  void SetFreeze(bool frozen);
  bool Lock() const { return locked_; }
  void SetLock(bool locked);
  // Visible and hit by geometric selections: on and not frozen.
  bool IsShown() const { return on_ && !frozen_; }
  const std::string& Linetype() const { return linetype_; }
  void SetLinetype(std::string name) { linetype_ = std::move(name); }
  int Lineweight() const { return lineweight_; }  // 370, -3 = default
  void SetLineweight(int weight) { lineweight_ = weight; }
  bool Plottable() const { return plottable_; }  // 290
  void SetPlottable(bool plottable) { plottable_ = plottable; }

 private:
  int color_ = 7;
  bool on_ = true;
  bool frozen_ = false;
  bool locked_ = false;
  std::string linetype_ = "Continuous";
  int lineweight_ = -3;
  bool plottable_ = true;
};

class Layers final : public Table<Layer> {
 public:
  explicit Layers(cad::Document& document);  // creates "0"
  // Returns the existing layer (case-insensitive) or a new one with colour 7. An empty name
  // or one with characters not allowed in layer names raises InvalidInput.
  Layer& Add(std::string_view name);
  // The same for a name read from a file: other programs allow characters that our own names
  // avoid, so only an empty name is refused.
  Layer& AddAsRead(std::string_view name);

 private:
  Layer& AddTrimmed(std::string trimmed);
};

class TextStyle final : public TableRecord {
 public:
  TextStyle(cad::Document& document, std::string name);
  // Font file name (mapped to a screen font by the window; never an error).
  const std::string& FontFile() const { return fontFile_; }
  void SetFontFile(std::string_view file);
  const std::string& BigFontFile() const { return bigFontFile_; }
  void SetBigFontFile(std::string file) { bigFontFile_ = std::move(file); }
  double Height() const { return height_; }  // fixed height, 0 = none
  void SetHeight(double height) { height_ = height; }
  double Width() const { return width_; }  // width factor
  void SetWidth(double factor);
  double ObliqueAngle() const { return oblique_; }  // radians
  void SetObliqueAngle(double radians) { oblique_ = radians; }
  int TextGenerationFlag() const { return generation_; }
  void SetTextGenerationFlag(int flags) { generation_ = flags; }
  double LastHeight() const { return lastHeight_; }  // 42, stored only
  void SetLastHeight(double height) { lastHeight_ = height; }

 private:
  std::string fontFile_;
  std::string bigFontFile_;
  double height_ = 0.0;
  double width_ = 1.0;
  double oblique_ = 0.0;
  int generation_ = 0;
  double lastHeight_ = 0.2;
};

class TextStyles final : public Table<TextStyle> {
 public:
  explicit TextStyles(cad::Document& document);  // creates "STANDARD" (font "txt")
  // Returns the existing style or a new one (font file = name).
  TextStyle& Add(std::string_view name);
};

class Linetype final : public TableRecord {
 public:
  Linetype(cad::Document& document, std::string name);
  const std::string& Description() const { return description_; }
  void SetDescription(std::string text) { description_ = std::move(text); }
  // The pattern groups (72, 73, 40, 49, 74...) as read; empty for continuous lines.
  const GroupCodes& Pattern() const { return pattern_; }
  void SetPattern(GroupCodes pattern) { pattern_ = std::move(pattern); }

 private:
  std::string description_;
  GroupCodes pattern_;
};

class Linetypes final : public Table<Linetype> {
 public:
  explicit Linetypes(cad::Document& document);  // "ByBlock", "ByLayer", "Continuous"
  Linetype& Add(std::string_view name);
};

class RegisteredApplication final : public TableRecord {
 public:
  RegisteredApplication(cad::Document& document, std::string name);
};

class RegisteredApplications final : public Table<RegisteredApplication> {
 public:
  explicit RegisteredApplications(cad::Document& document);  // "ACAD"
  // Returns the existing application or registers a new one; an empty name or one longer
  // than 255 characters raises InvalidInput.
  RegisteredApplication& Add(std::string_view name);
};

}  // namespace duvra::cad
