/*
 * Colours sewer lines by invert band or by as-built against design diameter, and copies design
 * values into as-built records. The public functions at the end check what they need and run their
 * worker under the command guard. The two colouring commands read their numbers from the extended
 * data on the lines and also take in the old sewer layer. The copy goes the other way, from the
 * loaded records to the extended data, and takes the lines SewerLines gives without adding that
 * layer. ItemNumber returns an empty optional for an item that is missing or not a number, and the
 * code using it decides what that means.
 */
#include "plantools/invert_bands.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "acad/drawing_session.h"
#include "acad/log_text.h"
#include "acad/records.h"
#include "cad/document.h"
#include "command/guard.h"
#include "support/numbers.h"

namespace duvra::plantools {

namespace {

using acad::layouts::AsbuiltItem;
using acad::layouts::SewerItem;
using model::SewerLine;
constexpr std::string_view kOldSewerLayer = "sewer1";

// The number as the log shows it: its shortest general text, with a leading zero.
std::string Shown(double value) {
  return support::NumberText(value, {.leadingBlank = false, .leadingZero = true});
}
std::string Shown(float value) {
  return support::NumberText(value, {.leadingBlank = false, .leadingZero = true});
}

// The sewer lines and the lines of the old sewer layer "sewer1".
std::optional<std::vector<cad::Line*>> LinesToColour(acad::AcadContext& context,
                                                     std::string_view sewerLayer) {
  std::optional<std::vector<cad::Line*>> lines = SewerLines(context, sewerLayer);
  if (!lines) return lines;
  const cad::Layer* old = context.session.acadDoc->Layers().Find(kOldSewerLayer);
  if (old == nullptr) return lines;
  // Serves as a set: emplace reports false for an entity already present, so a line found by both
  // searches is coloured and counted once, for instance when the sewer layer passed in is itself
  // "sewer1".
  std::unordered_map<const cad::Entity*, bool> taken;
  for (cad::Line* line : *lines) taken.emplace(line, true);
  for (cad::Entity* entity :
       context.session.acadDoc->EntitiesOfTypeAndLayer({cad::EntityType::Line}, old)) {
    // The cast holds because the query asks for Line entities only.
    if (taken.emplace(entity, true).second) lines->push_back(static_cast<cad::Line*>(entity));
  }
  return lines;
}

std::optional<double> ItemNumber(const cad::XData& record, std::size_t item) {
  // Items count from 0, so item 9 needs a record of at least 10 values. The size test must come
  // first, as it keeps ValueAt within the record.
  if (record.Size() <= item || !record.ValueAt(item).IsNumber()) return std::nullopt;
  return record.Number(item);
}

Outcome InvertBands(acad::AcadContext& context, std::string_view sewerLayer, double base) {
  const std::optional<std::vector<cad::Line*>> lines = LinesToColour(context, sewerLayer);
  if (!lines) return Outcome::Stopped;
  // Reads record 1 directly; RequireLoadedNetwork has made sure that the vector has more than one
  // entry.
  const float start = context.network.sewerLines[1].invertUp;
  // The extremes start from the loaded invert of record 1 and are then widened by the values on
  // the drawn lines. With a start of 100 and drawn inverts of 103 and 110, the log gives 100 and
  // 110.
  double low = start, high = start;
  // While a flag stays true the extreme is still the starting value, and the log prints the
  // original float instead of its widened copy.
  bool lowFromTable = true, highFromTable = true;
  ProgressMeter progress(context.feedback, ProgressMeter::Panel::Hidden);
  const auto n = static_cast<std::int64_t>(lines->size());
  std::int64_t done = 0;
  for (cad::Line* line : *lines) {
    // The position is worked out from the record layout at compile time, so it follows a change in
    // that layout.
    constexpr std::size_t kInvert = SewerItem(&SewerLine::invertUp);
    const std::optional<double> invert = ItemNumber(line->GetXData("sewer"), kInvert);
    if (invert) {
      if (*invert < low) {
        low = *invert;
        lowFromTable = false;
      }
      if (*invert > high) {
        high = *invert;
        highFromTable = false;
      }
      line->SetColor(InvertBandColour(*invert, base));
    } else {
      line->SetColor(1);  // no upstream invert to place: the colour above every band
    }
    progress.Show(++done, n);
  }
  context.feedback.LogText("Min Inv.el=" + (lowFromTable ? Shown(start) : Shown(low)));
  context.feedback.LogText("Max Inv.el=" + (highFromTable ? Shown(start) : Shown(high)));
  // These limits repeat the 5 m steps and colours of InvertBandColour by hand, so a change there
  // has to be made here too.
  context.feedback.LogText("color=21 for inv <= " + Shown(base));
  context.feedback.LogText("color=151 for  " + Shown(base) + "inv <=" + Shown(base + 5));
  context.feedback.LogText("color=6 for  " + Shown(base + 5) + " => Inv < " + Shown(base + 10));
  context.feedback.LogText("color=5 for  " + Shown(base + 10) + " => Inv < " + Shown(base + 15));
  context.feedback.LogText("color=4 for " + Shown(base + 15) + " => Inv < " + Shown(base + 20));
  context.feedback.LogText("color=3 for " + Shown(base + 20) + " => Inv < " + Shown(base + 25));
  context.feedback.LogText("color=2 for  " + Shown(base + 25) + " => Inv < " + Shown(base + 30));
  context.feedback.LogText("color=1 for inv > " + Shown(base + 30));
  return Outcome::Done;
}

Outcome AsbuiltDiameters(acad::AcadContext& context, std::string_view sewerLayer) {
  context.feedback.LogText("Asbuilt Dia Compare");
  context.feedback.LogText("if Dia>asbuilt color=21 ");
  context.feedback.LogText("if Dia<asbilt  color=151  color=6 and  No asbilt color=6  ");
  const std::optional<std::vector<cad::Line*>> lines = LinesToColour(context, sewerLayer);
  if (!lines) return Outcome::Stopped;
  ProgressMeter progress(context.feedback, ProgressMeter::Panel::Hidden);
  const auto n = static_cast<std::int64_t>(lines->size());
  std::int64_t done = 0;
  for (cad::Line* line : *lines) {
    constexpr std::size_t kDiameter = SewerItem(&SewerLine::diameter);
    constexpr std::size_t kAsbuiltDiameter = AsbuiltItem(&SewerLine::asbuiltDiameter);
    // Both diameters come from the line's own extended data and no loaded record is read, so the
    // command asks only for a drawing.
    const DiameterPair pair{ItemNumber(line->GetXData("sewer"), kDiameter),
                            ItemNumber(line->GetXData("asbilt"), kAsbuiltDiameter)};
    line->SetColor(AsbuiltDiameterColour(pair));
    progress.Show(++done, n);
  }
  progress.ResetBar();
  return Outcome::Done;
}

// The loaded record of a line: through lineObjects, or the own number in MAA item 1 while that
// record has no line of its own; 0 when it has none.
std::int32_t RecordOf(const acad::AcadContext& context, acad::LoadedLineNumbers& loaded,
                      const cad::Line& line) {
  if (const std::int32_t k = loaded.Find(&line); k != 0) return k;
  constexpr std::size_t kOwn = acad::layouts::MaaItem(&acad::layouts::MaaFields::own);
  const std::optional<double> own = ItemNumber(line.GetXData(acad::names::kMaa), kOwn);
  const std::int32_t count = context.network.lineCount;
  // The range is tested before the cast, since converting a double that does not fit the integer
  // type is undefined. The negated form also turns NaN away, and a fraction such as 3.5 fails
  // because its cast gives 3.
  if (!own || !(*own >= 1 && *own <= count) || *own != static_cast<std::int32_t>(*own)) return 0;
  const auto k = static_cast<std::int32_t>(*own);
  return context.session.LineObject(k) == nullptr ? k : 0;
}

// A new as-built record with the design's numbers; its texts are "0".
cad::XData FreshAsbuiltRecord(const SewerLine& line) {
  return acad::layout::NewRecordFromSources(
      acad::layouts::kAsbuilt, line,
      {&SewerLine::asbuiltFrom, &SewerLine::asbuiltTo, &SewerLine::asbuiltLateral});
}

Outcome DesignToAsbuilt(acad::AcadContext& context, std::string_view sewerLayer) {
  const std::optional<std::vector<cad::Line*>> lines = SewerLines(context, sewerLayer);
  if (!lines) return Outcome::Stopped;
  acad::LoadedLineNumbers loaded(context.session, context.network.lineCount);
  ProgressMeter progress(context.feedback, ProgressMeter::Panel::Hidden);
  const auto n = static_cast<std::int64_t>(lines->size());
  std::int64_t done = 0;
  std::int64_t skipped = 0;
  context.feedback.SetProgressText("Send data to asbilt");
  for (cad::Line* line : *lines) {
    progress.Show(++done, n);
    const std::int32_t k = RecordOf(context, loaded, *line);
    if (k == 0 || static_cast<std::size_t>(k) >= context.network.sewerLines.size()) {
      ++skipped;
      continue;
    }
    // The new record is built from the design values alone; nothing is carried over from as-built
    // values the line already had.
    line->SetXData(FreshAsbuiltRecord(context.network.sewerLines[static_cast<std::size_t>(k)]));
  }
  progress.ResetBar();
  context.feedback.SetProgressText("");
  if (skipped > 0) {
    context.feedback.LogText("Lines without a loaded record, left as they were: " +
                             support::NumberText(skipped) + " (run Get Data again)");
  }
  return Outcome::Done;
}

// What these commands need: a drawing and a loaded network; otherwise one message.
bool RequireLoadedNetwork(acad::AcadContext& context) {
  if (!RequireDrawing(context)) return false;
  // Entry 0 of the records is not used for a line, so one loaded line means at least two entries.
  if (context.network.lineCount > 0 && context.network.sewerLines.size() > 1) return true;
  context.feedback.ShowMessage("No network is loaded: run Get Data first.");
  return false;
}

}  // namespace

int InvertBandColour(double v, double b) {
  // The seven colours and the loop bound belong together. With base 100, an invert of 107 fails
  // 100 and 105 but fits 110, which is band 2 and colour 6; 130 is the last value with colour 2,
  // and 130.1 falls through to 1.
  constexpr int kColours[] = {21, 151, 6, 5, 4, 3, 2};
  for (int band = 0; band < 7; ++band) {
    if (v <= b + 5.0 * band) return kColours[band];
  }
  return 1;
}

int AsbuiltDiameterColour(const DiameterPair& diameters) {
  // Tested before the design value, so a line with neither diameter gets 6 and not 1. Past these
  // two checks both optionals hold a number and can be dereferenced.
  if (!diameters.asbuilt || *diameters.asbuilt == 0) return 6;
  if (!diameters.design) return 1;
  const double a = *diameters.asbuilt;
  const double d = *diameters.design;
  // Design 300 against as-built 250 gives 21, and design 200 gives 151. Zero has already left
  // above, so the test on a only keeps negative values out, which end as 1.
  if (a > 0 && d > a) return 21;
  if (a > 0 && d < a) return 151;
  return 1;
}

Outcome ColourInvertBands(acad::AcadContext& context, std::string_view sewerLayer,
                          std::string_view invertBase) {
  if (!RequireLoadedNetwork(context)) return Outcome::Stopped;
  const double base = support::Val(invertBase);
  return command::Guard(context.feedback, [&] { return InvertBands(context, sewerLayer, base); });
}

Outcome CompareAsbuiltDiameters(acad::AcadContext& context, std::string_view sewerLayer) {
  if (!RequireDrawing(context)) return Outcome::Stopped;
  return command::Guard(context.feedback, [&] { return AsbuiltDiameters(context, sewerLayer); });
}

Outcome CopyDesignToAsbuilt(acad::AcadContext& context, std::string_view sewerLayer) {
  if (!RequireLoadedNetwork(context)) return Outcome::Stopped;
  // No is the default button, so a bare Enter leaves the as-built records alone. The question
  // comes after the network check and before anything is written.
  if (context.ui.message(" Are You Sure ?", ui::MessageButtons::YesNo, ui::DefaultButton::Second) !=
      ui::MessageAnswer::Yes) {
    return Outcome::StoppedBecause("not confirmed");
  }
  return command::Guard(context.feedback, [&] { return DesignToAsbuilt(context, sewerLayer); });
}

}  // namespace duvra::plantools
