#include "sheet/xlsx_reader.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <optional>

#include "sheet/error.h"
#include "sheet/ooxml.h"
#include "sheet/package.h"
#include "support/fixed_text.h"

namespace duvra::sheet {

namespace {

using ooxml::Attribute;
using ooxml::Child;
using ooxml::HasLocalName;

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' ||
                           text.front() == '\r')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' ||
                           text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Texts escape characters that XML cannot carry (a carriage return, a tab in some writers) as
// "_xHHHH_"; a literal "_x" before four hex digits is written "_x005F_x".
std::string DecodeEscapes(std::string text) {
  if (text.find("_x") == std::string::npos) return text;
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '_' && i + 6 < text.size() && text[i + 1] == 'x' && text[i + 6] == '_') {
      unsigned code = 0;
      bool hex = true;
      for (std::size_t k = i + 2; k < i + 6; ++k) {
        const int digit = HexDigit(text[k]);
        hex = hex && digit >= 0;
        code = code * 16 + static_cast<unsigned>(digit < 0 ? 0 : digit);
      }
      if (hex) {
        support::AppendUtf8(out, static_cast<char32_t>(code));
        i += 6;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// The text of a shared string item or of an inline string: one <t>, or the <t> of each run.
// Phonetic runs (<rPh>) are readings, not part of the text.
std::string RichText(const pugi::xml_node& item) {
  std::string text;
  for (pugi::xml_node node = item.first_child(); node; node = node.next_sibling()) {
    if (HasLocalName(node, "t")) {
      text += node.text().get();
    } else if (HasLocalName(node, "r")) {
      text += Child(node, "t").text().get();
    }
  }
  return DecodeEscapes(std::move(text));
}

// How far a read is, told to the caller's ReadProgress: the bytes of each part of cells count once
// as they are unpacked and once as they are parsed.
class ReadMeter {
 public:
  ReadMeter(const ReadProgress& progress, const std::string& fileName)
      : progress_(progress), fileName_(fileName) {}

  void AddPart(const Package& package, const std::string& part) {
    if (!part.empty()) total_ += 2 * package.StatedSize(part);
  }
  // While a part is unpacked, `bytes` of it so far; true asks the unpacking to stop.
  bool Unpacking(std::size_t bytes) {
    unpacking_ = bytes;
    return progress_ && progress_(Share());
  }
  void Unpacked(std::size_t bytes) {
    done_ += bytes;
    unpacking_ = 0;
  }
  void Parsed(std::size_t bytes) {
    done_ += bytes;
    Ask();
  }
  // After each row read: the caller is asked every thousand rows.
  void RowRead() {
    if (++rows_ % kRowsPerAsk == 0) Ask();
  }

 private:
  static constexpr std::size_t kRowsPerAsk = 1024;
  double Share() const {
    const auto done = static_cast<double>(done_ + unpacking_);
    return total_ == 0 ? 1.0 : std::min(1.0, done / static_cast<double>(total_));
  }
  void Ask() const {
    if (progress_ && progress_(Share()))
      Raise(ErrorKind::Stopped, fileName_ + ": the read was stopped");
  }

  const ReadProgress& progress_;
  const std::string& fileName_;
  std::size_t total_ = 0;
  std::size_t done_ = 0;       // bytes of the parts unpacked whole, and bytes parsed
  std::size_t unpacking_ = 0;  // bytes of the part being unpacked
  std::size_t rows_ = 0;
};

std::vector<SharedText> ReadSharedStrings(Package& package, const std::string& part,
                                          ReadMeter& meter) {
  std::vector<SharedText> strings;
  if (part.empty() || !package.Has(part)) return strings;
  std::string text = package.Read(part);
  meter.Unpacked(text.size());
  pugi::xml_document document;
  ooxml::ParsePart(document, text, package.FileName() + ": part " + part);
  for (pugi::xml_node item = document.document_element().first_child(); item;
       item = item.next_sibling()) {
    if (HasLocalName(item, "si"))
      strings.push_back(std::make_shared<const std::string>(RichText(item)));
  }
  meter.Parsed(text.size());
  return strings;
}

// Days from 1970-01-01 of a date in the proleptic Gregorian calendar.
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

bool ReadDigits(std::string_view& text, std::size_t count, int& value) {
  if (text.size() < count) return false;
  value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  text.remove_prefix(count);
  return true;
}

bool Skip(std::string_view& text, char c) {
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

// A date cell (t="d") holds an ISO 8601 date, time or both; the model keeps its serial number.
std::optional<double> IsoDateToSerial(std::string_view text, bool date1904) {
  text = Trim(text);
  double days = 0;
  const bool hasDate = text.size() >= 10 && text[4] == '-';
  if (hasDate) {
    int y = 0, m = 0, d = 0;
    if (!ReadDigits(text, 4, y) || !Skip(text, '-') || !ReadDigits(text, 2, m) ||
        !Skip(text, '-') || !ReadDigits(text, 2, d) || m < 1 || m > 12 || d < 1 || d > 31) {
      return std::nullopt;
    }
    const long long day = DaysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d));
    if (date1904) {
      days = static_cast<double>(day - DaysFromCivil(1904, 1, 1));
    } else {
      days = static_cast<double>(day - DaysFromCivil(1899, 12, 30));
      // The 1900 system counts a 29 February 1900 that never was: earlier dates are one less.
      if (day < DaysFromCivil(1900, 3, 1)) days -= 1;
    }
    if (text.empty()) return days;
    if (!Skip(text, 'T')) return std::nullopt;
  }
  int h = 0, min = 0;
  if (!ReadDigits(text, 2, h) || !Skip(text, ':') || !ReadDigits(text, 2, min)) return std::nullopt;
  double seconds = 0;
  if (Skip(text, ':')) {
    const std::string_view rest = text;
    std::size_t end = 0;
    while (end < rest.size() && ((rest[end] >= '0' && rest[end] <= '9') || rest[end] == '.')) ++end;
    const auto [ptr, ec] = std::from_chars(rest.data(), rest.data() + end, seconds);
    if (ec != std::errc() || ptr != rest.data() + end) return std::nullopt;
    text.remove_prefix(end);
  }
  if (!text.empty() && text != "Z") return std::nullopt;
  if (h > 24 || min > 59 || seconds >= 61) return std::nullopt;
  return days + (h * 3600.0 + min * 60.0 + seconds) / 86400.0;
}

std::optional<double> ParseXmlNumber(std::string_view text) {
  text = Trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || ptr != text.data() + text.size() || text.empty() ||
      !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::optional<int> ParseRowNumber(std::string_view text) {
  text = Trim(text);
  int value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || ptr != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// A sheet's cells out of the order a consumer of its rows takes.
struct UnorderedCells {};

// The cells of a sheet given out of order, held in 16 bytes each (a text cell's own characters in
// pieces beside them) until the sheet is read, then given row by row in order and forgotten as
// they go: a sheet in any order costs little more than one in order. Of a cell given twice the
// last value stays, and an empty one clears it, as Worksheet::SetValue does.
class SortedCells {
 public:
  explicit SortedCells(const std::vector<SharedText>& sharedStrings)
      : sharedStrings_(sharedStrings) {}

  void AddShared(int row, int column, std::size_t index) {
    cells_.push_back(Cell{row, static_cast<std::uint16_t>(column), Kind::Shared, index});
  }
  void Add(int row, int column, const CellValue& value) {
    Cell cell{row, static_cast<std::uint16_t>(column), Kind::Empty, 0};
    switch (value.Kind()) {
      case CellKind::Empty: break;
      case CellKind::Number:
        cell.kind = Kind::Number;
        cell.payload = std::bit_cast<std::uint64_t>(value.AsNumber());
        break;
      case CellKind::Boolean:
        cell.kind = Kind::Boolean;
        cell.payload = value.AsBoolean() ? 1 : 0;
        break;
      case CellKind::Text:
        cell.kind = Kind::Own;
        cell.payload = Keep(value.AsText());
        break;
    }
    cells_.push_back(cell);
  }
  // The cells of `sheet`, which is then emptied; their texts are kept as they are, not copied.
  void TakeCellsOf(Worksheet& sheet) {
    for (const Worksheet::Row& row : sheet.Rows()) {
      for (const Worksheet::Cell& cell : row.cells) {
        if (cell.value.Kind() != CellKind::Text) {
          Add(row.number, cell.column, cell.value);
          continue;
        }
        cells_.push_back(
            Cell{row.number, static_cast<std::uint16_t>(cell.column), Kind::Held, held_.size()});
        held_.push_back(cell.value);
      }
    }
    sheet.Clear();
  }

  // Each row that holds something, ascending, with its cells ascending by column.
  template <class TakeRow>
  void GiveRows(TakeRow&& take) {
    std::stable_sort(cells_.begin(), cells_.end(), [](const Cell& a, const Cell& b) {
      return a.row != b.row ? a.row < b.row : a.column < b.column;
    });
    Worksheet::Row row;
    while (!cells_.empty()) {
      row.number = cells_.front().row;
      row.cells.clear();
      while (!cells_.empty() && cells_.front().row == row.number) {
        Cell last = cells_.front();
        cells_.pop_front();
        while (!cells_.empty() && cells_.front().row == last.row &&
               cells_.front().column == last.column) {
          last = cells_.front();
          cells_.pop_front();
        }
        if (last.kind != Kind::Empty) row.cells.push_back({last.column, ValueOf(last)});
      }
      if (!row.cells.empty()) take(row);
    }
    std::vector<std::string>().swap(pieces_);
    std::vector<CellValue>().swap(held_);
  }

 private:
  enum class Kind : std::uint8_t { Empty, Number, Boolean, Shared, Own, Held };
  struct Cell {
    std::int32_t row;
    std::uint16_t column;
    Kind kind;
    // The number's bits, the flag, the shared string, where Own is kept, or the Held text.
    std::uint64_t payload;
  };
  static constexpr std::size_t kPieceBytes = std::size_t{1} << 20;

  // Where the text is kept: its piece in the high half, its length's offset in the low one.
  std::uint64_t Keep(const std::string& text) {
    const std::size_t need = sizeof(std::uint32_t) + text.size();
    if (pieces_.empty() || pieces_.back().size() + need > pieces_.back().capacity()) {
      pieces_.emplace_back().reserve(std::max(kPieceBytes, need));
    }
    std::string& piece = pieces_.back();
    const std::uint64_t at = (std::uint64_t{pieces_.size() - 1} << 32) | piece.size();
    const auto length = static_cast<std::uint32_t>(text.size());
    piece.append(reinterpret_cast<const char*>(&length), sizeof length);
    piece.append(text);
    return at;
  }

  CellValue ValueOf(const Cell& cell) const {
    switch (cell.kind) {
      case Kind::Number: return CellValue::Number(std::bit_cast<double>(cell.payload));
      case Kind::Boolean: return CellValue::Boolean(cell.payload != 0);
      case Kind::Shared: return CellValue::Text(sharedStrings_[cell.payload]);
      case Kind::Held: return held_[cell.payload];
      case Kind::Own: {
        const std::string& piece = pieces_[cell.payload >> 32];
        const std::size_t offset = cell.payload & 0xFFFFFFFFu;
        std::uint32_t length = 0;
        std::memcpy(&length, piece.data() + offset, sizeof length);
        return CellValue::Text(piece.substr(offset + sizeof length, length));
      }
      case Kind::Empty: break;
    }
    return {};
  }

  const std::vector<SharedText>& sharedStrings_;
  std::deque<Cell> cells_;  // a deque: no copy of them all as they grow, and freed as given
  std::vector<std::string> pieces_;
  std::vector<CellValue> held_;  // the texts of the cells taken from the sheet
};

// What a reader takes of a <c> element, found in one pass over its attributes and one over its
// children (the first of each name, as Attribute and Child find them).
struct CellParts {
  pugi::xml_attribute reference;  // r
  std::string_view type;          // t; empty when absent
  pugi::xml_node value;           // <v>
  pugi::xml_node inlineText;      // <is>
};

CellParts PartsOf(const pugi::xml_node& cell) {
  CellParts parts;
  bool typed = false;
  for (pugi::xml_attribute a = cell.first_attribute(); a; a = a.next_attribute()) {
    const std::string_view name = ooxml::LocalName(a.name());
    if (name == "r") {
      if (!parts.reference) parts.reference = a;
    } else if (name == "t" && !typed) {
      parts.type = a.value();
      typed = true;
    }
  }
  for (pugi::xml_node child = cell.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    const std::string_view name = ooxml::LocalName(child.name());
    if (name == "v") {
      if (!parts.value) parts.value = child;
    } else if (name == "is" && !parts.inlineText) {
      parts.inlineText = child;
    }
  }
  return parts;
}

class SheetReader {
 public:
  SheetReader(const std::vector<SharedText>& sharedStrings, bool date1904, std::string where,
              ReadMeter& meter)
      : sharedStrings_(sharedStrings), date1904_(date1904), where_(std::move(where)),
        meter_(meter) {}

  // Reads the <row> elements among `first` and its following siblings. Rows without a number
  // follow the row read before, also from an earlier call.
  void ReadRows(pugi::xml_node first, Worksheet& sheet) {
    int& row = row_;
    for (pugi::xml_node rowNode = first; rowNode; rowNode = rowNode.next_sibling()) {
      if (!HasLocalName(rowNode, "row")) continue;
      row = RowNumber(rowNode, row);
      int column = 0;
      for (pugi::xml_node cell = rowNode.first_child(); cell; cell = cell.next_sibling()) {
        if (!HasLocalName(cell, "c")) continue;
        const CellParts parts = PartsOf(cell);
        if (parts.reference) {
          const CellAddress address = Address(parts.reference.value());
          column = address.column;
          if (address.row != row) row = address.row;
        } else {
          ++column;
          if (column > kMaxColumns) {
            Raise(ErrorKind::CellOutOfRange,
                  where_ + ": row " + std::to_string(row) + " has more than 16384 cells");
          }
        }
        Place(row, column, parts, sheet);
      }
      meter_.RowRead();
    }
  }

  ReadMeter& Meter() { return meter_; }

  // The rows go to `consumer` instead of the sheet while their cells come in order; a cell out of
  // order throws UnorderedCells.
  void SendRowsTo(RowConsumer* consumer) { consumer_ = consumer; }
  // The cells are held as they come and sorted at the end (the consumer's rows out of order).
  void SortRows() { sorted_.emplace(sharedStrings_); }
  // At the end of the sheet: gives the consumer the row it has not had yet, or the rows held
  // sorted to the consumer, else to the sheet.
  void Finish(Worksheet& sheet) {
    if (!sorted_) {
      GiveBuiltRow();
      return;
    }
    sorted_->GiveRows([&](const Worksheet::Row& row) {
      if (consumer_ != nullptr) {
        consumer_->Take(row);
        return;
      }
      for (const Worksheet::Cell& cell : row.cells) {
        CellValue value = cell.value;
        sheet.Append(row.number, cell.column, std::move(value));
      }
    });
    sorted_.reset();
  }

 private:
  void GiveBuiltRow() {
    if (consumer_ == nullptr || built_.cells.empty()) return;
    consumer_->Take(built_);
    built_.cells.clear();
  }

  void Place(int row, int column, const CellParts& cell, Worksheet& sheet) {
    if (sorted_) {
      PlaceSorted(row, column, cell);
      return;
    }
    CellValue value = Value(cell, row, column);
    if (consumer_ == nullptr) {
      if (sheet.Append(row, column, std::move(value))) return;
      // From the first cell out of order on, the sheet's cells wait to be sorted.
      SortRows();
      sorted_->TakeCellsOf(sheet);
      PlaceSorted(row, column, cell);
      return;
    }
    // The order Worksheet::Append takes: after every cell that holds something so far. A cell
    // elsewhere would set or clear one already given.
    if (row < lastRow_ || (row == lastRow_ && column <= lastColumn_)) throw UnorderedCells{};
    if (value.IsEmpty()) return;
    if (row > lastRow_) {
      GiveBuiltRow();
      built_.number = row;
    }
    built_.cells.push_back(Worksheet::Cell{column, std::move(value)});
    lastRow_ = row;
    lastColumn_ = column;
  }

  int RowNumber(const pugi::xml_node& rowNode, int previous) const {
    const pugi::xml_attribute r = Attribute(rowNode, "r");
    const std::optional<int> number = r ? ParseRowNumber(r.value()) : previous + 1;
    if (!number || *number < 1 || *number > kMaxRows) {
      Raise(ErrorKind::CellOutOfRange, where_ + ": row number \"" +
                                           std::string(r ? r.value() : "") +
                                           "\" lies outside the sheet (rows 1 to 1048576)");
    }
    return *number;
  }

  CellAddress Address(const char* reference) const {
    try {
      return ParseCellReference(reference);
    } catch (const Error& error) {
      Raise(ErrorKind::CellOutOfRange, where_ + ": " + error.what());
    }
  }

  [[noreturn]] void Bad(int row, int column, const std::string& what) const {
    Raise(ErrorKind::Malformed, where_ + ", cell " + CellReference(row, column) + ": " + what);
  }

  CellValue Value(const CellParts& cell, int row, int column) const {
    const std::string_view type = cell.type;
    const pugi::xml_node v = cell.value;
    const char* text = v.text().get();
    if (type == "inlineStr") return CellValue::Text(RichText(cell.inlineText));
    if (!v) return {};  // a formatted blank, or a formula never computed
    if (type.empty() || type == "n") {
      const std::string_view trimmed = Trim(text);
      if (trimmed.empty()) return {};
      const std::optional<double> number = ParseXmlNumber(trimmed);
      if (!number) Bad(row, column, "\"" + std::string(text).substr(0, 40) + "\" is not a number");
      return CellValue::Number(*number);
    }
    if (type == "s") return CellValue::Text(sharedStrings_[SharedIndex(text, row, column)]);
    if (type == "str") return CellValue::Text(DecodeEscapes(text));
    if (type == "e") return CellValue::Text(text);
    if (type == "b") {
      const std::string_view flag = Trim(text);
      if (flag == "1" || flag == "true") return CellValue::Boolean(true);
      if (flag == "0" || flag == "false") return CellValue::Boolean(false);
      Bad(row, column, "\"" + std::string(flag).substr(0, 40) + "\" is not a boolean");
    }
    if (type == "d") {
      const std::optional<double> serial = IsoDateToSerial(text, date1904_);
      if (!serial) Bad(row, column, "\"" + std::string(text).substr(0, 40) + "\" is not a date");
      return CellValue::Number(*serial);
    }
    Bad(row, column, "unknown cell type \"" + std::string(type).substr(0, 40) + "\"");
  }

  void PlaceSorted(int row, int column, const CellParts& cell) {
    if (cell.type == "s" && cell.value) {
      sorted_->AddShared(row, column, SharedIndex(cell.value.text().get(), row, column));
    } else {
      sorted_->Add(row, column, Value(cell, row, column));
    }
  }

  // The shared string a cell of type "s" with a value `text` shows.
  std::size_t SharedIndex(const char* text, int row, int column) const {
    const std::optional<int> index = ParseRowNumber(text);
    if (!index || *index < 0 || static_cast<std::size_t>(*index) >= sharedStrings_.size()) {
      Bad(row, column, "shared string \"" + std::string(text).substr(0, 40) + "\" does not exist");
    }
    return static_cast<std::size_t>(*index);
  }

  const std::vector<SharedText>& sharedStrings_;
  bool date1904_;
  std::string where_;
  ReadMeter& meter_;
  int row_ = 0;
  RowConsumer* consumer_ = nullptr;
  std::optional<SortedCells> sorted_;
  Worksheet::Row built_;  // the row being read for the consumer
  int lastRow_ = 0;       // the row and column of the last cell that holds something
  int lastColumn_ = 0;
};

constexpr unsigned kParseOptions =
    pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_embed_pcdata;
// A large sheet is parsed a megabyte of rows at a time: the tree of a whole sheet of 100,000
// rows would take five to ten times its text in memory, and of a chunk as much of its chunk.
constexpr std::size_t kRowChunkBytes = std::size_t{1} << 20;

// Where the rows of a sheet begin in its text: just after the start tag of sheetData.
struct SheetDataStart {
  std::size_t contentBegin = 0;
  std::string prefix;  // the namespace prefix of the elements, with its colon ("x:"), or ""
};

// Found: the start tag whole. Unfinished: the text may still bring it. Absent: the sheet has no
// rows to split (<sheetData/>).
enum class StartSearch { Found, Unfinished, Absent };

StartSearch FindSheetDataStart(std::string_view text, SheetDataStart& start) {
  for (std::size_t at = text.find("sheetData"); at != std::string_view::npos;
       at = text.find("sheetData", at + 1)) {
    std::size_t open = at;
    while (open > 0 && text[open - 1] != '<' && text[open - 1] != '/' &&
           (std::isalnum(static_cast<unsigned char>(text[open - 1])) || text[open - 1] == ':' ||
            text[open - 1] == '_' || text[open - 1] == '-' || text[open - 1] == '.')) {
      --open;
    }
    if (open == 0 || text[open - 1] != '<') continue;
    const std::string_view prefix = text.substr(open, at - open);
    if (!prefix.empty() && prefix.back() != ':') continue;
    const std::size_t tagEnd = text.find('>', at);
    if (tagEnd == std::string_view::npos) return StartSearch::Unfinished;
    if (text[tagEnd - 1] == '/') return StartSearch::Absent;
    start = SheetDataStart{tagEnd + 1, std::string(prefix)};
    return StartSearch::Found;
  }
  return StartSearch::Unfinished;
}

// A closing tag sought in the text of a sheet. A skipping search: a plain find stops at each '<',
// which begins every element of the rows.
class TagSearch {
 public:
  explicit TagSearch(std::string tag)
      : tag_(std::move(tag)), searcher_(tag_.data(), tag_.data() + tag_.size()) {}
  TagSearch(const TagSearch&) = delete;
  TagSearch& operator=(const TagSearch&) = delete;

  const std::string& Tag() const { return tag_; }
  std::size_t Size() const { return tag_.size(); }
  // Where the tag begins in `text` at or after `from`, or npos.
  std::size_t Find(std::string_view text, std::size_t from) const {
    if (from > text.size()) return std::string_view::npos;
    const char* end = text.data() + text.size();
    const char* at = searcher_(text.data() + from, end).first;
    return at == end ? std::string_view::npos : static_cast<std::size_t>(at - text.data());
  }

 private:
  std::string tag_;
  std::boyer_moore_horspool_searcher<const char*> searcher_;
};

// A whole sheet part parsed at once.
void ReadWholeWorksheet(std::string& text, const std::string& where, SheetReader& reader,
                        Worksheet& sheet) {
  pugi::xml_document document;
  ooxml::ParsePart(document, text, where);
  const pugi::xml_node root = document.document_element();
  if (!HasLocalName(root, "worksheet")) Raise(ErrorKind::Malformed, where + " is not a worksheet");
  reader.ReadRows(Child(Child(root, "sheetData"), "row"), sheet);
  reader.Meter().Parsed(text.size());
}

// The rows of a large sheet parsed a few megabytes at a time as its text is unpacked; the text
// around them (the sheet without its rows) must be a well-formed worksheet too. A text in which
// no rows are found to split is parsed whole.
class StreamedWorksheet {
 public:
  StreamedWorksheet(const std::string& where, SheetReader& reader, Worksheet& sheet)
      : where_(where), reader_(reader), sheet_(sheet) {}

  void Take(std::string_view piece) {
    pending_.append(piece);
    if (stage_ == Stage::Head) FindRows();
    if (stage_ == Stage::Rows) ReadChunks();
  }

  void Finish() {
    if (stage_ == Stage::Head || stage_ == Stage::Whole) {
      ReadWholeWorksheet(pending_, where_, reader_, sheet_);
      return;
    }
    if (stage_ == Stage::Rows) {
      Raise(ErrorKind::Malformed, where_ + " is not well-formed XML (" + close_->Tag() +
                                      " is missing after byte " + std::to_string(consumed_) + ")");
    }
    std::string outline = std::move(head_) + pending_;
    pugi::xml_document document;
    ooxml::ParsePart(document, outline, where_);
    if (!HasLocalName(document.document_element(), "worksheet"))
      Raise(ErrorKind::Malformed, where_ + " is not a worksheet");
    reader_.Meter().Parsed(outline.size());
  }

 private:
  enum class Stage { Head, Rows, Tail, Whole };

  void FindRows() {
    SheetDataStart start;
    const StartSearch search = FindSheetDataStart(pending_, start);
    if (search == StartSearch::Unfinished && pending_.size() <= kRowChunkBytes) return;
    if (search != StartSearch::Found) {
      stage_ = Stage::Whole;
      return;
    }
    head_ = pending_.substr(0, start.contentBegin);
    pending_.erase(0, start.contentBegin);
    consumed_ = start.contentBegin;
    rowEnd_.emplace("</" + start.prefix + "row>");
    close_.emplace("</" + start.prefix + "sheetData>");
    stage_ = Stage::Rows;
  }

  // Parses the rows held, a chunk of at least kRowChunkBytes at a time, up to the end of sheetData.
  void ReadChunks() {
    while (stage_ == Stage::Rows) {
      if (closeAt_ == std::string::npos) {
        closeAt_ = close_->Find(pending_, searched_);
        searched_ = pending_.size() < close_->Size() ? 0 : pending_.size() - close_->Size() + 1;
      }
      std::size_t end = std::string::npos;
      if (pending_.size() > kRowChunkBytes) {
        const std::size_t cut = rowEnd_->Find(pending_, std::max(kRowChunkBytes, cutSearched_));
        if (cut == std::string::npos) cutSearched_ = pending_.size() - rowEnd_->Size() + 1;
        if (cut != std::string::npos && cut < closeAt_) end = cut + rowEnd_->Size();
      }
      if (end == std::string::npos) {
        if (closeAt_ == std::string::npos) return;
        end = closeAt_;
        stage_ = Stage::Tail;
      }
      ParseRows(end);
    }
  }

  void ParseRows(std::size_t end) {
    pugi::xml_document document;
    const pugi::xml_parse_result result = document.load_buffer_inplace(
        pending_.data(), end, kParseOptions | pugi::parse_fragment, pugi::encoding_utf8);
    if (!result) {
      Raise(ErrorKind::Malformed, where_ + " is not well-formed XML (" + result.description() +
                                      " at byte " + std::to_string(consumed_ + result.offset) +
                                      ")");
    }
    reader_.ReadRows(Child(document, "row"), sheet_);
    reader_.Meter().Parsed(end);
    pending_.erase(0, end);
    consumed_ += end;
    searched_ = searched_ > end ? searched_ - end : 0;
    cutSearched_ = cutSearched_ > end ? cutSearched_ - end : 0;
    if (closeAt_ != std::string::npos) closeAt_ -= end;
  }

  const std::string& where_;
  SheetReader& reader_;
  Worksheet& sheet_;
  Stage stage_ = Stage::Head;
  std::string pending_;  // the text unpacked and not yet parsed
  std::string head_;     // the text before the rows
  std::optional<TagSearch> rowEnd_;
  std::optional<TagSearch> close_;
  std::size_t consumed_ = 0;                 // bytes of the text before pending_
  std::size_t searched_ = 0;                 // pending_ holds no close_ that begins before this
  std::size_t closeAt_ = std::string::npos;  // where close_ begins in pending_, once found
  std::size_t cutSearched_ = 0;  // nor a rowEnd_ past kRowChunkBytes that begins before this
};

void ReadWorksheet(Package& package, const std::string& part, const std::string& where,
                   SheetReader& reader, Worksheet& sheet) {
  if (package.StatedSize(part) <= kRowChunkBytes) {
    std::string text = package.Read(part);
    reader.Meter().Unpacked(text.size());
    ReadWholeWorksheet(text, where, reader, sheet);
    return;
  }
  StreamedWorksheet streamed(where, reader, sheet);
  std::size_t unpacked = 0;
  package.ReadPieces(part, [&](std::string_view piece) {
    unpacked += piece.size();
    streamed.Take(piece);
  });
  reader.Meter().Unpacked(unpacked);
  streamed.Finish();
}

// The sheet read into `sheet`, or its rows given to `consumer` when it takes them; should the
// cells come out of order, the consumer is told and the sheet is read again, its cells held
// sorted and then given to the consumer row by row.
void ReadSheet(Package& package, const ooxml::SheetEntry& entry, const std::string& where,
               const Workbook& workbook, const std::vector<SharedText>& sharedStrings,
               ReadMeter& meter, RowConsumer* consumer, Worksheet& sheet) {
  const std::string partWhere = where + " (part " + entry.part + ")";
  SheetReader reader(sharedStrings, workbook.Uses1904Dates(), where, meter);
  reader.SendRowsTo(consumer);
  try {
    ReadWorksheet(package, entry.part, partWhere, reader, sheet);
    reader.Finish(sheet);
    return;
  } catch (const UnorderedCells&) {
    consumer->Unordered();
  }
  SheetReader again(sharedStrings, workbook.Uses1904Dates(), where, meter);
  again.SendRowsTo(consumer);
  again.SortRows();
  ReadWorksheet(package, entry.part, partWhere, again, sheet);
  again.Finish(sheet);
}

bool IsTrue(std::string_view flag) { return flag == "1" || flag == "true"; }

// The sheet the file names `name` added to the workbook; a name missing or given twice is refused
// naming the file.
Worksheet& AddSheetOfFile(Workbook& workbook, const std::string& name,
                          const std::string& fileName) {
  try {
    return workbook.AddSheetAsRead(name);
  } catch (const Error& error) {
    Raise(error.Kind(), fileName + ": " + error.what());
  }
}

// The workbook in `package`, which names the file `fileName`.
Workbook ReadPackage(Package& package, const std::string& fileName, const ReadProgress& progress,
                     RowConsumer* consumer) {
  pugi::xml_document workbookDocument;
  std::string workbookText;
  const ooxml::Layout layout = ooxml::ReadLayout(package, workbookDocument, workbookText);
  const pugi::xml_node root = workbookDocument.document_element();

  ReadMeter meter(progress, fileName);
  meter.AddPart(package, layout.sharedStringsPart);
  for (const ooxml::SheetEntry& entry : layout.sheets) {
    if (entry.isWorksheet) meter.AddPart(package, entry.part);
  }
  package.SetUnpackProgress([&meter](std::size_t bytes) { return meter.Unpacking(bytes); });

  Workbook workbook;
  workbook.SetUses1904Dates(IsTrue(Attribute(Child(root, "workbookPr"), "date1904").value()));
  const std::vector<SharedText> sharedStrings =
      ReadSharedStrings(package, layout.sharedStringsPart, meter);

  for (const ooxml::SheetEntry& entry : layout.sheets) {
    const std::string where = fileName + ": sheet \"" + entry.name + "\"";
    Worksheet& sheet = AddSheetOfFile(workbook, entry.name, fileName);
    const bool taken = consumer != nullptr && consumer->Wants(entry.name);
    if (!entry.isWorksheet) continue;
    if (entry.part.empty() || !package.Has(entry.part)) {
      Raise(ErrorKind::Malformed, where + ": its part is missing from the package");
    }
    ReadSheet(package, entry, where, workbook, sharedStrings, meter, taken ? consumer : nullptr,
              sheet);
  }
  if (workbook.SheetCount() == 0) {
    Raise(ErrorKind::NotAWorkbook, fileName + ": the workbook has no sheets");
  }
  const std::optional<int> activeTab = ParseRowNumber(
      Attribute(Child(Child(root, "bookViews"), "workbookView"), "activeTab").value());
  if (activeTab && *activeTab >= 0 &&
      static_cast<std::size_t>(*activeTab) < workbook.SheetCount()) {
    workbook.SetActiveSheet(static_cast<std::size_t>(*activeTab));
  }
  return workbook;
}

}  // namespace

Workbook ReadWorkbook(std::string bytes, const std::string& fileName, const ReadProgress& progress,
                      RowConsumer* consumer) {
  Package package(std::move(bytes), fileName);
  return ReadPackage(package, fileName, progress, consumer);
}

Workbook LoadWorkbook(const std::string& path, const ReadProgress& progress,
                      RowConsumer* consumer) {
  Package package(Package::OnDisk{path});
  return ReadPackage(package, path, progress, consumer);
}

}  // namespace duvra::sheet
