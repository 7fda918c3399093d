#include "sheet/xlsx_writer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <locale.h>
#include <unistd.h>
#include <xlsxwriter.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <list>
#include <new>
#include <pugixml.hpp>
#include <sstream>

#include "sheet/cell_text.h"
#include "sheet/error.h"
#include "sheet/ooxml.h"
#include "sheet/package.h"
#include "support/disk_file.h"

namespace duvra::sheet {

using namespace std::string_view_literals;

namespace {

std::string SystemMessage(int error) { return std::strerror(error); }

std::string CellName(const std::string& sheet, int row, int column) {
  return "sheet \"" + sheet + "\", cell " + CellReference(row, column);
}

double CheckedNumber(const std::string& sheet, int row, int column, double value) {
  if (!std::isfinite(value)) {
    Raise(ErrorKind::InvalidArgument,
          CellName(sheet, row, column) + ": " +
              (std::isnan(value) ? "not a number" : "an infinite number") + " cannot be written");
  }
  return value;
}

std::string CheckedText(const std::string& sheet, int row, int column, const std::string& value) {
  std::string text = EncodeCellText(value);
  if (text.size() > kMaxCellTextLength) {
    Raise(ErrorKind::InvalidArgument,
          CellName(sheet, row, column) + ": a text longer than 32767 characters cannot be written");
  }
  return text;
}

// How far a save is, told to the caller's SaveProgress: the sheets' rows are the first part of the
// work, the packing of the parts the rest.
class SaveMeter {
 public:
  SaveMeter(const SaveProgress& progress, std::string path) : progress_(progress), path_(path) {}

  void AddRows(std::size_t rows) { rows_ += rows; }
  // After each row written: the caller is asked every thousand rows.
  void RowDone() {
    if (++rowsDone_ % kRowsPerAsk == 0) Ask(kRowsShare * Share(rowsDone_, rows_));
  }
  // The packing's share done: asked from within the packing, where nothing may be thrown; true
  // asks it to stop.
  void Packed(double share) {
    if (!stopped_ && progress_) stopped_ = progress_(kRowsShare + (1.0 - kRowsShare) * share);
  }
  bool Stopped() const { return stopped_; }
  void Ask(double done) {
    if (progress_ && progress_(done)) stopped_ = true;
    if (stopped_) Stop();
  }
  [[noreturn]] void Stop() const {
    Raise(ErrorKind::Stopped,
          path_ + ": the workbook was not written (stopped); the file is as it was");
  }

 private:
  static constexpr std::size_t kRowsPerAsk = 1024;
  static constexpr double kRowsShare = 0.4;
  static double Share(std::size_t done, std::size_t total) {
    return total == 0 ? 1.0 : std::min(1.0, static_cast<double>(done) / static_cast<double>(total));
  }

  const SaveProgress& progress_;
  std::string path_;
  std::size_t rows_ = 0;
  std::size_t rowsDone_ = 0;
  bool stopped_ = false;
};

// --- A sheet part of our own, for updating a workbook --------------------------------------------

// A fast level: large sheets pack in a fraction of the time, a little less tightly.
constexpr int kCompressionLevel = 1;

void AppendEscaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"sv; break;
      case '<': out += "&lt;"sv; break;
      case '>': out += "&gt;"sv; break;
      default: out += c;
    }
  }
}

// The texts of the numbers written lately, by the number's bits: a table's columns repeat their
// values (levels, diameters, the ends two lines share), and a repeated one is not formatted again.
class NumberTexts {
 public:
  NumberTexts() : entries_(std::size_t{1} << kIndexBits) {}

  std::string_view Text(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    Entry& entry = entries_[(bits * 0x9E3779B97F4A7C15u) >> (64 - kIndexBits)];
    if (!entry.filled || entry.bits != bits) {
      const auto [end, ec] = std::to_chars(entry.text, entry.text + sizeof entry.text, value);
      entry.length = static_cast<std::uint8_t>(ec == std::errc() ? end - entry.text : 0);
      entry.bits = bits;
      entry.filled = true;
    }
    return std::string_view(entry.text, entry.length);
  }

 private:
  static constexpr int kIndexBits = 12;
  struct Entry {
    std::uint64_t bits = 0;
    bool filled = false;
    std::uint8_t length = 0;
    char text[32] = {};
  };
  std::vector<Entry> entries_;
};

