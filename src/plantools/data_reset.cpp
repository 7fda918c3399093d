/*
 * Clears the network data on the sewer lines, or rebuilds those lines in lateral order. The
 * rebuild reads and checks the numbers and links first, then works out the order, copies each line
 * while its original moves to the "TEMP" layer, and runs Match on the copies. The originals are
 * erased only after Match succeeds; until then PutBack can undo the exchange. Lines are indexed by
 * their own number from 1, and link 0 means no line.
 */
#include "plantools/data_reset.h"

#include <algorithm>
#include <numeric>

#include "acad/check_messages.h"
#include "acad/drawing_helpers.h"
#include "acad/log_text.h"
#include "acad/records.h"
#include "cad/document.h"
#include "command/guard.h"
#include "netedit/match_network.h"
#include "support/numbers.h"

namespace duvra::plantools {

namespace {

constexpr std::string_view kTempLayer = "TEMP";

using acad::layouts::MaaFields;
using acad::layouts::MaaItem;
using acad::layouts::SewerItem;
constexpr std::size_t kOwnItem = MaaItem(&MaaFields::own);
constexpr std::size_t kDownItem = MaaItem(&MaaFields::down);
constexpr std::size_t kMainUpItem = MaaItem(&MaaFields::mainUp);
constexpr std::size_t kRankItem = MaaItem(&MaaFields::lateralRank);
constexpr std::size_t kLateralNameItem = SewerItem(&model::SewerLine::lateralName);

// Every value from item `first` on set to 0, each item keeping its type code.
cad::XData Cleared(cad::XData record, std::size_t first) {
  // Items before `first` stay as they are, and a record that ends before it comes back unchanged.
  for (std::size_t k = first; k < record.Size(); ++k) record.values[k] = cad::Value(0.0);
  return record;
}

cad::Point3 Flat(cad::Point3 p) {
  p.z = 0.0;
  return p;
}

Outcome ResetLines(acad::AcadContext& context, std::string_view sewerLayer) {
  ui::Service& ui = context.ui;
  ui.acquireKeyboard();
  // The second button, No, is the default, so pressing Enter by habit doesn't clear the data.
  if (ui.message(kAreYouSure, ui::MessageButtons::YesNo, ui::DefaultButton::Second) !=
      ui::MessageAnswer::Yes) {
    return Outcome::StoppedBecause("not confirmed");
  }
  const std::optional<std::vector<cad::Line*>> lines = SewerLines(context, sewerLayer);
  if (!lines) return Outcome::Stopped;
  ProgressMeter progress(context.feedback, ProgressMeter::Panel::Hidden);
  const auto n = static_cast<std::int64_t>(lines->size());
  std::int64_t count = 0;
  std::int64_t skipped = 0;
  for (cad::Line* line : *lines) {
    // Polled before the line is touched, so a cancel taken here falls between two lines and not
    // between the four writes to one.
    command::PollCancel(context.feedback);
    progress.Show(++count, n);
    const cad::XData sewer = line->GetXData(acad::names::kSewer);
    const cad::XData maa = line->GetXData(acad::names::kMaa);
    // Both records are needed: a line missing either is marked and counted, and neither its ends
    // nor the record it does have is changed.
    if (!sewer.Present() || !maa.Present()) {
      MarkLineWithoutRecords(context, *line);
      ++skipped;
      continue;
    }
    line->SetStartPoint(Flat(line->StartPoint()));
    line->SetEndPoint(Flat(line->EndPoint()));
    line->SetXData(Cleared(sewer, SewerItem(&model::SewerLine::toManhole)));
    // This sets the line's own number to 0, a value Rebuild::Read refuses, so the lines must be
    // numbered again before Update DWG can run.
    line->SetXData(Cleared(maa, kOwnItem));
  }
  if (skipped > 0) {
    context.feedback.LogText("Lines without records, left as they were: " +
                             support::NumberText(skipped));
  }
  context.feedback.LogText("Data Reset...");
  context.feedback.SetProgress(0);
  return Outcome::Done;
}

// --- Update DWG --------------------------------------------------------------------------------

class Rebuild {
 public:
  Rebuild(acad::AcadContext& context, std::string_view sewerLayer)
      : context_(context), ui_(context.ui), sewerLayer_(sewerLayer) {}

