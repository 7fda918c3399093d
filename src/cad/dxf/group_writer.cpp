#include "cad/dxf/group_writer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "cad/dxf/error.h"

#include "cad/dxf/group_codes.h"
#include "cad/dxf/text_codec.h"

namespace duvra::dxf {

namespace {

// Room for a code line (at most "-2147483648" and CRLF).
constexpr std::size_t kCodeRoom = 16;

// The code lines of codes 0 to 1071: the code right-aligned in three columns, as CAD programs
// write them, and the line end, in the first `size` of 8 characters.
struct CodeLine {
  char text[8];
  std::uint8_t size;
};
const auto kCodeLines = [] {
  std::array<CodeLine, 1072> lines{};
  for (int code = 0; code < 1072; ++code) {
    char* out = lines[code].text;
    if (code < 100) *out++ = ' ';
    if (code < 10) *out++ = ' ';
    out = std::to_chars(out, out + 4, code).ptr;
    *out++ = '\r';
    *out++ = '\n';
    lines[code].size = static_cast<std::uint8_t>(out - lines[code].text);
  }
  return lines;
}();

// Writes the code right-aligned in three columns and its line end.
char* PutCode(char* out, int code) {
  if (code >= 0 && code < 1072) {
    const CodeLine& line = kCodeLines[code];
    std::memcpy(out, line.text, sizeof line.text);
    return out + line.size;
  }
  if (code >= 0 && code < 10000) {
    char* const end = out + (code < 1000 ? 3 : 4);
    out[0] = ' ';
    out[1] = ' ';
    char* at = end;
    do {
      *--at = static_cast<char>('0' + code % 10);
      code /= 10;
    } while (code != 0);
    out = end;
  } else {
    char digits[12];
    const char* stop = std::to_chars(digits, digits + sizeof digits, code).ptr;
    for (auto width = stop - digits; width < 3; ++width) *out++ = ' ';
    for (const char* at = digits; at != stop; ++at) *out++ = *at;
  }
  *out++ = '\r';
  *out++ = '\n';
  return out;
}

char* PutLineEnd(char* out) {
  *out++ = '\r';
  *out++ = '\n';
  return out;
}

// Text that Windows-1252 encoding leaves as it is: printable ASCII without escapes.
bool IsPlainText(std::string_view text) {
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x80 || c == '^' || c == '\\') return false;
  }
  return true;
}

}  // namespace

void GroupWriter::SetSink(Sink sink, std::size_t piece) {
  sink_ = std::move(sink);
  piece_ = piece;
  flushAt_ = sink_ ? piece : static_cast<std::size_t>(-1);
  out_.reserve(piece + piece / 8);
}

std::string& GroupWriter::Data() {
  out_.resize(used_);
  return out_;
}

void GroupWriter::Append(std::string_view groups) {
  // With a sink, a text of up to a piece goes into the piece whole, as the groups written here
  // one by one do; a longer one is cut after the first line end past the piece's size, so that
  // pieces stay under two pieces' size. Pieces so end where they end: pieces of exactly a
  // megabyte, written at whole-megabyte offsets, made each write wait for the disk (measured on
  // the road's 2.4 GB save).
  while (sink_ && groups.size() > piece_) {
    if (used_ >= piece_) {
      Flush();
      continue;
    }
    const std::size_t lineEnd = groups.find('\n', piece_ - used_ - 1);
    if (lineEnd == std::string_view::npos) break;  // no line ends in the rest: appended whole
    const std::size_t cut = lineEnd + 1;
    char* out = Room(cut);
    std::memcpy(out, groups.data(), cut);
    Commit(out + cut);
    groups.remove_prefix(cut);
  }
  char* out = Room(groups.size());
  if (!groups.empty()) std::memcpy(out, groups.data(), groups.size());
  Commit(out + groups.size());
}

void GroupWriter::Flush() {
  if (!sink_ || used_ == 0) return;
  sink_(out_, used_);
  used_ = 0;
  if (out_.capacity() < piece_ + piece_ / 8) out_.reserve(piece_ + piece_ / 8);
}

char* GroupWriter::MakeRoom(std::size_t bytes) {
  if (sink_ && used_ >= piece_) Flush();
  if (used_ + bytes > out_.size())
    out_.resize(std::max({used_ + bytes, out_.capacity(), std::size_t{4096}}));
  return out_.data() + used_;
}

void GroupWriter::Text(int groupCode, std::string_view utf8) {
  if (IsPlainText(utf8)) {
    Verbatim(groupCode, utf8);
    return;
  }
  encoded_.clear();
  AppendAnsi1252(encoded_, utf8);
  Verbatim(groupCode, encoded_);
}

void GroupWriter::Verbatim(int groupCode, std::string_view value) {
  char* out = PutCode(Room(kCodeRoom + value.size() + 2), groupCode);
  if (!value.empty()) std::memcpy(out, value.data(), value.size());
  Commit(PutLineEnd(out + value.size()));
}

void GroupWriter::Real(int groupCode, double value) {
  // No reader takes "inf" or "nan"; a drawing that holds one is not written at all.
  if (!std::isfinite(value))
    throw Error("cannot be written: group code " + std::to_string(groupCode) + " would hold " +
                FormatReal(value));
  char* out = PutCode(Room(kCodeRoom + kRealRoom), groupCode);
  Commit(PutLineEnd(PutRecentReal(out, value)));
}

char* GroupWriter::PutRecentReal(char* out, double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  for (const RecentReal& recent : recentReals_) {
    if (recent.bits == bits) {
      std::memcpy(out, recent.text, kRealRoom);
      return out + recent.size;
    }
  }
  char* const end = PutReal(out, value);
  RecentReal& recent = recentReals_[nextRecent_];
  nextRecent_ = (nextRecent_ + 1) % recentReals_.size();
  recent.bits = bits;
  recent.size = static_cast<std::uint8_t>(end - out);
  std::memcpy(recent.text, out, kRealRoom);
  return end;
}

void GroupWriter::Integer(int groupCode, std::int64_t value) {
  char* out = PutCode(Room(kCodeRoom + 32), groupCode);
  out = std::to_chars(out, out + 28, value).ptr;
  Commit(PutLineEnd(out));
}

void GroupWriter::Handle(int groupCode, std::uint64_t value) {
  char* out = PutCode(Room(kCodeRoom + 32), groupCode);
  // Upper-case hexadecimal digits without leading zeros ("0" for 0).
  const int digits = value == 0 ? 1 : (static_cast<int>(std::bit_width(value)) + 3) / 4;
  for (int k = digits; k-- > 0; value >>= 4) out[k] = "0123456789ABCDEF"[value & 15];
  Commit(PutLineEnd(out + digits));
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
