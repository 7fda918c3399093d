#include "engine/hydraulics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/status_letters.h"
#include "engine/value_memo.h"
#include "support/numbers.h"

namespace duvra::engine {

namespace {

const double kFourPow5over3 = std::pow(4.0, 5.0 / 3.0);

bool WithinN(float n, float low, float high) { return n >= low && n <= high; }

// Characters the leading-number reading skips wherever they stand.
bool SkippedInNumber(char32_t c) { return c == U' ' || c == U'\t' || c == U'\n'; }
bool IsDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

// The leading-number reading of the status from 1-based position `start` where the field holds
// no number ("D"), or a plain whole number ("0", "12 S"): what nearly every status holds, read
// here without building a text. No value for the others (a sign, a point, an exponent, "&H"),
// which the full reading takes. A field of N characters holds at most N digits, exact in a double.
template <int N>
std::optional<double> PlainLeadingNumber(const support::FixedText<N>& text, int start) {
  static_assert(N <= 15);
  uint64_t whole = 0;
  bool digits = false;
  const std::u32string_view chars = text.Chars();
  for (size_t k = static_cast<size_t>(std::max(start, 1) - 1); k < chars.size(); ++k) {
    const char32_t c = chars[k];
    if (SkippedInNumber(c)) continue;
    if (IsDigit(c)) {
      whole = whole * 10 + static_cast<uint64_t>(c - U'0');
      digits = true;
      continue;
    }
    if (digits) {
      const bool numberGoesOn = c == U'.' || c == U'E' || c == U'e' || c == U'D' || c == U'd';
      if (numberGoesOn) return std::nullopt;
      return static_cast<double>(whole);
    }
    const bool numberStarts = c == U'+' || c == U'-' || c == U'.' || c == U'&';
    if (numberStarts) return std::nullopt;
    return 0.0;
  }
  return static_cast<double>(whole);
}

// Leading number of the status from 1-based position `start`. A number is plain ASCII, so the
// characters are copied byte for byte (others as '?', which ends a number) instead of going
// through UTF-8: the hydraulics read the status on every call.
template <int N>
double ReadNumberFrom(const support::FixedText<N>& text, int start) {
  if (const std::optional<double> plain = PlainLeadingNumber(text, start)) return *plain;
  char buffer[N];
  size_t length = 0;
  for (int p = std::max(start, 1); p <= N; ++p) {
    const char32_t c = text.At(p);
    buffer[length++] = c < 0x80 ? static_cast<char>(c) : '?';
  }
  return support::Val(std::string_view(buffer, length));
}

// Manning n of the row for a diameter; 0 when no row holds it (row 0 is only the loaders'
// exchange row and carries no valid n).
float RowManningN(const EngineContext& ctx, float diameter) {
  const int32_t row = FindDiameterRow(ctx.network, diameter);
  return row > 0 ? ctx.network.diameterTable[static_cast<size_t>(row)].manningN : 0.0f;
}

}  // namespace

int32_t FindDiameterRow(const model::NetworkTables& network, float diameter) {
  const int32_t count =
      std::min<int32_t>(network.diameterCount, model::NetworkTables::kMaxDiameterCount);
  for (int32_t i = 1; i <= count; ++i) {
    if (network.diameterTable[static_cast<size_t>(i)].diameter >= diameter) return i;
  }
  return 0;
}

float ComputeArcSine(double x) { return static_cast<float>(std::atan(x / std::sqrt(1.0 - x * x))); }

float ComputeDepthRatio(double x) {
  // A line's redesigns meet the same flow ratios again and again: a ratio met before costs a
  // look-up instead of a square root, an arc tangent, a sine and a cosine.
  thread_local ValueMemo<4096> ratios;
  return static_cast<float>(ratios.Get(x, [](double v) {
    const double arc = ComputeArcSine(std::sqrt(v));
    return static_cast<double>(static_cast<float>(2.0 * arc / kPi + 0.0035 * std::sin(kTwoPi * v) +
                                                  0.0033 * std::cos(kPi * v) - 0.00005));
  }));
}

float ComputeVelocityRatio(double h) {
  const double t = h / 0.713 - 1.0;
  return static_cast<float>(1.08 * std::sqrt(1.0 - t * t) + 0.17 * h -
                            0.0265 * std::sin(25.13272 * h / 3.0) - 0.1372);
}

double VariableNFactor(double y) {
  static constexpr double kCoefficients[] = {0.82997542705,  -0.184986211517, 0.488764745884,
                                             -12.3042623535, 81.04860072,     -225.346147974,
                                             316.595718096,  -221.478942978,  61.3512950339};
  double sum = 0.0;
  double power = 1.0;
  for (double c : kCoefficients) {
    sum += c * power;
    power *= y;
  }
  return sum;
}

double StatusNumberAfter(const model::SewerLine& line, char32_t letter, bool fromStartWhenMissing) {
  // Where the letter is missing, the number is the one at the start. Most lines carry no flags,
  // and a blank status reads 0 either way.
  if (line.status.IsBlank()) return 0.0;
  const int at = line.status.FindFlag(letter);
  if (at == 0 && !fromStartWhenMissing) return 0.0;
  return ReadNumberFrom(line.status, at + 1);
}

namespace {

// SetWorkingManningN with the row of the line's diameter already found.
float SetWorkingManningNAt(EngineContext& ctx, const model::SewerLine& record, int32_t row) {
  float n = 0.0f;
  bool fromFlag = false;
  if (record.status.HasFlag(U'N')) {
    n = static_cast<float>(StatusNumberAfter(record, U'N'));
    fromFlag = WithinN(n, 0.01f, 0.04f);
  }
  if (!fromFlag) n = row > 0 ? ctx.network.diameterTable[static_cast<size_t>(row)].manningN : 0.0f;
  ctx.state.manningN = n;
  return n;
}

}  // namespace

float SetWorkingManningN(EngineContext& ctx, int32_t line) {
  const model::SewerLine& record = ctx.Line(line);
  return SetWorkingManningNAt(ctx, record, FindDiameterRow(ctx.network, record.diameter));
}

double ManningFullFactor(double diameterMm, double manningN) {
  // The diameter table's rows, over and over: a diameter met before costs a look-up instead of a
  // power.
  thread_local ValueMemo<16> powers;
  const double power =
      powers.Get(diameterMm, [](double d) { return std::pow(d / 1000.0, 8.0 / 3.0); });
  return power * kPi / (kFourPow5over3 * manningN);
}

std::optional<double> ComputeFlowRatio(EngineContext& ctx, double q, int32_t line) {
  int32_t unused = -1;
  return ComputeFlowRatio(ctx, q, line, unused);
}

std::optional<double> ComputeFlowRatio(EngineContext& ctx, double q, int32_t line,
                                       int32_t& diameterRow) {
  diameterRow = -1;
  if (q == 0.0) return 0.0;
  const model::SewerLine& record = ctx.Line(line);
  if (record.slope <= 0.0f) return 0.001;
  const int32_t row = FindDiameterRow(ctx.network, record.diameter);
  diameterRow = row;
  const float n = SetWorkingManningNAt(ctx, record, row);
  if (row == 0) return std::nullopt;
  const double capacity =
      support::Int(100.0 * 1000.0 * std::sqrt(static_cast<double>(record.slope)) *
                   ManningFullFactor(record.diameter, n)) /
      100.0;
  if (!(capacity > 0.0)) return std::nullopt;
  return q / capacity;
}

namespace {

// n of a line that is neither existing nor a pressure line whose status number (after its "N", or
// at its start) is `statusN`: that number when within 0.01..0.04, else the n of its diameter's
// row. `diameterRow` is FindDiameterRow of `diameter`, or -1 for not found yet.
float GravityLineNOf(const EngineContext& ctx, float statusN, float diameter, int32_t diameterRow) {
  if (WithinN(statusN, 0.01f, 0.04f)) return statusN;
  if (diameterRow < 0) return RowManningN(ctx, diameter);
  return diameterRow > 0 ? ctx.network.diameterTable[static_cast<size_t>(diameterRow)].manningN
                         : 0.0f;
}

float GravityLineN(const EngineContext& ctx, const model::SewerLine& record, float diameter,
                   int32_t diameterRow) {
  return GravityLineNOf(ctx, static_cast<float>(StatusNumberAfter(record, U'N', true)), diameter,
                        diameterRow);
}

// StatusNumberAfter(record, U'N', true) of a status whose letters are known: without an "N", the
// number at the start (0 for a blank status, as the reading gives).
double StatusNumberAfterN(const model::SewerLine& record, const StatusLetters& letters) {
  return ReadNumberFrom(record.status, letters.Has(U'N') ? record.status.FindFlag(U'N') + 1 : 1);
}

}  // namespace

PartFullPipe::PartFullPipe(double slope, float diameter, float n) {
  n_ = n == 0.0f ? 0.013f : n;
  capacity_ = 1000.0 * std::sqrt(slope) * ManningFullFactor(diameter, n_);
  const double d = diameter / 1000.0;
  fullVelocity_ = capacity_ / (kPi * d * d / 4.0) / 1000.0;
}

void PartFullPipe::At(const model::ProjectCriteria& criteria, double q, float& velocity,
                      float& fillRatio) const {
  if (q > capacity_ || q == 0.0) return;
  const double ratio = q / capacity_;
  if (!(ratio < 1.0)) return;  // exactly full: the part-full relations have no value there
  const float hd = ComputeDepthRatio(ratio);
  fillRatio = hd;
  double velocityRatio = ComputeVelocityRatio(hd);
  if (VariableNOn(criteria)) velocityRatio *= VariableNFactor(hd);
  velocity = static_cast<float>(fullVelocity_ * velocityRatio);
}

void ComputeLineHydraulics(EngineContext& ctx, double q, float& velocity, int32_t line, float slope,
                           float diameter, float& fillRatio) {
  model::SewerLine& record = ctx.Line(line);
  const bool existing = record.status.HasFlag(U'E');
  const bool pressure = record.status.HasFlag(U'F');
  double workingSlope = slope;
  float n = 0.0f;
  if (!existing && !pressure) {
    n = GravityLineN(ctx, record, diameter, -1);
  } else if (pressure && !existing) {
    n = static_cast<float>(StatusNumberAfter(record, U'N', true));
    if (!WithinN(n, 0.01f, 0.03f)) n = 0.013f;
    ctx.state.manningN = n;
    const double designFlow = ctx.Result(line).qDesign;
    const double d = record.diameter;
    if (d <= 0.0) return;  // no pipe to run full
    const double friction = std::pow(designFlow / (1000.0 * ManningFullFactor(d, n)), 2.0);
    record.slope =
        static_cast<float>(support::RoundHalfEven(10000.0 * friction) / 10000.0 + 0.0001);
    const double radius = d / 2000.0;
    ctx.Result(line).vDesign = static_cast<float>(designFlow / 1000.0 / (kPi * radius * radius));
    return;
  } else {
    n = static_cast<float>(StatusNumberAfter(record, U'N', true));
    diameter = record.diameter;
    workingSlope = record.sewerItem12;
    if (!WithinN(n, 0.01f, 0.03f)) n = 0.013f;
  }
  if (!(workingSlope > 0.0)) return;
  const PartFullPipe pipe(workingSlope, diameter, n);
  ctx.state.manningN = pipe.ManningN();
  pipe.At(ctx.criteria, q, velocity, fillRatio);
}

LineVelocities::LineVelocities(EngineContext& ctx, int32_t line, float slope, float diameter,
                               int32_t diameterRow)
    : ctx_(ctx), line_(line), slope_(slope), diameter_(diameter) {
  const model::SewerLine& record = ctx.Line(line);
  const StatusLetters letters(record.status);
  if (letters.Has(U'E') || letters.Has(U'F')) return;
  const double workingSlope = slope;
  if (!(workingSlope > 0.0)) return;
  const float statusN = static_cast<float>(StatusNumberAfterN(record, letters));
  pipe_.emplace(workingSlope, diameter, GravityLineNOf(ctx, statusN, diameter, diameterRow));
}

void LineVelocities::At(double q, float& velocity, float& fillRatio) {
  if (!pipe_) {
    ComputeLineHydraulics(ctx_, q, velocity, line_, slope_, diameter_, fillRatio);
    return;
  }
  ctx_.state.manningN = pipe_->ManningN();
  pipe_->At(ctx_.criteria, q, velocity, fillRatio);
}

std::optional<double> SolveWettedAngle(double radius, double slope, double manningN, double qs) {
  if (!(slope > 0.0)) return std::nullopt;
  const double rootS = std::sqrt(slope);
  double theta = kPi;
  double next = theta;
  for (int step = 1; step <= 40; ++step) {
    const double s = std::sin(theta);
    const double c = std::cos(theta);
    const double area = radius * radius * (theta - s) / 2.0;
    const double dArea = radius * radius * (1.0 - c) / 2.0;
    const double hydRadius = radius * (theta - s) / (2.0 * theta);
    const double dHydRadius = radius * (s - theta * c) / (2.0 * theta * theta);
    if (!(hydRadius > 0.0)) return std::nullopt;
    const double f = rootS * area * std::pow(hydRadius, 2.0 / 3.0) - manningN * qs;
    const double fPrime =
        rootS * (dArea * std::pow(hydRadius, 2.0 / 3.0) +
                 (2.0 / 3.0) * area * std::pow(hydRadius, -1.0 / 3.0) * dHydRadius);
    if (fPrime == 0.0 || !std::isfinite(fPrime)) return std::nullopt;
    next = theta - f / fPrime;
    if (!(next > 0.0) || next > 2.0 * kPi) return std::nullopt;
    if (std::fabs(next - theta) < 0.001) return next;
    theta = next;
  }
  return next;
}

double FillRatioOfAngle(double theta) { return (1.0 - std::cos(theta / 2.0)) / 2.0; }

}  // namespace duvra::engine
