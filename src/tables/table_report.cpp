#include "tables/table_report.h"

#include <algorithm>
#include <charconv>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "acad/drawing_helpers.h"
#include "catalogue/column_item.h"
#include "catalogue/column_values.h"
#include "command/cancel.h"
#include "cad/dictionary.h"
#include "cad/document.h"
#include "support/fixed_text.h"
#include "support/geometry.h"
#include "support/numbers.h"
#include "tables/field_chars.h"
#include "tables/text_report.h"

namespace duvra::tables {

namespace {

constexpr int kTableCount = 5;
constexpr int kSlots = 20;
constexpr int kRowNumberWidth = 6;
constexpr std::int16_t kDefaultLinesPerPage = 50;
// Esc is polled every so many rows of a table: a few milliseconds of work.
constexpr std::int32_t kRowsPerPoll = 256;

bool AcceptedCode(int code) {
  const int a = std::abs(code);
  return (a >= 1 && a <= 58) || (a >= 107 && a <= 119);
}

// A T4 slot is a float: accepted by its value, entered rounded.
std::optional<int> AcceptedFloat(float value) {
  const float a = std::fabs(value);
  if (!((a > 0.0f && a < 59.0f) || (a > 106.0f && a < 120.0f))) return std::nullopt;
  return static_cast<int>(support::RoundHalfEven(value));
}

// The report's number form of a criteria value, a text criterion as it is; nothing when it was
// never set.
void CriteriaNumber(TextReport& report, const model::CriteriaNumber& value) {
  if (const std::string* text = value.Text())
    report.Text(*text);
  else if (value)
    report.Number(static_cast<float>(*value));
}

struct Column {
  int code = 0;  // the catalogue column (absolute value)
  int width = 0;
};

// Every value of a table, row by row: each row's values one after another in a piece of memory
// that holds whole rows, a byte of length per value and where each row begins. A table of
// 100,000 lines takes about its texts and a byte a value, rather than a string that doubles as
// it grows and an offset of eight bytes a value.
class TableValues {
 public:
  void Clear(std::size_t columns) {
    pieces_.clear();
    lengths_.clear();
    rows_.clear();
    columns_ = columns;
  }
  void BeginRow() {
    const std::size_t longestRow = columns_ * kLongestValue;
    if (pieces_.empty() || pieces_.back().size() + longestRow > pieces_.back().capacity())
      pieces_.emplace_back().reserve(std::max(kPieceBytes, longestRow));
    rows_.push_back({pieces_.size() - 1, pieces_.back().size()});
  }
  // Adds a field's characters up to its last one that is not blank, NULs as blanks, in UTF-8;
  // returns the value's text.
  std::string_view Add(const support::FixedText<25>& field) {
    const std::u32string_view chars = field.Chars();
    const std::size_t end = TextEnd(chars);
    std::string& piece = pieces_.back();
    const std::size_t start = piece.size();
    support::AppendUtf8Text(piece, chars.substr(0, end), /*nulsAsBlanks=*/true);
    lengths_.push_back(static_cast<std::uint8_t>(piece.size() - start));
    return std::string_view(piece).substr(start);
  }
  // The values of row `position` (from 1), column by column, each given to `take`.
  template <class Take>
  void ForRow(std::int32_t position, Take take) const {
    const RowStart& row = rows_[static_cast<std::size_t>(position - 1)];
    const std::string_view piece = pieces_[row.piece];
    std::size_t at = row.offset;
    const std::uint8_t* length = &lengths_[static_cast<std::size_t>(position - 1) * columns_];
    for (std::size_t c = 0; c < columns_; ++c) {
      take(c, piece.substr(at, length[c]));
      at += length[c];
    }
  }

  // A value is a 25-character field's text, four bytes a character at most.
  static constexpr std::size_t kLongestValue = 4 * 25;

 private:
  static constexpr std::size_t kPieceBytes = std::size_t{256} << 10;
  struct RowStart {
    std::size_t piece, offset;
  };
  std::vector<std::string> pieces_;
  std::vector<std::uint8_t> lengths_;
  std::vector<RowStart> rows_;
  std::size_t columns_ = 0;
};

// The characters of a text: its bytes when they are all ASCII, as the catalogue's numbers are.
int CharsOf(std::string_view text) {
  if (support::AsciiRunEnd(text, 0) < text.size()) return support::CharCount(text);
  return static_cast<int>(text.size());
}

class TableWriter {
 public:
  TableWriter(acad::AcadContext& context, TextReport& report, std::string fileName,
              std::int16_t dividerFlag, std::int32_t linesPerPage)
      : context_(context), engine_(context.Engine()), report_(report),
        fileName_(std::move(fileName)), divider_(dividerFlag == 1), linesPerPage_(linesPerPage),
        items_(catalogue::MakeColumnItems()) {
    catalogue::FillColumnHeadings(items_, context.criteria);
    context.feedback.BeginProgress({command::ProgressPanel::Hidden});
  }