// Plain texts (printable ASCII without markup or escapes) need no encoding: the common case.
bool IsPlain(std::string_view text) {
  for (char c : text) {
    if (c < 0x20 || c > 0x7E || c == '&' || c == '<' || c == '>' || c == '_') return false;
  }
  return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

void AppendTextCell(std::string& xml, const std::string& sheet, int row, int column,
                    const std::string& text) {
  // Without xml:space="preserve" a reader may drop blanks at either end of the text.
  xml += IsBlank(text.front()) || IsBlank(text.back())
             ? " t=\"inlineStr\"><is><t xml:space=\"preserve\">"sv
             : " t=\"inlineStr\"><is><t>"sv;
  if (IsPlain(text) && text.size() <= kMaxCellTextLength) {
    xml += text;
  } else {
    AppendEscaped(xml, CheckedText(sheet, row, column, text));
  }
  xml += "</t></is></c>"sv;
}

// A part packed as it is made: its text comes in pieces, each deflated at once, so that only the
// packed bytes are held, in pieces of their own that fill one after the other: a packed part of
// many megabytes neither moves as it grows nor holds room it does not fill.
struct PackedPart {
  std::vector<std::string> bytes;  // a raw deflate stream, each piece full but the last
  std::uint64_t packedSize = 0;
  std::uint64_t size = 0;
  std::uint32_t crc = 0;
};

class PartPacker {
 public:
  PartPacker() {
    if (deflateInit2(&stream_, kCompressionLevel, Z_DEFLATED, -MAX_WBITS, kMemoryLevel,
                     Z_DEFAULT_STRATEGY) != Z_OK) {
      throw std::bad_alloc();
    }
  }
  ~PartPacker() { deflateEnd(&stream_); }
  PartPacker(const PartPacker&) = delete;
  PartPacker& operator=(const PartPacker&) = delete;

  void Add(std::string_view text) {
    part_.crc = static_cast<std::uint32_t>(
        crc32_z(part_.crc, reinterpret_cast<const Bytef*>(text.data()), text.size()));
    part_.size += text.size();
    Deflate(text, Z_NO_FLUSH);
  }
  PackedPart Finish() {
    Deflate({}, Z_FINISH);
    part_.bytes.back().resize(part_.bytes.back().size() - room_);
    return std::move(part_);
  }

 private:
  static constexpr int kMemoryLevel = 9;  // as libzip packs
  static constexpr std::size_t kFirstPiece = std::size_t{64} << 10;
  static constexpr std::size_t kLargestPiece = std::size_t{1} << 20;

  void Deflate(std::string_view text, int flush) {
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream_.avail_in = static_cast<uInt>(text.size());
    while (true) {
      if (room_ == 0) AddPiece();
      std::string& piece = part_.bytes.back();
      stream_.next_out = reinterpret_cast<Bytef*>(piece.data() + (piece.size() - room_));
      stream_.avail_out = static_cast<uInt>(room_);
      const int result = deflate(&stream_, flush);
      part_.packedSize += room_ - stream_.avail_out;
      room_ = stream_.avail_out;
      if (result == Z_STREAM_END) return;
      if (result != Z_OK && result != Z_BUF_ERROR) throw std::bad_alloc();
      if (flush != Z_FINISH && stream_.avail_in == 0 && stream_.avail_out > 0) return;
    }
  }

  // Each piece twice the one before, up to a megabyte: a small part takes little.
  void AddPiece() {
    const std::size_t bytes =
        part_.bytes.empty() ? kFirstPiece : std::min(2 * part_.bytes.back().size(), kLargestPiece);
    part_.bytes.emplace_back(bytes, '\0');
    room_ = bytes;
  }

  z_stream stream_{};
  PackedPart part_;
  std::size_t room_ = 0;  // bytes not yet written at the end of the last piece
};

// A cell's markup put together before it is appended: its pieces are a few bytes each, and one
// append of them all costs less than an append of each.
class CellMarkup {
 public:
  void Put(std::string_view part) {
    std::memcpy(end_, part.data(), part.size());
    end_ += part.size();
  }
  std::string_view Text() const {
    return std::string_view(text_, static_cast<std::size_t>(end_ - text_));
  }

 private:
  // Room for the longest: <c r=" (6), a column name (3), any int row number (11), "><v> (5), a
  // number's text (32 at most), </v></c> (8).
  char text_[72];
  char* end_ = text_;
};

// The cells of one row.
void AppendRow(std::string& xml, const std::string& sheet, const Worksheet::Row& row,
               std::vector<std::string>& columnNames, NumberTexts& numbers) {
  // The row's number, written once in the row and in each cell's reference.
  char number[16];
  const char* numberEnd = std::to_chars(number, number + sizeof number, row.number).ptr;
  const std::string_view rowNumber(number, static_cast<std::size_t>(numberEnd - number));
  xml += "<row r=\""sv;
  xml += rowNumber;
  xml += "\">"sv;
  for (const Worksheet::Cell& cell : row.cells) {
    if (cell.value.Kind() == CellKind::Text && cell.value.AsText().empty()) continue;
    if (columnNames.size() < static_cast<std::size_t>(cell.column)) {
      columnNames.resize(cell.column);
    }
    std::string& name = columnNames[cell.column - 1];
    if (name.empty()) name = ColumnName(cell.column);
    CellMarkup markup;
    markup.Put("<c r=\""sv);
    markup.Put(name);
    markup.Put(rowNumber);
    switch (cell.value.Kind()) {
      case CellKind::Number:
        markup.Put("\"><v>"sv);
        markup.Put(
            numbers.Text(CheckedNumber(sheet, row.number, cell.column, cell.value.AsNumber())));
        markup.Put("</v></c>"sv);
        xml += markup.Text();
        break;
      case CellKind::Text:
        markup.Put("\""sv);
        xml += markup.Text();
        AppendTextCell(xml, sheet, row.number, cell.column, cell.value.AsText());
        break;
      case CellKind::Boolean:
        markup.Put(cell.value.AsBoolean() ? "\" t=\"b\"><v>1</v></c>"sv
                                          : "\" t=\"b\"><v>0</v></c>"sv);
        xml += markup.Text();
        break;
      case CellKind::Empty:
        markup.Put("\"/>"sv);
        xml += markup.Text();
        break;
    }
  }
  xml += "</row>"sv;
}

// The whole sheet part, packed as its rows are written: every cell, texts inline (so the
// workbook's shared strings, which other sheets index, stay as they are). `selected`: the sheet's
// tab is the active one.
PackedPart PackedWorksheet(SheetRows& sheet, bool selected, SaveMeter& meter) {
  constexpr std::size_t kPieceBytes = std::size_t{256} << 10;
  PartPacker packer;
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
  xml.reserve(kPieceBytes + (std::size_t{64} << 10));
  if (const auto range = sheet.Range()) {
    xml += "<dimension ref=\"" + CellReference(range->firstRow, range->firstColumn) + ":" +
           CellReference(range->lastRow, range->lastColumn) + "\"/>";
  }
  xml += selected ? "<sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\"/></sheetViews>"
                  : "<sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>";
  xml += "<sheetData>";
  std::vector<std::string> columnNames;
  NumberTexts numbers;
  const std::size_t rows = sheet.RowCount();
  for (std::size_t i = 0; i < rows; ++i) {
    AppendRow(xml, sheet.Name(), sheet.RowAt(i), columnNames, numbers);
    meter.RowDone();
    if (xml.size() >= kPieceBytes) {
      packer.Add(xml);
      xml.clear();
    }
  }
  xml += "</sheetData></worksheet>";
  packer.Add(xml);
  return packer.Finish();
}

// --- Updating the workbook's structure -----------------------------------------------------------

constexpr unsigned kKeepEverything = pugi::parse_full & ~pugi::parse_eol;
constexpr unsigned kSaveAsRead = pugi::format_raw | pugi::format_no_declaration;

class XmlPart {
 public:
  XmlPart(Package& package, std::string name) : name_(std::move(name)) {
    std::string text = package.Read(name_);
    const pugi::xml_parse_result result =
        document_.load_buffer(text.data(), text.size(), kKeepEverything, pugi::encoding_auto);
    if (!result) {
      Raise(ErrorKind::Malformed, package.FileName() + ": part " + name_ +
                                      " is not well-formed XML (" + result.description() + ")");
    }
  }
  pugi::xml_node Root() { return document_.document_element(); }
  const std::string& Name() const { return name_; }
  std::string Text() const {
    std::ostringstream out;
    document_.save(out, "", kSaveAsRead, pugi::encoding_utf8);
    return std::move(out).str();
  }

 private:
  std::string name_;
  pugi::xml_document document_;
};

// The element name `local` with the prefix that `sibling` uses.
std::string WithPrefixOf(const pugi::xml_node& sibling, const char* local) {
  const std::string name = sibling.name();
  const std::size_t colon = name.find(':');
  return colon == std::string::npos ? local : name.substr(0, colon + 1) + local;
}

std::string FolderOf(const std::string& part) {
  const std::size_t slash = part.rfind('/');
  return slash == std::string::npos ? "" : part.substr(0, slash + 1);
}

void SetAttribute(pugi::xml_node node, const char* local, std::size_t value) {
  pugi::xml_attribute attribute = ooxml::Attribute(node, local);
  if (!attribute) attribute = node.append_attribute(local);
  attribute = static_cast<unsigned long long>(value);
}

struct Change {
  std::string part;
  std::string content;  // empty with `remove` or `packed`
  bool remove = false;
  std::optional<PackedPart> packed;  // a part packed as it was made

  static Change Text(std::string part, std::string content) {
    return {std::move(part), std::move(content), false, std::nullopt};
  }
  static Change Removal(std::string part) { return {std::move(part), {}, true, std::nullopt}; }
  static Change Packed(std::string part, PackedPart packed) {
    return {std::move(part), {}, false, std::move(packed)};
  }
};

class WorkbookUpdate {
 public:
  WorkbookUpdate(Package& package, const ooxml::Layout& layout, SaveMeter& meter)
      : package_(package), layout_(layout), meter_(meter), workbook_(package, layout.workbookPart),
        relationships_(package, ooxml::RelationshipsPartOf(layout.workbookPart)),
        contentTypes_(package, "[Content_Types].xml") {}

  void Replace(const ooxml::SheetEntry& entry, SheetRows& sheet, bool selected) {
    if (!entry.isWorksheet || entry.part.empty()) {
      Raise(ErrorKind::InvalidArgument, package_.FileName() + ": sheet \"" + entry.name +
                                            "\" is no worksheet and cannot be replaced");
    }
    changes_.push_back(Change::Packed(entry.part, SheetPart(sheet, selected)));
    // The old sheet's links (drawings, comments, tables) belong to cells that are gone.
    const std::string links = ooxml::RelationshipsPartOf(entry.part);
    if (package_.Has(links)) changes_.push_back(Change::Removal(links));
    replacedAny_ = true;
  }

  void Add(SheetRows& sheet, bool selected) {
    const std::string folder = FolderOf(layout_.workbookPart);
    std::string part;
    for (int n = 1;; ++n) {
      part = folder + "worksheets/sheet" + std::to_string(n) + ".xml";
      if (!package_.Has(part) && !Claimed(part)) break;
    }
    std::string id;
    for (int n = 1;; ++n) {
      id = "rId" + std::to_string(n);
      if (!RelationshipIdUsed(id)) break;
    }
    changes_.push_back(Change::Packed(part, SheetPart(sheet, selected)));
    AddSheetElement(sheet.Name(), id);
    pugi::xml_node root = relationships_.Root();
    pugi::xml_node relationship = root.append_child(WithPrefixOf(root, "Relationship").c_str());
    relationship.append_attribute("Id") = id.c_str();
    relationship.append_attribute("Type") = ooxml::kWorksheetType;
    relationship.append_attribute("Target") = part.substr(folder.size()).c_str();
    pugi::xml_node types = contentTypes_.Root();
    pugi::xml_node override = types.append_child(WithPrefixOf(types, "Override").c_str());
    override.append_attribute("PartName") = ("/" + part).c_str();
    override.append_attribute("ContentType") = ooxml::kWorksheetContentType;
    addedIds_.push_back(id);
  }

  // Makes tab `index` the one shown on opening.
  void SetActiveTab(std::size_t index) {
    pugi::xml_node root = workbook_.Root();
    pugi::xml_node views = ooxml::Child(root, "bookViews");
    if (!views) {
      const pugi::xml_node sheets = ooxml::Child(root, "sheets");
      views = root.insert_child_before(WithPrefixOf(sheets, "bookViews").c_str(), sheets);
    }
    pugi::xml_node view = ooxml::Child(views, "workbookView");
    if (!view) view = views.append_child(WithPrefixOf(views, "workbookView").c_str());
    SetAttribute(view, "activeTab", index);
    // The first tab in view must not lie beyond the active one.
    if (pugi::xml_attribute first = ooxml::Attribute(view, "firstSheet");
        first && first.as_ullong() > index) {
      first = static_cast<unsigned long long>(index);
    }
  }

  // A sheet that stays as it is loses its tab selection, so that one tab alone is selected.
  void Deselect(const ooxml::SheetEntry& entry) {
    if (entry.part.empty() || !package_.Has(entry.part)) return;
    if (package_.Read(entry.part).find("tabSelected") == std::string::npos) return;
    XmlPart part(package_, entry.part);
    bool changed = false;
    for (pugi::xml_node views = ooxml::Child(part.Root(), "sheetViews"); views;
         views = views.next_sibling()) {
      if (!ooxml::HasLocalName(views, "sheetViews")) continue;
      for (pugi::xml_node view = views.first_child(); view; view = view.next_sibling()) {
        if (pugi::xml_attribute selected = ooxml::Attribute(view, "tabSelected")) {
          view.remove_attribute(selected);
          changed = true;
        }
      }
    }
    if (changed) changes_.push_back(Change::Text(part.Name(), part.Text()));
  }

  // The list of changes to the package, structure parts included.
  std::vector<Change> Finish() {
    // The calculation chain lists formula cells by sheet; those of a replaced sheet are gone,
    // and the spreadsheet applications rebuild the chain when it is missing.
    if (replacedAny_) RemoveCalculationChain();
    changes_.push_back(Change::Text(workbook_.Name(), workbook_.Text()));
    changes_.push_back(Change::Text(relationships_.Name(), relationships_.Text()));
    changes_.push_back(Change::Text(contentTypes_.Name(), contentTypes_.Text()));
    return std::move(changes_);
  }

 private:
  PackedPart SheetPart(SheetRows& sheet, bool selected) const {
    try {
      return PackedWorksheet(sheet, selected, meter_);
    } catch (const Error& error) {
      if (error.Kind() == ErrorKind::Stopped) throw;
      Raise(error.Kind(), package_.FileName() + ": " + error.what());
    }
  }

  bool Claimed(const std::string& part) const {
    for (const Change& change : changes_) {
      if (SameSheetName(change.part, part)) return true;
    }
    return false;
  }

  bool RelationshipIdUsed(const std::string& id) const {
    for (const ooxml::Relationship& r : layout_.workbookRelationships) {
      if (r.id == id) return true;
    }
    return std::find(addedIds_.begin(), addedIds_.end(), id) != addedIds_.end();
  }

  void AddSheetElement(const std::string& name, const std::string& id) {
    pugi::xml_node sheets = ooxml::Child(workbook_.Root(), "sheets");
    pugi::xml_node model = ooxml::Child(sheets, "sheet");
    if (!sheets || !model) {
      Raise(ErrorKind::Malformed, package_.FileName() + ": the workbook part lists no sheets");
    }
    long long maxSheetId = 0;
    for (pugi::xml_node s = model; s; s = s.next_sibling()) {
      if (ooxml::HasLocalName(s, "sheet")) {
        maxSheetId = std::max(maxSheetId, ooxml::Attribute(s, "sheetId").as_llong());
      }
    }
    pugi::xml_node sheet = sheets.append_child(model.name());
    // Namespace declarations that the other sheet elements carry themselves (some writers
    // declare the relationships prefix on each of them).
    for (pugi::xml_attribute a = model.first_attribute(); a; a = a.next_attribute()) {
      if (std::strncmp(a.name(), "xmlns", 5) == 0) sheet.append_attribute(a.name()) = a.value();
    }
    sheet.append_attribute("name") = name.c_str();
    sheet.append_attribute("sheetId") = maxSheetId + 1;
    const pugi::xml_attribute modelId = ooxml::Attribute(model, "id");
    sheet.append_attribute(modelId ? modelId.name() : "r:id") = id.c_str();
    if (!modelId) {
      sheet.append_attribute("xmlns:r") =
          "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    }
  }

  void RemoveCalculationChain() {
    for (const ooxml::Relationship& r : layout_.workbookRelationships) {
      if (!ooxml::IsRelationshipType(r.type, "calcChain")) continue;
      if (package_.Has(r.target)) changes_.push_back(Change::Removal(r.target));
      pugi::xml_node root = relationships_.Root();
      for (pugi::xml_node node = root.first_child(); node;) {
        const pugi::xml_node next = node.next_sibling();
        if (ooxml::HasLocalName(node, "Relationship") &&
            r.id == ooxml::Attribute(node, "Id").value()) {
          root.remove_child(node);
        }
        node = next;
      }
      pugi::xml_node types = contentTypes_.Root();
      for (pugi::xml_node node = types.first_child(); node;) {
        const pugi::xml_node next = node.next_sibling();
        if (ooxml::HasLocalName(node, "Override") &&
            SameSheetName(ooxml::Attribute(node, "PartName").value(), "/" + r.target)) {
          types.remove_child(node);
        }
        node = next;
      }
    }
  }

  Package& package_;
  const ooxml::Layout& layout_;
  SaveMeter& meter_;
  XmlPart workbook_;
  XmlPart relationships_;
  XmlPart contentTypes_;
  std::vector<Change> changes_;
  std::vector<std::string> addedIds_;
  bool replacedAny_ = false;
};

// --- A new workbook
// -------------------------------------------------------------------------------

// libxlsxwriter writes the package of a new workbook with its sheets, empty; the sheets' parts are
// then replaced by ours, as in an update, so both ways write cells alike. It writes to a file
// name: an anonymous file in memory, so that nothing is left on the disk should the program be
// stopped.
std::string EmptyWorkbookBytes(const std::vector<SheetRows*>& sheets, std::size_t active,
                               const std::string& path) {
  if (sheets.empty()) {
    Raise(ErrorKind::InvalidArgument, path + ": a workbook needs at least one sheet");
  }
  for (const SheetRows* sheet : sheets) {
    if (const auto problem = SheetNameProblem(sheet->Name())) {
      Raise(ErrorKind::InvalidArgument, path + ": " + *problem);
    }
  }
  support::FileDescriptor memory(::memfd_create("duvra-workbook", MFD_CLOEXEC));
  if (memory.Get() < 0) {
    Raise(ErrorKind::FileAccess, path + ": cannot be written (" + SystemMessage(errno) + ")");
  }
  const std::string file = "/proc/self/fd/" + std::to_string(memory.Get());
  lxw_workbook* target = workbook_new(file.c_str());
  if (!target) Raise(ErrorKind::FileAccess, path + ": cannot be written");
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    lxw_worksheet* worksheet = workbook_add_worksheet(target, sheets[i]->Name().c_str());
    if (!worksheet) {
      workbook_close(target);
      Raise(ErrorKind::InvalidArgument,
            path + ": sheet \"" + sheets[i]->Name() + "\" cannot be added");
    }
    if (i == active) worksheet_activate(worksheet);
  }
  const lxw_error closed = workbook_close(target);
  if (closed != LXW_NO_ERROR) {
    Raise(ErrorKind::FileAccess, path + ": writing failed (" + lxw_strerror(closed) + ")");
  }
  struct stat status {};
  if (::fstat(memory.Get(), &status) != 0 || ::lseek(memory.Get(), 0, SEEK_SET) != 0) {
    Raise(ErrorKind::FileAccess, path + ": writing failed (" + SystemMessage(errno) + ")");
  }
  try {
    return support::ReadOpenFile(path, memory.Get(), status, kMaxFileBytes);
  } catch (const support::ReadFileError& error) {
    Raise(ErrorKind::FileAccess, error.what());
  }
}

// The index of the file's active tab.
std::optional<int> ActiveTab(const pugi::xml_document& workbook) {
  const pugi::xml_node view =
      ooxml::Child(ooxml::Child(workbook.document_element(), "bookViews"), "workbookView");
  return view ? ooxml::Attribute(view, "activeTab").as_int(0) : 0;
}

void WriteToTarget(support::ReplacingFile& file, std::string_view bytes) {
  try {
    file.Write(bytes);
  } catch (const support::ReplaceFileError& error) {
    Raise(ErrorKind::FileAccess, error.what());
  }
}

// A package in memory, changed and read back: libzip writes no temporary file of its own.
class PackageInMemory {
 public:
  PackageInMemory(const std::string& bytes, const std::string& path) : path_(path) {
    zip_error_t error;
    zip_error_init(&error);
    // A copy of its own that libzip frees: writing into a buffer source may free the buffer it
    // was made from.
    void* copy = std::malloc(std::max<std::size_t>(bytes.size(), 1));
    if (copy != nullptr) {
      std::memcpy(copy, bytes.data(), bytes.size());
      source_ = zip_source_buffer_create(copy, bytes.size(), 1, &error);
      if (!source_) std::free(copy);
    }
    if (source_) {
      zip_source_keep(source_);  // the changed package is read from it after closing
      archive_ = zip_open_from_source(source_, 0, &error);
    }
    zip_error_fini(&error);
    if (!archive_)
      Raise(ErrorKind::FileAccess, path + ": cannot be written (the copy cannot be opened)");
  }
  ~PackageInMemory() {
    if (archive_) zip_discard(archive_);
    if (source_) zip_source_free(source_);
  }
  PackageInMemory(const PackageInMemory&) = delete;
  PackageInMemory& operator=(const PackageInMemory&) = delete;

  zip_t* Archive() const { return archive_; }

  // Writes the changes, then the whole package into `file` a megabyte at a time.
  void CloseInto(support::ReplacingFile& file, const SaveMeter& meter) {
    if (zip_close(archive_) != 0) {
      if (meter.Stopped()) meter.Stop();
      Fail(zip_strerror(archive_));
    }
    archive_ = nullptr;
    // A stop asked for at the packing's last report is kept too.
    if (meter.Stopped()) meter.Stop();
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_source_stat(source_, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) ||
        zip_source_open(source_) != 0) {
      Fail("the package cannot be read back");
    }
    constexpr zip_uint64_t kPieceBytes = zip_uint64_t{1} << 20;
    std::string piece(static_cast<std::size_t>(std::min(stat.size, kPieceBytes)), '\0');
    zip_uint64_t copied = 0;
    while (copied < stat.size) {
      const zip_int64_t got = zip_source_read(source_, piece.data(), piece.size());
      if (got <= 0) break;
      copied += static_cast<zip_uint64_t>(got);
      WriteToTarget(file, std::string_view(piece.data(), static_cast<std::size_t>(got)));
    }
    zip_source_close(source_);
    if (copied != stat.size) Fail("the package cannot be read back");
  }

  [[noreturn]] void Fail(const std::string& message) const {
    Raise(ErrorKind::FileAccess, path_ + ": writing failed (" + message + ")");
  }

 private:
  std::string path_;
  zip_source_t* source_ = nullptr;
  zip_t* archive_ = nullptr;
};

