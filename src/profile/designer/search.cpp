/*
 * Searches the sewer network for lines that match a quantity and a drawing filter, and steps
 * through the hits in the profile sheets. Find picks a lister for the chosen quantity, sorts what
 * it added and shows the first entry; FindNext and ShowEntry then move `current` along the list.
 * Each entry is a text with the line number behind a bar, and showing or marking an entry reads
 * the number back from that text. Line and branch numbers start at 1.
 */
#include "profile/designer/search.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <tuple>

#include "cad/entity.h"
#include "support/fixed_text.h"
#include "support/geometry.h"
#include "support/numbers.h"

namespace duvra::profile::designer {
namespace {

constexpr std::string_view kPackageRecord = "PACKAGE";

std::string Blanks(int count) { return std::string(static_cast<size_t>(count), ' '); }

// The order of the found list: entries that begin with a number by that number, then the others
// by their text.
auto SortKey(const SearchEntry& entry) {
  // A leading 0 or 1 keeps numbers ahead of names, and the number is compared as a value: 9.50
  // comes before 12.00, though as text it would come after. Equal values fall back to the text,
  // then to the line number.
  const support::LeadingNumber n = support::ReadLeadingNumber(entry.text);
  return std::make_tuple(n.hasDigits ? 0 : 1, n.hasDigits ? n.value : 0.0, entry.text, entry.line);
}

}  // namespace

const std::vector<std::string>& DrawingFilterCaptions() {
  static const std::vector<std::string> captions = {"None", "Diameter", "Color", "Package"};
  return captions;
}

const std::vector<std::string>& SearchKindCaptions() {
  static const std::vector<std::string> captions = {
      "Manhole Name", "Latral",  "Length>",    "Depth <",  "Depth >", "Velocity <",
      "Velocity > ",  "Drop  >", "Change Dia", "Length <", "None"};
  return captions;
}

// For "12.50          |7" the part after the bar gives 7. ShowEntry and MarkFound depend on this,
// so every lister must write the bar and the number after it.
std::int32_t EntryLine(const std::string& text) {
  const size_t bar = text.find('|');
  if (bar == std::string::npos) return 0;
  return support::ClampToInt32(support::RoundHalfEven(support::Val(text.substr(bar + 1))));
}

// The three references are kept, not copied, so the designer, session and feedback must outlive
// the frame.
SearchFrame::SearchFrame(Designer& designer, session::Session& session, command::Feedback& feedback)
    : designer_(designer), session_(session), feedback_(feedback) {}

// The old hits and value belong to the former quantity, so they go together, and `current` must
// not point into an emptied list.
void SearchFrame::ChooseKind(SearchKind kind) {
  filter2 = kind;
  list.clear();
  current = -1;
  filter2Value.clear();
}

bool SearchFrame::PassesFilter1(std::int32_t line) const {
  const double w = support::Val(filter1Value);
  switch (filter1) {
    case DrawingFilter::None: return true;
    case DrawingFilter::Diameter:
      // The typed value is narrowed to float before the comparison. Otherwise 0.3 read as a double
      // would not equal 0.3 held as a float.
      return session_.network.sewerLines[static_cast<size_t>(line)].diameter ==
             static_cast<float>(w);
    case DrawingFilter::Colour: {
      const cad::Line* entity = session_.drawing.LineObject(line);
      // A line without an object in the drawing has no colour to compare and so fails the filter.
      return entity != nullptr && entity->Color() == w;
    }
    case DrawingFilter::Package: {
      const cad::Line* entity = session_.drawing.LineObject(line);
      if (entity == nullptr) return false;
      const cad::XData record = entity->GetXData(kPackageRecord);
      // The name is the record's second value, so a shorter record cannot match.
      if (record.Size() < 2) return false;
      // A package name compares by its text with the typed value (both trimmed).
      const std::string name = support::TrimText(record.Text(1));
      const std::string typed = support::TrimText(filter1Value);
      // Names that are both numbers also match by value: a package "007" is found by typing 7.
      return name == typed ||
             (support::IsNumeric(name) && support::IsNumeric(typed) && support::Val(name) == w);
    }
  }
  return false;
}

void SearchFrame::Add(std::string text, std::int32_t line) {
  list.push_back(SearchEntry{std::move(text), line});
}

// There is no range check here: the caller must pass a number from 1 to lineCount, and linked
// lines have to go through IsLine first.
const model::SewerLine& SearchFrame::LineAt(std::int32_t line) const {
  return session_.network.sewerLines[static_cast<size_t>(line)];
}

// The link table can be shorter than the network, so a line beyond its end gets a default link
// instead of a read past the end.
engine::LineLink SearchFrame::LinkOf(std::int32_t line) const {
  const auto& links = session_.engine.links;
  return static_cast<size_t>(line) < links.size() ? links[static_cast<size_t>(line)]
                                                  : engine::LineLink{};
}

bool SearchFrame::IsLine(std::int32_t line) const {
  return line >= 1 && line <= session_.network.lineCount;
}

void SearchFrame::ListLines(int blanks,
                            const std::function<std::optional<std::string>(std::int32_t)>& found) {
  for (std::int32_t i = 1; i <= session_.network.lineCount; ++i) {
    const std::optional<std::string> text = found(i);
    // The quantity is tested first, so the drawing is consulted only for lines that already match.
    if (text && PassesFilter1(i)) Add(*text + Blanks(blanks) + "|" + support::Str(i), i);
  }
}

void SearchFrame::ListManholes() {
  // Names compare without regard to case.
  const std::string t = support::UpperText(support::TrimText(filter2Value));
  for (std::int32_t i = 1; i <= session_.network.lineCount; ++i) {
    const std::string from = LineAt(i).fromManhole.TrimmedRight();
    // A line with no line below it ends in a manhole that is no following line's upstream end. Its
    // downstream name is therefore tested too; doing so for other lines would list the same
    // manhole twice.
    const bool outfallTo =
        LinkOf(i).downLine == 0 && support::UpperText(LineAt(i).toManhole.TrimmedRight()) == t;
    if (support::UpperText(from) == t || outfallTo) {
      Add(from + Blanks(14) + "| " + support::NumberText(i), i);
    }
  }
}

void SearchFrame::ListLaterals() {
  const auto& engine = session_.engine;
  for (size_t b = 1;
       b < engine.branches.size() && static_cast<std::int32_t>(b) <= engine.branchCount; ++b) {
    const std::int32_t first = engine.branches[b].firstLine;
    // A branch may have no valid first line; it is skipped because LineAt would index with that
    // number.
    if (!IsLine(first)) continue;
    Add(LineAt(first).lateralName.Text() + Blanks(10) + "|" + support::Str(first), first);
  }
}

void SearchFrame::ListDiameterChanges() {
  std::set<std::int32_t> listed;
  for (std::int32_t i = 1; i <= session_.network.lineCount; ++i) {
    // g becomes the largest diameter among the line and its side lines, and the line below is
    // listed if it is larger still. With 200, a side line of 250 and 300 below, g goes from 200 to
    // 250 and the 300 line is listed.
    double g = support::RoundHalfEven(static_cast<double>(LineAt(i).diameter));
    for (std::int32_t side : {LinkOf(i).sideLine1, LinkOf(i).sideLine2}) {
      if (IsLine(side) && LineAt(side).diameter > g) {
        g = support::RoundHalfEven(static_cast<double>(LineAt(side).diameter));
      }
    }
    const std::int32_t down = LinkOf(i).downLine;
    // Several lines can run into the same line below, so the set lets each one into the list once.
    if (IsLine(down) && LineAt(down).diameter > g && listed.insert(down).second) {
      Add(support::Str(LineAt(down).diameter) + Blanks(17) + "|" + support::Str(down), down);
    }
  }
}

void SearchFrame::Find() {
  const auto& results = session_.engine.results;
  const double v = support::Val(filter2Value);
  list.clear();
  current = -1;
  using Found = std::optional<std::string>;
  const auto fixed2 = [](bool match, double value) -> Found {
    return match ? Found(support::FormatFixed(value, 2)) : std::nullopt;
  };
  const bool below = filter2 == SearchKind::DepthBelow || filter2 == SearchKind::VelocityBelow;

  switch (filter2) {
    case SearchKind::ManholeName:
      // Manhole names, laterals and diameter changes ignore the drawing filter, so it is set back
      // to None and the panel shows that it played no part.
      filter1 = DrawingFilter::None;
      ListManholes();
      break;
    case SearchKind::Lateral:
      ListLaterals();
      filter1 = DrawingFilter::None;
      break;
    case SearchKind::LengthAbove:
    case SearchKind::LengthBelow: {
      const bool above = filter2 == SearchKind::LengthAbove;
      ListLines(above ? 12 : 16, [&](std::int32_t i) -> Found {
        const float length = LineAt(i).length;
        // Lengths include the limit itself, as does the drop below, while depth and velocity do
        // not: 50 finds a length of exactly 50, but a depth of exactly 2 is not "> 2".
        if (above ? length >= v : length <= v) return support::Str(length);
        return std::nullopt;
      });
      break;
    }
    case SearchKind::DepthBelow:
    case SearchKind::DepthAbove:
      ListLines(10, [&](std::int32_t i) {
        const float depth = LineAt(i).groundUp - LineAt(i).invertUp;
        return fixed2(below ? depth < v : depth > v, depth);
      });
      break;
    case SearchKind::VelocityBelow:
    case SearchKind::VelocityAbove:
      ListLines(10, [&](std::int32_t i) {
        // A line without a result counts as velocity 0, so "Velocity <" lists it for a positive
        // limit.
        const float velocity = static_cast<size_t>(i) < results.size()
                                   ? results[static_cast<size_t>(i)].vDesign
                                   : 0.0f;
        return fixed2(below ? velocity < v : velocity > v, velocity);
      });
      break;
    case SearchKind::DropAbove:
      ListLines(10, [&](std::int32_t i) -> Found {
        const std::int32_t down = LinkOf(i).downLine;
        if (!IsLine(down)) return std::nullopt;
        // The drop is the fall between this line's lower end and the upper end of the next: 101.50
        // into 101.20 gives 0.30.
        const float drop = LineAt(i).invertDown - LineAt(down).invertUp;
        return fixed2(drop >= v, drop);
      });
      break;
    case SearchKind::ChangeDia:
      ListDiameterChanges();
      filter1 = DrawingFilter::None;
      break;
    case SearchKind::None:
      // With no quantity the drawing filter alone selects. Without that filter too, the list stays
      // empty.
      if (filter1 == DrawingFilter::None) break;
      ListLines(12, [&](std::int32_t i) -> Found { return LineAt(i).fromManhole.Text(); });
      break;
  }
  std::stable_sort(list.begin(), list.end(), [](const SearchEntry& a, const SearchEntry& b) {
    return SortKey(a) < SortKey(b);
  });
  // `current` is -1 here, so the step forward lands on entry 0.
  FindNext();
}

void SearchFrame::FindNext() {
  if (list.empty()) return;
  // At the last entry the index stays, and that entry is shown again.
  if (current < static_cast<int>(list.size()) - 1) ++current;
  ShowEntry(current);
}

void SearchFrame::ShowEntry(int index) {
  if (index < 0 || index >= static_cast<int>(list.size())) return;
  current = index;
  designer_.FindSheet(EntryLine(list[static_cast<size_t>(index)].text));
}

void SearchFrame::Info() {
  // The list was sorted by value in Find, so its first and last entries hold the smallest and
  // largest. front and back need an element, hence the test for an empty list.
  const std::string first = list.empty() ? std::string() : list.front().text;
  const std::string last = list.empty() ? std::string() : list.back().text;
  feedback_.ShowMessage("Count: " + support::NumberText(static_cast<long long>(list.size())) +
                        "\nMin: " + support::NumberText(support::Val(first)) +
                        "\nMax: " + support::NumberText(support::Val(last)));
}

void SearchFrame::MarkFound() {
  try {
    if (eraseErrorMarks) eraseErrorMarks();
  } catch (...) {  // every failure of the marks is passed over
  }
  // Old marks are erased before the new ones are set. Each mark has its own try, so one that fails
  // does not keep the rest from being set.
  for (const SearchEntry& entry : list) {
    try {
      feedback_.MarkError(command::ErrorMarkAt{EntryLine(entry.text), command::LineEnd::Start}, 8,
                          "");
    } catch (...) {
    }
  }
}

// The left edge goes 2.5, 5, 7.5, 10 and then back to 2.5.
void SearchFrame::MovePicture() { pictureLeft = pictureLeft >= 10 ? 2.5 : pictureLeft + 2.5; }

void SearchFrame::Plan() {
  const auto& links = session_.engine.links;
  // selHigh is an index into the link table, not a line number; profileLine gives the network
  // line, which is checked again before its end points are read.
  const std::int32_t at = designer_.state.selHigh;
  if (at < 1 || static_cast<size_t>(at) >= links.size()) return;
  const std::int32_t line = links[static_cast<size_t>(at)].profileLine;
  if (line < 1 || line > session_.network.lineCount || !zoomPlan) return;
  const model::SewerLine& l = session_.network.sewerLines[static_cast<size_t>(line)];
  zoomPlan(l.x1, l.y1, l.x2, l.y2);
}

}  // namespace duvra::profile::designer
