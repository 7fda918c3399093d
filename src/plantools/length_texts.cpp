/*
 * Writes the plan length of each sewer line as a text at its middle, marks lines beyond an
 * optional limit, and switches error marks between lines and circles. SetLengthTexts builds a
 * SetLength object, which reads the limit from the value box; its Run clears old texts and marks,
 * collects the lines, labels them and logs the sum gathered in total_. ToggleErrorMarks keeps no
 * state: what it finds on the mark layer decides the direction, so repeated calls alternate.
 */
#include "plantools/length_texts.h"

#include <cstdint>
#include <functional>

#include "acad/drawing_helpers.h"
#include "acad/log_text.h"
#include "acad/records.h"
#include "cad/document.h"
#include "cad/error.h"
#include "command/guard.h"
#include "support/numbers.h"

namespace duvra::plantools {

namespace {

constexpr std::string_view kScratchSet = "temp";

// A drawing step whose failure leaves its text or mark missing and the command going on.
template <class Step>
void Skippable(Step&& step) {
  try {
    // Only cad::Error is swallowed, and what the step did before it threw stays done. Other
    // exceptions pass on to the command guard.
    step();
  } catch (const cad::Error&) {
  }
}

class SetLength {
 public:
  SetLength(acad::AcadContext& context, std::string_view sewerLayer, std::string_view valueBox)
      : context_(context), ui_(context.ui), sewerLayer_(sewerLayer),
        test_(ReadLengthTest(valueBox)) {}

  Outcome Run();

 private:
  // Erases every text of the length layer; false on Esc.
  bool ClearOldTexts();
  void LabelLine(cad::Line& line);

