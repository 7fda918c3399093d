// The drawings of a large public DXF library (Debian's librecad-data, written by several programs
// over many years) load, save, pass an independent library's audit and read back.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cad/dxf/dxf_file.h"
#include "sample_drawing.h"
#include "command_test_support/independent_readers.h"
#include "duvra_fixtures.h"

namespace duvra::dxf {
namespace {

namespace fs = std::filesystem;

const fs::path kLibrary = duvra::testing::kLibreCadLibrary;

// Compares without regard to case, so that names ending in .DXF count too. The character goes to
// tolower as unsigned, since a negative value there would be undefined.
bool IsDxf(const fs::path& path) {
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".dxf";
}

// Under the sanitizers (ten times slower) every eighth drawing is enough to find memory faults.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kEvery = 8;
#else
constexpr std::size_t kEvery = 1;
#endif

// Directory iteration has no fixed order, so the paths are sorted before every kEvery-th is taken;
// otherwise each run could pick other drawings. With a step of 8, the indices 0, 8, 16 and so on
// are used.
std::vector<fs::path> LibraryDrawings() {
  std::vector<fs::path> drawings;
  for (const auto& entry : fs::recursive_directory_iterator(kLibrary))
    if (entry.is_regular_file() && IsDxf(entry.path())) drawings.push_back(entry.path());
  std::sort(drawings.begin(), drawings.end());
  std::vector<fs::path> chosen;
  for (std::size_t i = 0; i < drawings.size(); i += kEvery) chosen.push_back(drawings[i]);
  return chosen;
}

// Returns what the command prints. If the pipe cannot be opened the result is empty, which the
// comparison in the test then reports.
std::string Output(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string output;
  std::array<char, 4096> buffer;
  while (pipe && std::fgets(buffer.data(), buffer.size(), pipe.get())) output += buffer.data();
  return output;
}

TEST(LibraryDrawings, NearlyAllLoadAndEveryLoadedOneSavesSoundly) {
  DUVRA_REQUIRE_READER(duvra::testing::LibreCadLibraryAvailable(), "librecad-data");
  const std::vector<fs::path> drawings = LibraryDrawings();
  // Multiplied back by kEvery so that the bound speaks of the whole library, also when only a part
  // is read.
  ASSERT_GT(drawings.size() * kEvery, 1000u);
  const fs::path folder = testing::UniqueTempPath("library");
  fs::remove_all(folder);
  fs::create_directories(folder);
  const fs::path list = folder / "saved.txt";
  std::ofstream pairs(list);
  std::size_t loaded = 0;
  std::string refused;
  for (std::size_t i = 0; i < drawings.size(); ++i) {
    ReadResult result;
    try {
      result = LoadDxf(drawings[i].string());
    } catch (const Error& e) {
      // A refused drawing is no failure by itself; it only counts towards the share checked after
      // the loop, where the messages are shown.
      refused += std::string(e.what()) + "\n";
      continue;
    }
    ++loaded;
    const std::string saved = (folder / (std::to_string(i) + ".dxf")).string();
    try {
      SaveDxf(*result.document, saved);
      LoadDxf(saved);
    } catch (const Error& e) {
      ADD_FAILURE() << drawings[i] << " does not save and read back: " << e.what();
      continue;
    }
    pairs << saved << "\t" << drawings[i].string() << "\n";
  }
  // The audit reads this list from disk in another process, so it must be written out completely
  // before the command starts.
  pairs.close();
  // In whole numbers, at least 99 percent: of 1000 drawings, 990 must load.
  EXPECT_GE(loaded * 100, drawings.size() * 99) << "refused:\n" << refused;

  const std::string audit = Output("/usr/bin/python3 " + std::string(DUVRA_FIXTURES) +
                                   "/dxf/audit_with_ezdxf.py < '" + list.string() + "' 2>&1");
  // Errors are joined to the normal output, so one additional line of either kind makes the
  // comparison fail.
  EXPECT_EQ(audit, "audited " + std::to_string(loaded) + "\n");
  fs::remove_all(folder);
}

}  // namespace
}  // namespace duvra::dxf
