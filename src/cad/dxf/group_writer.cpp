#include "cad/dxf/group_writer.h"

#include <charconv>
#include <cmath>
#include <utility>

#include "cad/dxf/error.h"

#include "cad/dxf/group_codes.h"
#include "cad/dxf/text_codec.h"

namespace duvra::dxf {

void GroupWriter::SetSink(Sink sink, std::size_t piece) {
  sink_ = std::move(sink);
  piece_ = piece;
  out_.reserve(piece + piece / 8);
}

void GroupWriter::Flush() {
  if (!sink_ || out_.empty()) return;
  sink_(out_);
  out_.clear();
}

void GroupWriter::WriteCode(int code) {
  if (sink_ && out_.size() >= piece_) Flush();
  // Codes are right-aligned in three columns, as CAD programs write them.
  char buffer[16];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, code);
  for (auto width = result.ptr - buffer; width < 3; ++width) out_ += ' ';
  out_.append(buffer, result.ptr);
  EndLine();
}

void GroupWriter::Text(int groupCode, std::string_view utf8) {
  WriteCode(groupCode);
  AppendAnsi1252(out_, utf8);
  EndLine();
}

void GroupWriter::Verbatim(int groupCode, std::string_view value) {
  WriteCode(groupCode);
  out_ += value;
  EndLine();
}

void GroupWriter::Real(int groupCode, double value) {
  // No reader takes "inf" or "nan"; a drawing that holds one is not written at all.
  if (!std::isfinite(value))
    throw Error("cannot be written: group code " + std::to_string(groupCode) + " would hold " +
                FormatReal(value));
  WriteCode(groupCode);
  out_ += FormatReal(value);
  EndLine();
}

void GroupWriter::Integer(int groupCode, std::int64_t value) {
  WriteCode(groupCode);
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out_.append(buffer, result.ptr);
  EndLine();
}

void GroupWriter::Handle(int groupCode, std::uint64_t value) {
  WriteCode(groupCode);
  out_ += FormatHandle(value);
  EndLine();
}

void GroupWriter::Point(int xCode, double x, double y, double z) {
  Real(xCode, x);
  Real(xCode + 10, y);
  Real(xCode + 20, z);
}

void GroupWriter::Point2(int xCode, double x, double y) {
  Real(xCode, x);
  Real(xCode + 10, y);
}

}  // namespace duvra::dxf