  Outcome Run();

 private:
  // Reads the numbers, links and lateral names; a fault is shown and stops the command.
  Outcome Read(const std::vector<cad::Line*>& lines);
  Outcome Fault(const std::string& text) {
    context_.feedback.ShowMessage(text);
    return Outcome::StoppedBecause(text);
  }
  Outcome Recreate(const std::vector<std::int32_t>& order);
  cad::Line& Copy(cad::Line& old);
  void PutBack();

  // What PutBack needs to undo one exchange: the original, its copy, and the layer the original
  // lay on before it went to "TEMP".
  struct Moved {
    cad::Line* old;
    cad::Line* copy;
    std::string layer;
  };

  acad::AcadContext& context_;
  ui::Service& ui_;
  std::string sewerLayer_;
  std::int32_t n_ = 0;
  // Indexed by line number with slot 0 unused, as are the three vectors below. Read fills every
  // slot from 1 to n_ or reports a fault.
  std::vector<cad::Line*> byNumber_;
  std::vector<std::int32_t> down_, mainUp_;
  std::vector<std::string> names_;
  // The highest lateral rank found, and at least 1.
  std::int32_t branchCount_ = 1;
  // Holds the exchanges that can still be undone; it is emptied once the originals are either
  // restored or erased.
  std::vector<Moved> moved_;
};

// Accepts the drawing only if its n lines carry the numbers 1 to n, each once. Every number must
// be whole and in range and none may repeat, so n lines that pass fill all n slots. The final loop
// depends on this, as it uses each pointer in byNumber_ without a null test.
Outcome Rebuild::Read(const std::vector<cad::Line*>& lines) {
  ProgressMeter progress(context_.feedback);
  n_ = static_cast<std::int32_t>(lines.size());
  const auto size = static_cast<std::size_t>(n_) + 1;
  byNumber_.assign(size, nullptr);
  down_.assign(size, 0);
  mainUp_.assign(size, 0);
  names_.assign(size, std::string());
  std::vector<const cad::Line*> withoutMaa;
  for (cad::Line* line : lines) {
    command::PollCancel(context_.feedback);
    const cad::XData maa = line->GetXData(acad::names::kMaa);
    if (!maa.Present()) {
      // Collected instead of stopping at the first, so that one run marks all lines lacking the
      // record, unless a bad number or link stops the reading earlier.
      withoutMaa.push_back(line);
      continue;
    }
    acad::RequireItems(maa, kRankItem, "MAA");
    const double own = maa.Number(kOwnItem);
    // With 5 lines, the numbers 0, 6 and 2.5 are all refused; the comparison with the integer part
    // catches the last.
    if (own < 1 || own > n_ || own != support::Int(own)) {
      return Fault("Update DWG: a sewer line has the number " + maa.Text(kOwnItem) +
                   ", outside 1 to " + support::NumberText(n_) + ": run Edit, then Match.");
    }
    const auto r = static_cast<std::int32_t>(own);
    if (byNumber_[static_cast<std::size_t>(r)] != nullptr) {
      context_.feedback.MarkErrorAt(line->StartPoint(), command::marks::kEditError);
      return Fault("Update DWG: two sewer lines have the number " + support::NumberText(r) +
                   ": run Edit, then Match.");
    }
    byNumber_[static_cast<std::size_t>(r)] = line;
    for (const std::size_t item : {kDownItem, kMainUpItem}) {
      const double link = maa.Number(item);
      // Unlike a line's own number, a link may be 0. The upper bound matters because
      // LateralRebuildOrder uses links as indexes without checking them.
      if (link < 0 || link > n_ || link != support::Int(link)) {
        return Fault("Update DWG: line " + support::NumberText(r) + " is linked to line " +
                     maa.Text(item) + ", outside 0 to " + support::NumberText(n_) + ": run Match.");
      }
    }
    down_[static_cast<std::size_t>(r)] = static_cast<std::int32_t>(maa.Number(kDownItem));
    mainUp_[static_cast<std::size_t>(r)] = static_cast<std::int32_t>(maa.Number(kMainUpItem));
    const double rank = maa.Number(kRankItem);
    // A fractional rank is cut, not rounded: 3.7 counts as 3.
    if (rank > branchCount_) branchCount_ = static_cast<std::int32_t>(support::Fix(rank));
    progress.Show(r, n_);
  }
  // Must come before the loop below, since each line without the record leaves an empty slot in
  // byNumber_.
  if (!withoutMaa.empty()) {
    for (const cad::Line* line : withoutMaa) MarkLineWithoutRecords(context_, *line);
    return Fault(std::string(acad::kEditErrorMessage));
  }
  for (std::int32_t r = 1; r <= n_; ++r) {
    const cad::XData sewer = byNumber_[static_cast<std::size_t>(r)]->GetXData(acad::names::kSewer);
    // A line without its SEWER record has no lateral name: it goes with the unnamed ones.
    if (sewer.Size() > kLateralNameItem) {
      names_[static_cast<std::size_t>(r)] = sewer.Text(kLateralNameItem);
    }
  }
  return Outcome::Done;
}

// A new line with everything the old one carries: every record, layer, colour, linetype and the
// other properties of the file.
cad::Line& Rebuild::Copy(cad::Line& old) {
  cad::Line& line = context_.session.modelSpace->AddLine(old.StartPoint(), old.EndPoint());
  for (const cad::XData& record : old.XDataRecords()) line.SetXData(record);
  line.SetLayer(old.Layer());
  line.SetColor(old.Color());
  line.FileProps() = old.FileProps();
  return line;
}

// Undoes Recreate for the lines exchanged so far. A copy may already be erased by the time this
// runs, hence the test. Clearing the list makes a second call do nothing.
void Rebuild::PutBack() {
  for (const Moved& line : moved_) {
    if (!line.copy->IsErased()) line.copy->Erase();
    line.old->SetLayer(line.layer);
  }
  moved_.clear();
}

// Adds the copies to model space in the given order, which is the purpose of the rebuild. If an
// exception interrupts it, the lines already exchanged are put back before the exception goes on.
Outcome Rebuild::Recreate(const std::vector<std::int32_t>& order) {
  context_.feedback.SetStatusText("Update Dwg");
  ProgressMeter progress(context_.feedback);
  // Reserved before the first copy is made, so that the list need not grow while a new copy is not
  // yet recorded in it.
  moved_.reserve(order.size());
  try {
    std::int64_t p = 0;
    for (std::int32_t r : order) {
      cad::Line& old = *byNumber_[static_cast<std::size_t>(r)];
      cad::Line& copy = Copy(old);
      // The entry must be made before the layer changes: it saves the layer that PutBack restores,
      // and an exception from a later step then finds this line in the list.
      moved_.push_back({&old, &copy, old.Layer()});
      old.SetLayer(kTempLayer);
      progress.Show(++p, n_);
    }
  } catch (...) {
    PutBack();
    throw;
  }
  command::ShowProgress(context_.feedback, 0);
  return Outcome::Done;
}

Outcome Rebuild::Run() {
  ui_.acquireKeyboard();
  ZoomToExtents(context_);
  context_.session.acadDoc->Layers().Add(kTempLayer);
  const std::optional<std::vector<cad::Line*>> lines = SewerLines(context_, sewerLayer_);
  if (!lines) return Outcome::Stopped;
  command::ShowProgress(context_.feedback, 0);
  context_.feedback.SetStatusText("Get data");
  context_.feedback.LogText("Update Dwg");
  // Reading and ordering come before any line is copied or moved, so a fault in either leaves the
  // sewer lines in place.
  if (const Outcome read = Read(*lines); read != Outcome::Done) return read;

  const RebuildOrder order = LateralRebuildOrder(down_, mainUp_, names_);
  if (!order.fault.empty()) return Fault(order.fault);

  if (const Outcome made = Recreate(order.lines); made != Outcome::Done) return made;
  // The old lines wait on "TEMP" while Match numbers the new ones: when Match does not finish,
  // the new lines go, the old ones come back and the loaded lines' entities stay as they were.
  const std::vector<cad::Line*> objects = context_.session.lineObjects;
  Outcome matched = Outcome::Stopped;
  try {
    matched = netedit::MatchNetwork(context_, sewerLayer_);
  } catch (...) {
    // Restored together with the lines, so that the loaded numbers lead to the originals again and
    // not to copies that PutBack erases.
    context_.session.lineObjects = objects;
    PutBack();
    throw;
  }
  // Covers a Match that returns without finishing; the catch above covers one that throws. Both
  // undo the same things.
  if (matched != Outcome::Done) {
    context_.session.lineObjects = objects;
    PutBack();
    context_.feedback.LogText("The drawing was not rebuilt: every sewer line is as it was");
    return matched;
  }
  // Only the lines this run replaced go; whatever else lies on "TEMP" stays.
  for (const Moved& line : moved_) line.old->Erase();
  moved_.clear();
  // Set after Match, so the count taken from the old records is the one that remains.
  context_.engine.branchCount = branchCount_;
  return Outcome::Done;
}

}  // namespace

RebuildOrder LateralRebuildOrder(const std::vector<std::int32_t>& down,
                                 const std::vector<std::int32_t>& mainUp,
                                 const std::vector<std::string>& names) {
  RebuildOrder result;
  const auto n = static_cast<std::int32_t>(down.size()) - 1;
  auto at = [](const std::vector<std::int32_t>& v, std::int32_t k) {
    return v[static_cast<std::size_t>(k)];
  };
  std::vector<std::int32_t> starts;
  for (std::int32_t k = 1; k <= n; ++k) {
    const std::int32_t d = at(down, k);
    // A chain starts at a line that flows into none, or into one whose main upstream line is
    // another. Any other line is reached by the walk from the line below it.
    if (d == 0 || at(mainUp, d) != k) starts.push_back(k);
  }
  // Greatest name first; equal names by line number. Byte order is character-code order.
  std::stable_sort(starts.begin(), starts.end(), [&](std::int32_t a, std::int32_t b) {
    // Names compare as text, not as numbers, so "A9" comes before "A10" in this descending order.
    return names[static_cast<std::size_t>(a)] > names[static_cast<std::size_t>(b)];
  });
  std::vector<bool> placed(static_cast<std::size_t>(n) + 1, false);
  result.lines.reserve(static_cast<std::size_t>(n));
  for (std::int32_t start : starts) {
    for (std::int32_t m = start; m != 0; m = at(mainUp, m)) {
      // Meeting a placed line again ends the walk, so faulty links can't make it run forever. The
      // list is incomplete at that point, which is why the caller checks the fault before using
      // it.
      if (placed[static_cast<std::size_t>(m)]) {
        result.fault = "Update DWG: line " + support::NumberText(m) +
                       " is the main upstream line of two lines: run Match.";
        return result;
      }
      placed[static_cast<std::size_t>(m)] = true;
      result.lines.push_back(m);
    }
  }
  for (std::int32_t k = 1; k <= n; ++k) {
    // Two lines that flow into each other, each the main upstream line of the other, give no
    // start, so no walk reaches them. Without this check they would be missing from the order and
    // would not be copied.
    if (!placed[static_cast<std::size_t>(k)]) {
      result.fault = "Update DWG: line " + support::NumberText(k) +
                     " lies on no lateral (its main upstream links close a ring): run Match.";
      return result;
    }
  }
  return result;
}

Outcome ResetNetworkData(acad::AcadContext& context, std::string_view sewerLayer) {
  if (!RequireDrawing(context)) return Outcome::Stopped;
  return command::Guard(context.feedback, [&] { return ResetLines(context, sewerLayer); });
}

Outcome UpdateDrawing(acad::AcadContext& context, std::string_view sewerLayer) {
  if (!RequireDrawing(context)) return Outcome::Stopped;
  // The Rebuild object lives for one command, so its numbering and undo list never carry over to
  // the next run.
  return command::Guard(context.feedback, [&] { return Rebuild(context, sewerLayer).Run(); });
}

}  // namespace duvra::plantools
