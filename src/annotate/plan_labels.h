#pragma once
// What the annotation commands share: the checks before they touch the drawing, the document of
// the loaded lines, the label angle, the number texts of the plan, block insertion that defines a
// missing block once, and filling attributes by tag.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "acad/acad_context.h"
#include "cad/block.h"
#include "cad/document.h"
#include "cad/entity.h"
#include "cad/making_on_layer.h"
#include "cad/selection.h"
#include "command/feedback.h"

namespace duvra::annotate {

// What an annotation command needs before it erases anything.
enum class Needs {
  LoadedLines,  // a network loaded from the attached drawing, every line's entity still there
  SolvedLines,  // the same, designed to its end by Solve
};

// Checks the attached drawing, the loaded lines (each with its entity and, when `sewerRecords`,
// its "SEWER" record of at least 16 items) and, when asked, the solve. Shows one message that
// says what is missing and answers false; true when the command can run.
bool CheckAnnotationInput(acad::AcadContext& context, Needs needs, bool sewerRecords = false);

// The document that holds the entity of line 1, made the attached and active document.
cad::Document& ActivateLineDocument(acad::AcadContext& context);

// The label angle in degrees of a line from s to e: its direction turned to read from left to
// right, and upward within 5 degrees of vertical.
double LabelDegrees(const cad::Point3& s, const cad::Point3& e);

// A number in its shortest form (at most 15 significant digits, 7 for a 32-bit value), a 0
// before the point, "." as the separator.
std::string ShortText(double value);
std::string ShortText(float value);
// x rounded to hundredths (halves to even) in its shortest form: 2.25, 98, 101.5.
std::string HundredthsText(double x);

// Inserts the block at scale 1. When the drawing does not define it, `define` builds the missing
// definition and the insertion is tried once more.
cad::Insert& InsertBlock(cad::Block& space, const cad::Point3& at, std::string_view name,
                         double rotation, const std::function<void(cad::Document&)>& define = {});

// Erases the members of the set that are not erased yet, the progress bar (its panel hidden)
// counting them, and tests Esc after each: the count of members, or nullopt when Esc ended the
// erasing (the command then stops as after Esc, the earlier entities erased so far staying so).
std::optional<std::int64_t> EraseMembers(command::Feedback& feedback, const cad::SelectionSet& set);

// Entities made on one layer from the start (see cad::MakingOnLayer).
using cad::MakingOnLayer;

// The tag of an attribute trimmed and upper-cased, worked out once per tag: the attributes of a
// document share one stored copy of each tag, and a command fills a few tags many times over.
class TagKeys {
 public:
  // Valid until the next call.
  std::string_view Of(const cad::Attribute& attribute);

 private:
  std::vector<std::pair<const std::string*, std::string>> known_;
  // Where the last look-up ended: an insert's tags come in its definition's order, so the next
  // tag is mostly the one after it.
  std::size_t next_ = 0;
};

// Writes into every attribute of the insertion whose tag (trimmed, upper-cased) `textFor` knows;
// `textFor(tag, text)` answers false for the tags it does not know, whose attributes keep their
// values.
template <class TextFor>
void FillByTag(const cad::Insert& insert, TagKeys& keys, TextFor&& textFor) {
  std::string text;
  for (cad::Attribute* attribute : insert.Attributes()) {
    if (textFor(keys.Of(*attribute), text)) attribute->SetTextString(text);
  }
}

}  // namespace duvra::annotate