// A part packed already, handed to libzip as it is: stated packed with its size and checksum, it is
// copied into the package without being packed again.
class PackedSource {
 public:
  explicit PackedSource(const PackedPart& part) : part_(part) { zip_error_init(&error_); }
  ~PackedSource() { zip_error_fini(&error_); }
  PackedSource(const PackedSource&) = delete;
  PackedSource& operator=(const PackedSource&) = delete;

  static zip_int64_t Serve(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    return static_cast<PackedSource*>(state)->MessageAnswer(data, length, command);
  }

 private:
  // The general purpose flags of a part packed at a fast level.
  static constexpr zip_uint16_t kFastFlags = 2 << 1;
  static constexpr zip_uint16_t kLevelFlags = 3 << 1;

  zip_int64_t MessageAnswer(void* data, zip_uint64_t length, zip_source_cmd_t command) {
    switch (command) {
      case ZIP_SOURCE_OPEN:
        piece_ = 0;
        offset_ = 0;
        return 0;
      case ZIP_SOURCE_READ: return Read(static_cast<char*>(data), length);
      case ZIP_SOURCE_CLOSE:
      case ZIP_SOURCE_FREE: return 0;
      case ZIP_SOURCE_STAT: {
        if (length < sizeof(zip_stat_t)) break;
        auto* stat = static_cast<zip_stat_t*>(data);
        zip_stat_init(stat);
        stat->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC |
                      ZIP_STAT_ENCRYPTION_METHOD;
        stat->size = part_.size;
        stat->comp_size = part_.packedSize;
        stat->comp_method = ZIP_CM_DEFLATE;
        stat->encryption_method = ZIP_EM_NONE;
        stat->crc = part_.crc;
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_GET_FILE_ATTRIBUTES: {
        if (length < sizeof(zip_file_attributes_t)) break;
        auto* attributes = static_cast<zip_file_attributes_t*>(data);
        attributes->valid |= ZIP_FILE_ATTRIBUTES_GENERAL_PURPOSE_BIT_FLAGS;
        attributes->general_purpose_bit_flags = kFastFlags;
        attributes->general_purpose_bit_mask = kLevelFlags;
        return sizeof(zip_file_attributes_t);
      }
      case ZIP_SOURCE_ERROR: return zip_error_to_data(&error_, data, length);
      case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              ZIP_SOURCE_GET_FILE_ATTRIBUTES, -1);
      default: break;
    }
    zip_error_set(&error_, ZIP_ER_INVAL, 0);
    return -1;
  }