  void Write(const std::vector<int>& codes, const std::vector<std::int32_t>& order) {
    columns_.clear();
    for (int code : codes) columns_.push_back({std::abs(code), TableReportColumnWidth(code)});
    ReadValues(order);
    // The widths are final: the rules and headings are the same on every page.
    dashes_ = RuleLine('-');
    equals_ = RuleLine('=');
    heading1_ = HeadingLine("No.   ", &catalogue::ColumnItem::heading1);
    heading2_ = HeadingLine(" #    ", &catalogue::ColumnItem::heading2);
    Header();
    const std::int32_t count = static_cast<std::int32_t>(order.size());
    for (std::int32_t i = 1; i <= count; ++i) {
      if (i % kRowsPerPoll == 1) command::PollCancel(context_.feedback);
      Row(i);
      if (divider_ && i % 5 == 0 && i % linesPerPage_ != 0 && i < count) Line(dashes_);
      if (i % linesPerPage_ == 0) {
        Line(dashes_);
        report_.FormFeed();
        ++page_;
        Header();
      }
      if (i == count) Line(dashes_);
    }
  }

 private:
  void Line(std::string_view text) { report_.Text(text).EndLine(); }

  std::string RuleLine(char c) const {
    std::string line(kRowNumberWidth, c);
    for (const Column& column : columns_) line.append(static_cast<std::size_t>(column.width), c);
    return line;
  }

  std::string HeadingLine(std::string line,
                          support::FixedText<25> catalogue::ColumnItem::*heading) const {
    for (const Column& column : columns_) {
      Cut(line, items_[static_cast<std::size_t>(column.code)].*heading, column.width);
    }
    return line;
  }

  // The text of a 25-character field, blanks for what was never assigned.
  static std::string FieldText(const support::FixedText<25>& field) {
    std::string text;
    support::AppendUtf8Text(text, field.Chars(), /*nulsAsBlanks=*/true);
    return text;
  }

  // The first `width` characters of a field, padded with blanks.
  static void Cut(std::string& line, const support::FixedText<25>& field, int width) {
    Pad(line, support::MidText(FieldText(field), 1, width), width);
  }

  static void Pad(std::string& line, std::string_view text, int width) {
    line += text;
    const int count = CharsOf(text);
    if (count < width) line.append(static_cast<std::size_t>(width - count), ' ');
  }

  // A number with decimals, as the catalogue writes it.
  static std::optional<double> DecimalNumber(std::string_view text) {
    if (text.find('.') == std::string_view::npos) return std::nullopt;
    return support::ParseNumber(text);
  }

  // The fewest characters a value can keep: a number its whole part, any other text all of it.
  static int LeastLength(std::string_view text) {
    if (const std::optional<double> number = DecimalNumber(text)) {
      return support::CharCount(support::FormatFixed(*number, 0));
    }
    return support::CharCount(text);
  }

  static bool IsNumberChar(char c) {
    return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == ' ';
  }

  // True when the value and a blank fit the width without reading it: a text of digits, signs,
  // points and blanks (the catalogue's numbers) keeps no more characters than it has.
  static bool FitsAsItIs(std::string_view text, int width) {
    return text.size() + 1 <= static_cast<std::size_t>(width) &&
           std::all_of(text.begin(), text.end(), IsNumberChar);
  }

  // The value in `room` characters: a number longer than that loses decimals, rounded.
  static std::string Fit(std::string_view text, int room) {
    if (support::CharCount(text) <= room) return std::string(text);
    const std::optional<double> number = DecimalNumber(text);
    if (!number) return std::string(text);
    const auto decimals = static_cast<int>(text.size() - text.find('.') - 1);
    for (int d = decimals - 1; d > 0; --d) {
      std::string shorter = support::FormatFixed(*number, d);
      if (support::CharCount(shorter) <= room) return shorter;
    }
    return support::FormatFixed(*number, 0);
  }

