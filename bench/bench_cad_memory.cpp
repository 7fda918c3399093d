// What a paper-space entity costs in memory, its index share included: makes N texts ("MH-" and a
// number), N short texts (levels such as "118.57"), then N inserts of a block with three
// attributes, then N lines in paper space, each kind in one undo step as a command would, takes
// them into the spatial index with one look-up, and prints the growth of the resident set per
// entity made. Run by hand: bench_cad_memory [N] [texts|levels|inserts|lines] (default 1e6, every
// kind): one kind alone is measured without what the others left in the heap.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "cad/block.h"
#include "cad/document.h"
#include "cad/undo_journal.h"

namespace {

using duvra::cad::Box2;
using duvra::cad::Document;
using duvra::cad::Point3;

double ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * 4096.0;
}

// Runs `make` for every i below n in one undo step, looks the whole space up once (which takes
// the boxes due into the index) and reports the growth of the resident set.
template <class Make>
void Measure(Document& document, const char* what, long n, Make&& make) {
  const double before = ResidentBytes();
  document.Journal().BeginStep(what);
  for (long i = 0; i < n; ++i) make(i);
  document.Journal().EndStep();
  const double made = ResidentBytes();
  document.QueryBox(document.PaperSpace(), Box2{-1.0, -1.0, 0.0, 0.0});
  const double indexed = ResidentBytes();
  std::printf("%-10s %9ld  made %6.1f B  index %6.1f B  total %6.1f B per entity\n", what, n,
              (made - before) / n, (indexed - made) / n, (indexed - before) / n);
}

}  // namespace

int main(int argc, char** argv) {
  const long n = argc > 1 ? std::atol(argv[1]) : 1'000'000;
  Document document;
  auto& definition = document.Blocks().Add({0.0, 0.0, 0.0}, "MH");
  definition.AddLine({0.0, 0.0, 0.0}, {1.0, 1.0, 0.0});
  for (const char* tag : {"NAME", "LEVEL", "DEPTH"})
    definition.AddAttribute(0.25, 0, tag, {0.0, 0.0, 0.0}, tag, "");
  auto& paper = document.PaperSpace();
  const auto at = [](long i) {
    return Point3{double(i % 1000) * 7.0, double(i / 1000) * 3.0, 0.0};
  };
  const std::string only = argc > 2 ? argv[2] : "";
  const auto chosen = [&only](const char* kind) { return only.empty() || only == kind; };
  if (chosen("texts")) {
    Measure(document, "texts", n,
            [&](long i) { paper.AddText("MH-" + std::to_string(i), at(i), 2.5); });
  }
  // Most texts of the profile sheets are short: levels, depths, lengths of six characters or so.
  if (chosen("levels")) {
    Measure(document, "levels", n, [&](long i) {
      char level[16];
      std::snprintf(level, sizeof level, "%.2f", 100.0 + double(i % 10'000) / 100.0);
      paper.AddText(level, at(i), 2.5);
    });
  }
  if (chosen("inserts")) {
    Measure(document, "inserts", n, [&](long i) {
      auto& insert = paper.InsertBlock(at(i), "MH", 1.0, 1.0, 1.0, 0.0);
      for (auto* attribute : insert.GetAttributes()) attribute->SetTextString("12.345");
    });
  }
  if (chosen("lines"))
    Measure(document, "lines", n, [&](long i) { paper.AddLine(at(i), at(i + 1)); });
  std::printf("(an insert's figure holds its three attributes)\n");
  return 0;
}