  // Up to `length` bytes from where the last read ended, across the pieces.
  zip_int64_t Read(char* data, zip_uint64_t length) {
    zip_uint64_t count = 0;
    while (count < length && piece_ < part_.bytes.size()) {
      const std::string& piece = part_.bytes[piece_];
      const std::size_t take =
          static_cast<std::size_t>(std::min<zip_uint64_t>(length - count, piece.size() - offset_));
      std::memcpy(data + count, piece.data() + offset_, take);
      count += take;
      offset_ += take;
      if (offset_ == piece.size()) {
        ++piece_;
        offset_ = 0;
      }
    }
    return static_cast<zip_int64_t>(count);
  }

  const PackedPart& part_;
  std::size_t piece_ = 0;   // the piece the next read starts in
  std::size_t offset_ = 0;  // and where in it
  zip_error_t error_;
};

// The source of a change: its packed part, or its text to be packed.
zip_source_t* ChangeSource(zip_t* archive, const Change& change,
                           std::list<PackedSource>& packedSources) {
  if (!change.packed)
    return zip_source_buffer(archive, change.content.data(), change.content.size(), 0);
  PackedSource& packed = packedSources.emplace_back(*change.packed);
  return zip_source_function(archive, &PackedSource::Serve, &packed);
}

// Applies the changes to the package `bytes` and writes the changed package into `file`; parts
// not changed are copied as they are packed.
void ApplyChanges(const std::string& bytes, const std::string& path,
                  const std::vector<Change>& changes, SaveMeter& meter,
                  support::ReplacingFile& file) {
  std::list<PackedSource> packedSources;  // read by libzip until the package is closed
  PackageInMemory package(bytes, path);
  zip_t* archive = package.Archive();
  zip_register_progress_callback_with_state(
      archive, 0.005,
      [](zip_t*, double share, void* state) { static_cast<SaveMeter*>(state)->Packed(share); },
      nullptr, &meter);
  zip_register_cancel_callback_with_state(
      archive,
      [](zip_t*, void* state) { return static_cast<SaveMeter*>(state)->Stopped() ? 1 : 0; },
      nullptr, &meter);
  for (const Change& change : changes) {
    const zip_int64_t index = zip_name_locate(archive, change.part.c_str(), ZIP_FL_NOCASE);
    bool ok = true;
    if (change.remove) {
      ok = index < 0 || zip_delete(archive, static_cast<zip_uint64_t>(index)) == 0;
    } else {
      zip_source_t* source = ChangeSource(archive, change, packedSources);
      ok = source != nullptr;
      // A changed part is written as a new entry: libzip keeps the packing level of an entry
      // that is replaced in place.
      if (ok && index >= 0) ok = zip_delete(archive, static_cast<zip_uint64_t>(index)) == 0;
      zip_int64_t written = -1;
      if (ok) {
        const char* name =
            index >= 0 ? zip_get_name(archive, static_cast<zip_uint64_t>(index), ZIP_FL_UNCHANGED)
                       : change.part.c_str();
        written = name ? zip_file_add(archive, name, source, 0) : -1;
        ok = written >= 0;
      }
      if (!ok && source) zip_source_free(source);
      if (ok && !change.packed) {
        ok = zip_set_file_compression(archive, static_cast<zip_uint64_t>(written), ZIP_CM_DEFLATE,
                                      static_cast<zip_uint32_t>(kCompressionLevel)) == 0;
      }
    }
    if (!ok) package.Fail(zip_strerror(archive));
  }
  package.CloseInto(file, meter);
}