  // Every value of the table, before anything is written: a column whose value would not keep
  // its whole part and a blank before the next column widens for this table.
  void ReadValues(const std::vector<std::int32_t>& order) {
    const std::int32_t count = static_cast<std::int32_t>(order.size());
    values_.Clear(columns_.size());
    for (std::int32_t i = 1; i <= count; ++i) {
      if (i % kRowsPerPoll == 1) command::PollCancel(context_.feedback);
      context_.feedback.ReportProgress(i, count);
      values_.BeginRow();
      for (Column& column : columns_) {
        catalogue::GetColumnValue(engine_, context_.settings, column.code,
                                  order[static_cast<std::size_t>(i - 1)], items_);
        const std::string_view value =
            values_.Add(items_[static_cast<std::size_t>(column.code)].value);
        if (!FitsAsItIs(value, column.width))
          column.width = std::max(column.width, LeastLength(value) + 1);
      }
    }
  }

  void Header() {
    const model::ProjectCriteria& criteria = context_.criteria;
    report_.Text(criteria.projectName).EndLine();
    report_.Text("Output File: " + fileName_).NextZone().Text("     Page ").Number(page_);
    report_.EndLine();
    report_.Text(" Lpcd=");
    CriteriaNumber(report_, criteria.lpcd2);
    report_.NextZone().Text("Connect%=");
    CriteriaNumber(report_, criteria.connect2);
    report_.NextZone().Text("Mincover=");
    CriteriaNumber(report_, criteria.minCover);
    report_.EndLine();
    Line(equals_);
    Line(heading1_);
    Line(heading2_);
    Line(dashes_);
  }

  void Row(std::int32_t position) {
    std::string& line = row_;
    line.clear();
    std::array<char, 16> digits{};
    line.append(digits.data(),
                std::to_chars(digits.data(), digits.data() + digits.size(), position).ptr);
    if (line.size() < kRowNumberWidth) line.resize(kRowNumberWidth, ' ');
    values_.ForRow(position, [&](std::size_t c, std::string_view value) {
      const int width = columns_[c].width;
      const int count = CharsOf(value);
      if (count < width) {
        line += value;
        line.append(static_cast<std::size_t>(width - count), ' ');
      } else {
        Pad(line, Fit(value, width - 1), width);
      }
    });
    Line(line);
  }

