#include "profile/render/targets/profile_dxf.h"

#include "support/fixed_text.h"
#include "support/numbers.h"

namespace duvra::profile::render {
namespace {

// A value stands on a line of its own: a line break or NUL inside it would end the line early
// (or split the record), so each becomes a blank.
std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  }
  return text;
}

}  // namespace

void ProfileDxf::Put(const std::string& line) {
  out_ += line;
  out_ += "\r\n";
}
void ProfileDxf::PutCode(int code) { Put(support::PrintNumber(code)); }
void ProfileDxf::PutNumber(double value) { Put(support::PrintNumber(value)); }
void ProfileDxf::PutSingle(float value) { Put(support::PrintNumber(value)); }

void ProfileDxf::Header() {
  PutCode(0);
  Put("SECTION");
  PutCode(2);
  Put("ENTITIES");
}

void ProfileDxf::Trailer() {
  PutCode(0);
  Put("ENDSEC");
  PutCode(0);
  Put("EOF");
}

void ProfileDxf::Line(const LinePrimitive& p) {
  if (!open_) throw PlotFailure(kFileNotOpenError, "Bad file name or number");
  PutCode(0);
  Put("LINE");
  PutCode(8);
  Put(p.lineType == "DOT" ? std::string("S") : support::NumberText(p.colour));
  if (p.colour != 0) {
    PutCode(62);
    // Colour 4 is written as 30 (its layer keeps the name 4).
    Put(" " + support::NumberText(p.colour == 4 ? 30 : p.colour));
  }
  if (!p.lineType.empty()) {
    PutCode(6);
    Put(OneLine(p.lineType));
  }
  PutCode(10);
  PutSingle(static_cast<float>(10 * p.from.x + originX));
  PutCode(20);
  PutSingle(static_cast<float>(10 * p.from.y + originY));
  PutCode(30);
  PutCode(0);
  PutCode(11);
  PutSingle(static_cast<float>(10 * p.to.x + originX));
  PutCode(21);
  PutSingle(static_cast<float>(10 * p.to.y + originY));
  PutCode(31);
  PutCode(0);
}

void ProfileDxf::Text(const TextPrimitive& p) {
  if (!open_) throw PlotFailure(kFileNotOpenError, "Bad file name or number");
  PutCode(0);
  Put("TEXT");
  PutCode(8);
  Put(support::NumberText(p.colour));
  if (p.colour != 0) {
    PutCode(62);
    PutCode(p.colour);
  }
  PutCode(10);
  PutSingle(static_cast<float>(10 * p.at.x + originX));
  PutCode(20);
  PutSingle(static_cast<float>(10 * p.at.y + originY));
  PutCode(30);
  PutCode(0);
  PutCode(50);
  PutSingle(static_cast<float>(p.rotation));
  PutCode(7);
  Put("STANDARD");
  PutCode(40);
  PutSingle(static_cast<float>(10 * p.height));
  PutCode(1);
  Put(OneLine(support::TrimLeftText(p.text)));
}

}  // namespace duvra::profile::render