// The file at `path`, to be replaced by a workbook: opened first, so that a target that cannot be
// written (a folder, a FIFO, a read-only file the user keeps) is reported before any work.
support::ReplacingFile OpenTarget(const std::string& path,
                                  const support::ReadOnlyQuestion& askReadOnly) {
  try {
    return support::ReplacingFile(path, askReadOnly);
  } catch (const support::ReplaceFileError& error) {
    Raise(ErrorKind::FileAccess, error.what());
  }
}

void CommitTarget(support::ReplacingFile& file) {
  try {
    file.Commit();
  } catch (const support::ReplaceFileError& error) {
    Raise(ErrorKind::FileAccess, error.what());
  }
}

}  // namespace

namespace {

// A new workbook of `sheets` in this order, tab `active` shown on opening; the sheets are written
// from where they are, never copied.
void SaveSheets(const std::vector<SheetRows*>& sheets, std::size_t active, const std::string& path,
                const support::ReadOnlyQuestion& askReadOnly, const SaveProgress& progress) {
  support::ReplacingFile file = OpenTarget(path, askReadOnly);
  SaveMeter meter(progress, path);
  for (const SheetRows* sheet : sheets) meter.AddRows(sheet->RowCount());
  const std::string empty = EmptyWorkbookBytes(sheets, active, path);
  Package package(empty, path);
  pugi::xml_document workbookDocument;
  std::string workbookText;
  const ooxml::Layout layout = ooxml::ReadLayout(package, workbookDocument, workbookText);
  WorkbookUpdate update(package, layout, meter);
  for (const ooxml::SheetEntry& entry : layout.sheets) {
    const auto index = std::find_if(sheets.begin(), sheets.end(), [&](const SheetRows* sheet) {
      return SameSheetName(sheet->Name(), entry.name);
    });
    if (index == sheets.end())
      Raise(ErrorKind::FileAccess, path + ": writing failed (sheets out of step)");
    update.Replace(entry, **index, static_cast<std::size_t>(index - sheets.begin()) == active);
  }
  ApplyChanges(empty, path, update.Finish(), meter, file);
  CommitTarget(file);
}

// The sheets of `workbook` named, each once, as rows to write.
std::vector<HeldRows> HeldSheets(const Workbook& workbook, const std::vector<std::string>& names) {
  std::vector<const Worksheet*> sheets;
  for (const std::string& name : names) {
    const Worksheet* sheet = &workbook.SheetNamed(name);
    if (std::find(sheets.begin(), sheets.end(), sheet) == sheets.end()) sheets.push_back(sheet);
  }
  std::vector<HeldRows> held;
  for (const Worksheet* sheet : sheets) held.emplace_back(*sheet);
  return held;
}

std::vector<SheetRows*> Pointers(std::vector<HeldRows>& held) {
  std::vector<SheetRows*> sheets;
  for (HeldRows& rows : held) sheets.push_back(&rows);
  return sheets;
}

// Writes the sheets into the existing workbook file at `path`.
void UpdateFile(const std::string& path, const std::vector<SheetRows*>& sheets,
                std::string_view activeSheet, const support::ReadOnlyQuestion& askReadOnly,
                const SaveProgress& progress) {
  support::ReplacingFile file = OpenTarget(path, askReadOnly);
  std::string bytes = ReadFileBytes(path);
  Package package(bytes, path);
  pugi::xml_document workbookDocument;
  std::string workbookText;
  const ooxml::Layout layout = ooxml::ReadLayout(package, workbookDocument, workbookText);
  SaveMeter meter(progress, path);
  for (SheetRows* sheet : sheets) meter.AddRows(sheet->RowCount());
  WorkbookUpdate update(package, layout, meter);
  const std::optional<int> activeTab = ActiveTab(workbookDocument);
  SheetRows* activated = nullptr;
  for (SheetRows* sheet : sheets) {
    if (!activeSheet.empty() && SameSheetName(sheet->Name(), activeSheet)) activated = sheet;
  }
  std::vector<const ooxml::SheetEntry*> replaced;
  std::optional<std::size_t> activatedTab;
  std::size_t added = 0;
  for (SheetRows* sheet : sheets) {
    const ooxml::SheetEntry* existing = nullptr;
    for (const ooxml::SheetEntry& entry : layout.sheets) {
      if (SameSheetName(entry.name, sheet->Name())) existing = &entry;
    }
    if (existing) {
      const bool selected =
          activated ? sheet == activated
                    : activeTab && *activeTab >= 0 &&
                          static_cast<std::size_t>(*activeTab) < layout.sheets.size() &&
                          &layout.sheets[static_cast<std::size_t>(*activeTab)] == existing;
      update.Replace(*existing, *sheet, selected);
      replaced.push_back(existing);
      if (sheet == activated)
        activatedTab = static_cast<std::size_t>(existing - layout.sheets.data());
    } else {
      if (const auto problem = SheetNameProblem(sheet->Name())) {
        Raise(ErrorKind::InvalidArgument, path + ": " + *problem);
      }
      update.Add(*sheet, sheet == activated);
      if (sheet == activated) activatedTab = layout.sheets.size() + added;
      ++added;
    }
  }
  if (activatedTab) {
    update.SetActiveTab(*activatedTab);
    for (const ooxml::SheetEntry& entry : layout.sheets) {
      if (std::find(replaced.begin(), replaced.end(), &entry) == replaced.end())
        update.Deselect(entry);
    }
  }
  const std::vector<Change> changes = update.Finish();

  ApplyChanges(bytes, path, changes, meter, file);
  CommitTarget(file);
}

}  // namespace

