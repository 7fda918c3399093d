#pragma once
// The independent programs that read our files back in the interoperability tests
// (python3-ezdxf, python3-openpyxl, LibreCAD and its drawing library), and what a test does when
// one is missing: it skips, unless DUVRA_REQUIRE_READERS=1 (set by scripts/test in CI) makes a
// missing reader a failure, so that a green run always means another program read the outputs.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace duvra::testing {

inline bool EzdxfAvailable() {
  return std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") == 0;
}
inline bool OpenpyxlAvailable() {
  return std::system("/usr/bin/python3 -c 'import openpyxl' >/dev/null 2>&1") == 0;
}
inline bool LibreCadAvailable() { return std::filesystem::exists("/usr/bin/librecad"); }
inline constexpr const char* kLibreCadLibrary = "/usr/share/librecad/library";
inline bool LibreCadLibraryAvailable() { return std::filesystem::is_directory(kLibreCadLibrary); }

inline bool ReadersRequired() {
  const char* required = std::getenv("DUVRA_REQUIRE_READERS");
  return required != nullptr && std::string_view(required) == "1";
}

// For a check that runs only with the reader: true when it is there; a failure of the test when
// it is missing and readers are required.
inline bool ReaderAvailable(bool available, std::string_view reader) {
  if (!available && ReadersRequired())
    ADD_FAILURE() << reader << " is not installed, and DUVRA_REQUIRE_READERS=1 requires it";
  return available;
}

}  // namespace duvra::testing

// Ends the test when the reader is missing: skipped, or failed when readers are required.
#define DUVRA_REQUIRE_READER(available, reader)                                             \
  do {                                                                                      \
    if (!(available)) {                                                                     \
      if (::duvra::testing::ReadersRequired())                                              \
        FAIL() << (reader) << " is not installed, and DUVRA_REQUIRE_READERS=1 requires it"; \
      GTEST_SKIP() << (reader) << " is not installed";                                      \
    }                                                                                       \
  } while (false)