  acad::AcadContext& context_;
  ui::Service& ui_;
  std::string sewerLayer_;
  LengthTest test_;
  double total_ = 0.0;
};

bool SetLength::ClearOldTexts() {
  cad::Document& document = *context_.session.acadDoc;
  std::vector<cad::Entity*> texts;
  // If the selection fails, texts stays empty and the command goes on without erasing anything.
  Skippable([&] {
    cad::SelectionSet& set = acad::AddSelectionSet(document, kScratchSet);
    set.SelectAll(acad::TypeOnLayer("TEXT", kLengthLayer));
    texts = set.Items();
  });
  ProgressMeter progress(context_.feedback, ProgressMeter::Panel::Hidden);
  progress.Reset();
  context_.feedback.SetProgressText("");
  const auto count = static_cast<std::int64_t>(texts.size());
  std::int64_t done = 0;
  std::int64_t erased = 0;
  for (cad::Entity* text : texts) {
    progress.Show(++done, count);
    Skippable([&] {
      // Leaves only the lambda, so the loop goes on and the text is not counted as erased.
      if (text->IsErased()) return;
      text->Erase();
      ++erased;
    });
    if (context_.feedback.CancelKeyPressed()) {
      command::LeaveReady(context_.feedback);
      return false;
    }
  }
  // The layer is cleared as a whole, texts of other commands included: say how many went.
  acad::LogText(
      ui_, "Texts erased on " + std::string(kLengthLayer) + ": " + support::NumberText(erased));
  return true;
}

void SetLength::LabelLine(cad::Line& line) {
  const cad::Point3 start = line.StartPoint();
  const cad::Point3 end = line.EndPoint();
  // Start (0, 0) and end (3, 4) give the middle (1.5, 2) and a length of 5; the middle is put at Z
  // 0.
  const cad::Point3 middle{(start.x + end.x) / 2, (start.y + end.y) / 2, 0.0};
  const double length = cad::PlanDistance(start, end);
  // Added before anything is drawn, so a line whose text fails still counts in the total.
  total_ += length;
  // Declared outside the step so that the layer is set later only if the text was really made. The
  // mark in between does not depend on the text.
  cad::Text* text = nullptr;
  Skippable([&] {
    text = &context_.session.modelSpace->AddText(LengthText(length), middle, kLengthTextHeight);
  });
  if (const std::optional<std::string> message = test_.MarkFor(length)) {
    context_.feedback.MarkErrorAt(start, kLengthMarkNumber, *message);
  }
  if (text != nullptr) Skippable([&] { text->SetLayer(kLengthLayer); });
}

Outcome SetLength::Run() {
  ui_.acquireKeyboard();
  cad::Document& document = *context_.session.acadDoc;
  document.Layers().Add(kLengthLayer);
  context_.feedback.LogText("Set len");
  context_.feedback.SetStatusText("Clear Text");
  Skippable([&] { ZoomToExtents(context_); });
  if (!ClearOldTexts()) return Outcome::Cancelled;

  // Has to come before the labelling loop, which places new marks through LabelLine.
  acad::EraseErrorMarks(context_.session, context_.feedback, false);
  std::vector<cad::Line*> lines;
  Skippable([&] {
    // Both selections go into one set, so lines on the edit layer are labelled and summed together
    // with the sewer lines.
    cad::SelectionSet& set = acad::AddSelectionSet(document, "ss4");
    set.SelectAll(acad::TypeOnLayer("LINE", sewerLayer_));
    set.SelectAll(acad::TypeOnLayer("LINE", acad::names::kEditLayer));
    for (cad::Entity* entity : set) {
      if (!entity->IsErased()) lines.push_back(static_cast<cad::Line*>(entity));
    }
  });
  ProgressMeter progress(context_.feedback, ProgressMeter::Panel::Hidden);
  const auto n = static_cast<std::int64_t>(lines.size());
  std::int64_t count = 0;
  for (cad::Line* line : lines) {
    if (context_.feedback.CancelKeyPressed()) {
      command::LeaveReady(context_.feedback);
      return Outcome::Cancelled;
    }
    progress.Show(++count, n);
    Skippable([&] { LabelLine(*line); });
  }
  progress.ResetBar();
  // The sum uses the unrounded lengths and is rounded once: two lines of 10.4 give 20.8, logged as
  // 21.
  const double whole = support::RoundHalfEven(total_);
  context_.feedback.LogText("total length= " + support::NumberText(static_cast<long long>(whole)) +
                            "\r\nSet len...");
  return Outcome::Done;
}

// --- Err-Display -------------------------------------------------------------------------------

Outcome SwitchMarks(acad::AcadContext& context) {
  cad::Document& document = *context.session.acadDoc;
  cad::Block& model = *context.session.modelSpace;
  ZoomToExtents(context);
  cad::SelectionSet& lines = acad::AddSelectionSet(document, kScratchSet);
  lines.SelectAll(acad::TypeOnLayer("LINE", acad::kMarkLayer));
  // Lines take precedence: if the layer holds both forms, this call converts the lines and leaves
  // the existing circles as they are.
  if (lines.Count() > 0) {
    for (cad::Entity* entity : lines) {
      if (entity->IsErased()) continue;
      auto& line = static_cast<cad::Line&>(*entity);
      // The line's end is the marked place, matching the way the other branch draws its lines, so
      // the position survives switching back and forth.
      cad::Circle& circle = model.AddCircle(line.EndPoint(), kMarkCircleRadius);
      circle.SetLayer(acad::kMarkLayer);
      circle.SetColor(line.Color());
      // Erased last, because its end point and colour are read above, and a failure while making
      // the circle leaves the line in place.
      line.Erase();
    }
    return Outcome::Done;
  }
  cad::SelectionSet& circles = acad::AddSelectionSet(document, kScratchSet);
  circles.SelectAll(acad::TypeOnLayer("CIRCLE", acad::kMarkLayer));
  for (cad::Entity* entity : circles) {
    if (entity->IsErased()) continue;
    auto& circle = static_cast<cad::Circle&>(*entity);
    // The line's start is not stored in the circle, so it is taken again from the session's
    // project point.
    cad::Line& line = model.AddLine(context.session.projectPoint, circle.Center());
    line.SetLayer(acad::kMarkLayer);
    line.SetColor(circle.Color());
    circle.Erase();
  }
  return Outcome::Done;
}

}  // namespace

std::string LengthText(double planLength) {
  return cad::Value(support::RoundToHundredths(planLength)).ToTextVB();
}

std::optional<std::string> LengthTest::MarkFor(double planLength) const {
  switch (kind) {
    case Kind::LongLines:
      // The message shows the limit as it was typed, not the number parsed from it.
      if (planLength >= threshold) return "Msg : Length  > " + thresholdText;
      break;
    case Kind::ShortLines:
      if (planLength <= threshold) return "Msg :Length  < " + thresholdText;
      break;
    case Kind::None: break;
  }
  return std::nullopt;
}

LengthTest ReadLengthTest(std::string_view valueBox) {
  LengthTest test;
  // Must precede front(), which needs at least one character. An empty box gives the default test.
  if (valueBox.empty()) return test;
  if (valueBox.front() == '>') test.kind = LengthTest::Kind::LongLines;
  if (valueBox.front() == '<') test.kind = LengthTest::Kind::ShortLines;
  // For ">50" this keeps "50", and the threshold becomes 50. The first character is dropped
  // whatever it is; without a sign the kind keeps its default.
  test.thresholdText = std::string(valueBox.substr(1));
  test.threshold = support::Val(test.thresholdText);
  return test;
}

Outcome SetLengthTexts(acad::AcadContext& context, std::string_view sewerLayer,
                       std::string_view valueBox) {
  if (!RequireDrawing(context)) return Outcome::Stopped;
  return command::Guard(context.feedback,
                        [&] { return SetLength(context, sewerLayer, valueBox).Run(); });
}

Outcome ToggleErrorMarks(acad::AcadContext& context) {
  if (!RequireDrawing(context)) return Outcome::Stopped;
  return command::Guard(context.feedback, [&] { return SwitchMarks(context); });
}

}  // namespace duvra::plantools