void SaveWorkbook(const Workbook& workbook, const std::string& path,
                  const support::ReadOnlyQuestion& askReadOnly, const SaveProgress& progress) {
  std::vector<HeldRows> held;
  for (std::size_t i = 0; i < workbook.SheetCount(); ++i) held.emplace_back(workbook.Sheet(i));
  SaveSheets(Pointers(held), workbook.ActiveIndex(), path, askReadOnly, progress);
}

void UpdateWorkbook(const std::string& path, const Workbook& workbook,
                    const std::vector<std::string>& sheetNames, std::string_view activeSheet,
                    const support::ReadOnlyQuestion& askReadOnly, const SaveProgress& progress) {
  std::vector<HeldRows> held = HeldSheets(workbook, sheetNames);
  std::error_code error;
  const std::string_view shown = activeSheet.empty() && !std::filesystem::exists(path, error)
                                     ? std::string_view(workbook.ActiveSheet().Name())
                                     : activeSheet;
  UpdateWorkbook(path, Pointers(held), shown, askReadOnly, progress);
}

void UpdateWorkbook(const std::string& path, const std::vector<SheetRows*>& sheets,
                    std::string_view activeSheet, const support::ReadOnlyQuestion& askReadOnly,
                    const SaveProgress& progress) {
  std::error_code error;
  if (!std::filesystem::exists(path, error)) {
    std::size_t active = 0;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
      if (SameSheetName(sheets[i]->Name(), activeSheet)) active = i;
    }
    SaveSheets(sheets, active, path, askReadOnly, progress);
    return;
  }
  UpdateFile(path, sheets, activeSheet, askReadOnly, progress);
}

}  // namespace duvra::sheet