  acad::AcadContext& context_;
  engine::EngineContext engine_;
  TextReport& report_;
  std::string fileName_;
  bool divider_;
  std::int32_t linesPerPage_;
  std::vector<catalogue::ColumnItem> items_;
  std::vector<Column> columns_;
  TableValues values_;
  // The lines of the table being written that every page repeats, and the row being built.
  std::string dashes_, equals_, heading1_, heading2_, row_;
  long long page_ = 1;
};

// The date of the drawing's last preparation, when the drawing holds one.
std::optional<std::string> LastSetDate(cad::Document* drawing) {
  if (drawing == nullptr || drawing->IsClosed()) return std::nullopt;
  auto* dictionary = dynamic_cast<cad::Dictionary*>(drawing->Dictionaries().Find("Lastdate"));
  if (dictionary == nullptr) return std::nullopt;
  auto* record = dynamic_cast<cad::XRecord*>(dictionary->Find("projecttag"));
  if (record == nullptr) return std::nullopt;
  const cad::XRecordData data = record->GetXRecordData();
  if (!data.Present()) return std::nullopt;
  return data.Text(0);
}

}  // namespace

int TableReportColumnWidth(int code) {
  static constexpr std::array kNarrow = {3,  5,  6,  7,  8,  10, 12, 14, 15, 17,  18,
                                         19, 20, 21, 22, 23, 24, 27, 28, 29, 30,  31,
                                         32, 34, 35, 40, 43, 44, 45, 58, 59, 107, 108};
  const int a = std::abs(code);
  return std::find(kNarrow.begin(), kNarrow.end(), a) != kNarrow.end() ? 7 : 9;
}

std::vector<int> TableReportColumns(const model::SettingsTables& settings, int table) {
  std::vector<int> codes;
  for (int slot = 1; slot <= kSlots; ++slot) {
    const model::ColumnList& row = settings.columnLists[static_cast<std::size_t>(slot)];
    if (table == 4) {
      if (const std::optional<int> code = AcceptedFloat(row.t4)) codes.push_back(*code);
      continue;
    }
    const int code = table == 1 ? row.t1 : table == 2 ? row.t2 : table == 3 ? row.t3 : row.t5;
    if (AcceptedCode(code)) codes.push_back(code);
  }
  return codes;
}

std::vector<std::int32_t> TableReportLineOrder(const model::NetworkTables& network,
                                               const engine::EngineState& engine) {
  const std::int32_t count = std::max<std::int32_t>(network.lineCount, 0);
  auto link = [&engine](std::int32_t line) -> const engine::LineLink* {
    if (line < 1 || static_cast<std::size_t>(line) >= engine.links.size()) return nullptr;
    return &engine.links[static_cast<std::size_t>(line)];
  };
  std::vector<std::int32_t> heads;
  for (std::int32_t i = 1; i <= count; ++i) {
    const engine::LineLink* l = link(i);
    if (l == nullptr || l->mainUpLine == 0) heads.push_back(i);
  }
  std::stable_sort(heads.begin(), heads.end(), [&network](std::int32_t a, std::int32_t b) {
    return network.sewerLines[static_cast<std::size_t>(a)].lateralName.Chars() <
           network.sewerLines[static_cast<std::size_t>(b)].lateralName.Chars();
  });

  std::vector<std::int32_t> order;
  order.reserve(static_cast<std::size_t>(count));
  std::vector<bool> taken(static_cast<std::size_t>(count) + 1, false);
  for (std::int32_t head : heads) {
    std::int32_t current = head;
    while (current != 0 && !taken[static_cast<std::size_t>(current)]) {
      taken[static_cast<std::size_t>(current)] = true;
      order.push_back(current);
      const engine::LineLink* l = link(current);
      const std::int32_t down = l == nullptr ? 0 : l->downLine;
      if (down < 1 || down > count) break;
      const engine::LineLink* next = link(down);
      if (next == nullptr || next->mainUpLine != current) break;
      current = down;
    }
  }
  for (std::int32_t i = 1; i <= count; ++i) {
    if (!taken[static_cast<std::size_t>(i)]) order.push_back(i);
  }
  return order;
}

command::Outcome WriteTableReport(acad::AcadContext& context,
                                  const model::ProgramFolders& folders) {
  cad::Document* drawing = context.session.acadDoc;
  if (drawing == nullptr || drawing->IsClosed()) {
    context.feedback.ShowMessage("No drawing is open.");
    return command::Outcome::StoppedBecause("no drawing");
  }
  context.feedback.LogText("Set outdata to file " + ReportFileName(drawing->Name(), "prn"));

  // The lists as applied: the session's settings file's when it holds them, else those in
  // memory.
  model::SettingsTables& settings = context.settings;
  const model::ProgramFileLocation location =
      model::LocateSettingsFile(context.panel.settingsPath, folders);
  if (!location.readFrom.empty()) {
    const model::SettingsFileRead read = model::ReadSettingsFile(location.readFrom, 0);
    if (!read.image) {
      context.feedback.SetProgress(0);
      context.feedback.ShowMessage(read.message);
      return command::Outcome::StoppedBecause(read.message);
    }
    if (read.image->SlotCount() >= model::kFirstColumnListSlot + model::kColumnListCount - 1) {
      for (const std::string& repair :
           model::ReadColumnLists(*read.image, location.readFrom, settings.columnLists)) {
        context.feedback.LogText(repair);
      }
    }
  }
  std::int16_t& linesPerPage = settings.columnLists[0].t2;
  if (linesPerPage < 10) linesPerPage = kDefaultLinesPerPage;

  bool anyColumn = false;
  for (int table = 1; table <= kTableCount; ++table) {
    anyColumn = anyColumn || !TableReportColumns(settings, table).empty();
  }
  if (!anyColumn) {
    const std::string missing =
        "The report tables have no columns. Choose them with the \"..\" button beside "
        "\"Out To file\"; no report was written.";
    context.feedback.SetProgress(0);
    context.feedback.ShowMessage(missing);
    return command::Outcome::StoppedBecause(missing);
  }

  const std::vector<std::int32_t> order = TableReportLineOrder(context.network, context.engine);

  const std::optional<std::filesystem::path> path =
      ReportPath(drawing, "prn", "Save the table report", context.ui);
  if (!path) return command::Outcome::Cancelled;
  TextReport report(*path);
  if (const std::optional<std::string> date = LastSetDate(drawing)) {
    report.Text("Last Set date : " + *date).EndLine();
  }
  TableWriter writer(context, report, path->filename().string(), settings.columnLists[0].t1,
                     linesPerPage);
  try {
    for (int table = 1; table <= kTableCount; ++table) {
      const std::vector<int> codes = TableReportColumns(settings, table);
      if (codes.empty()) continue;
      writer.Write(codes, order);
    }
  } catch (const command::Cancelled&) {
    // The report is not written: the file stays as it was.
    command::LeaveReady(context.feedback);
    return command::Outcome::Cancelled;
  }
  const std::string failure = report.Commit();
  context.feedback.SetProgress(0);
  if (!failure.empty()) {
    context.feedback.LogText(failure);
    context.feedback.ShowMessage(failure);
    return command::Outcome::StoppedBecause(failure);
  }
  context.feedback.LogText("Out to file...");
  return command::Outcome::Done;
}

}  // namespace duvra::tables
