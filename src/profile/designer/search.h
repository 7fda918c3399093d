#pragma once
// The designer's search: lines found by a quantity (manhole name, lateral, length, depth,
// velocity, drop, diameter change) under a drawing filter (diameter, colour, package), listed in
// the order of their values, and walked one by one in the profile sheets.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "command/feedback.h"
#include "profile/designer/designer.h"
#include "session/session.h"

namespace duvra::profile::designer {

// Filter1: the drawing filter.
enum class DrawingFilter { None = 0, Diameter = 1, Colour = 2, Package = 3 };
// Filter2: the quantity searched (option index).
enum class SearchKind {
  ManholeName = 0,
  Lateral = 1,
  LengthAbove = 2,
  DepthBelow = 3,
  DepthAbove = 4,
  VelocityBelow = 5,
  VelocityAbove = 6,
  DropAbove = 7,
  ChangeDia = 8,
  LengthBelow = 9,
  None = 10
};

const std::vector<std::string>& DrawingFilterCaptions();
const std::vector<std::string>& SearchKindCaptions();

// One entry of the found list: the value that matched, blanks, a bar and the line's number.
struct SearchEntry {
  std::string text;
  std::int32_t line = 0;
};

// The number after an entry's first bar, rounded to a whole number (0 without a bar).
std::int32_t EntryLine(const std::string& text);

class SearchFrame {
 public:
  SearchFrame(Designer& designer, session::Session& session, command::Feedback& feedback);

  DrawingFilter filter1 = DrawingFilter::None;
  std::string filter1Value = " ";
  SearchKind filter2 = SearchKind::ManholeName;
  std::string filter2Value = " ";
  // Entries sorted by their values (numerically; texts without a number by their text).
  std::vector<SearchEntry> list;
  int current = -1;  // the list's current entry, -1 for none
  bool shown = false;
  double pictureLeft = 2.5;  // left edge of the profile view, moved by "--"

  // A Filter2 option chosen: the list and the value box are emptied.
  void ChooseKind(SearchKind kind);
  // Fills the list, then shows its first entry.
  void Find();
  // The next entry (the first from none; the last stays), shown in its sheet.
  void FindNext();
  // Shows the line of entry `index` (a double click).
  void ShowEntry(int index);
  // "Info": count, first and last value.
  void Info();
  // "Msg": error marks to the start of every found line.
  void MarkFound();
  // "--": moves the profile view right, back after 10.
  void MovePicture();
  // "Plan": the drawing window zoomed to the current line.
  void Plan();

  // Erases the drawing's error marks (the window's drawing access).
  std::function<void()> eraseErrorMarks;
  // Zooms the drawing window to the window of two plan points and brings it forward.
  std::function<void(double, double, double, double)> zoomPlan;

 private:
  bool PassesFilter1(std::int32_t line) const;
  void Add(std::string text, std::int32_t line);
  const model::SewerLine& LineAt(std::int32_t line) const;
  engine::LineLink LinkOf(std::int32_t line) const;
  bool IsLine(std::int32_t line) const;
  // Lists every line that `found` gives a text for and that passes the drawing filter: the text,
  // `blanks` blanks, a bar and the line number.
  void ListLines(int blanks, const std::function<std::optional<std::string>(std::int32_t)>& found);
  // The lists of Find that are not one text per line: manholes by name (a line's upstream name, or
  // an outfall's downstream name), the branches' first lines, the lines below a larger diameter.
  void ListManholes();
  void ListLaterals();
  void ListDiameterChanges();

  Designer& designer_;
  session::Session& session_;
  command::Feedback& feedback_;
};

}  // namespace duvra::profile::designer
