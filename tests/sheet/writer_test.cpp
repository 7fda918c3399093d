// Writing workbooks: new files and updates of existing ones read back by our reader and by an
// independent library (python3-openpyxl), and saves that fail leave the old file whole.

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <utility>
#include <vector>

#include "sheet/error.h"
#include "sheet/package.h"
#include "sheet/xlsx_reader.h"
#include "sheet/xlsx_writer.h"
#include "command_test_support/independent_readers.h"
#include "test_support.h"

namespace duvra::sheet {
namespace {

using testing::FileBytes;
using testing::kFixtures;
using testing::TempPath;

// Texts that a cell must carry unchanged.
const std::vector<std::string> kTexts = {
    "MH1                 ",  // trailing blanks
    "   lead",
    "       ",  // blanks only
    "tab\there\nline",
    "cr\rhere",
    "\x01"
    "control",
    "_x0041_ stays literal",
    "&<>\"' markup",
    "\xC3\x9C"
    "nicode \xE2\x82\xAC",
};

// Three sheets with the middle one active, so neither a first-sheet nor a last-sheet default
// passes for the right answer. On "sewer" the nine texts fill A3 to A11 and the last cell is V20;
// rows 1 and 2 stay empty, and other tests put their own bad values in B2.
Workbook SampleWorkbook() {
  Workbook book;
  Worksheet& first = book.AddSheet("first");
  first.SetText(1, 1, "first sheet");
  Worksheet& sewer = book.AddSheet("sewer");
  for (std::size_t i = 0; i < kTexts.size(); ++i)
    sewer.SetText(static_cast<int>(i) + 3, 1, kTexts[i]);
  // The float is widened first, so the cell holds the double nearest to nothing shorter than that
  // float's exact value, not the double 101.35.
  sewer.SetNumber(3, 2, static_cast<double>(101.35f));
  sewer.SetNumber(3, 3, -0.004);
  sewer.SetNumber(3, 4, 1e20);
  sewer.SetNumber(3, 5, 42);
  sewer.SetBoolean(4, 2, true);
  sewer.SetBoolean(4, 3, false);
  sewer.SetNumber(20, 22, 7);
  Worksheet& below = book.AddSheet("below row 1");
  // The only cell is C5, so the used range starts away from A1 and a reader that counts rows or
  // columns from the first one it meets would misplace it.
  below.SetNumber(5, 3, 1);
  book.SetActiveSheet("sewer");
  return book;
}

// Walks the written cells and looks each one up in the sheet read back, so a failure names the
// sheet and the cell. The ASSERT on the row count leaves only this helper; the calling test goes
// on with its next sheet.
void ExpectSameCells(const Worksheet& read, const Worksheet& written) {
  ASSERT_EQ(read.Rows().size(), written.Rows().size()) << written.Name();
  for (const Worksheet::Row& row : written.Rows()) {
    for (const Worksheet::Cell& cell : row.cells) {
      EXPECT_EQ(read.Value(row.number, cell.column), cell.value)
          << written.Name() << " " << CellReference(row.number, cell.column);
    }
  }
  // The walk above sees only written cells; a cell read beyond their area shows up in the range.
  EXPECT_EQ(read.UsedRange(), written.UsedRange());
}

TEST(Writer, NewWorkbookReadsBackTheSame) {
  const Workbook written = SampleWorkbook();
  const std::string path = TempPath("new.xlsx");
  SaveWorkbook(written, path);
  const Workbook read = LoadWorkbook(path);
  ASSERT_EQ(read.SheetCount(), 3u);
  EXPECT_EQ(read.Sheet(2).Name(), "below row 1");
  EXPECT_EQ(read.ActiveSheet().Name(), "sewer");
  for (std::size_t i = 0; i < 3; ++i) ExpectSameCells(read.Sheet(i), written.Sheet(i));
  // The save goes through a file of this name beside the target; it must be gone once the save is
  // done.
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp~"));
}

// Writes 125000 floats, seven chosen and the rest random bit patterns, once as a new workbook and
// once as an update, and reads both back. The fixed seed repeats the same values on each run with
// the same standard library.
TEST(Writer, NumbersFrom32BitValuesReadBackAsTheSameValues) {
  std::mt19937 random(2026);
  std::uniform_int_distribution<std::uint32_t> bits;
  std::vector<float> values = {0.1f,    101.35f,         -0.004f,    1e-7f,
                               3.4e38f, 1.17549435e-38f, 16777217.0f};
  // Enough of them that the packed sheet and the package take megabytes: both are held and
  // written in many pieces.
  while (values.size() < 120000) {
    // Random bits, not random numbers, spread the values over all exponents, tiny denormal ones
    // included. Patterns that give an infinity or a NaN are dropped, since a NaN would not even
    // compare equal to itself.
    const std::uint32_t pattern = bits(random);
    float value;
    std::memcpy(&value, &pattern, sizeof value);
    if (std::isfinite(value)) values.push_back(value);
  }
  // Some of them again: a number written before is written the same.
  const std::vector<float> again(values.begin(), values.begin() + 5000);
  // The copy in `again` is needed: inserting a range of a vector into that same vector is not
  // allowed, as growing it invalidates the iterators.
  values.insert(values.end(), again.begin(), again.end());
  Workbook book;
  Worksheet& sheet = book.AddSheet("numbers");
  for (std::size_t i = 0; i < values.size(); ++i)
    sheet.SetNumber(static_cast<int>(i) + 1, 1, values[i]);
  // Doubles too: an update writes them exactly.
  Worksheet& doubles = book.AddSheet("doubles");
  // 0.1 + 0.2 is not the double 0.3, and neither it nor 1.0 / 3.0 is a widened float, so
  // shortening them to float precision would change them.
  doubles.SetNumber(1, 1, 0.1 + 0.2);
  doubles.SetNumber(2, 1, 1.0 / 3.0);

  const std::string newPath = TempPath("numbers.xlsx");
  SaveWorkbook(book, newPath);
  const std::string updatedPath = TempPath("numbers-updated.xlsx");
  std::filesystem::copy_file(kFixtures + "/openpyxl_values.xlsx", updatedPath,
                             std::filesystem::copy_options::overwrite_existing);
  UpdateWorkbook(updatedPath, book, {"numbers", "doubles"});
  for (const std::string& path : {newPath, updatedPath}) {
    // More than 2 << 20 = 2097152 bytes, which proves that the file really is large enough for the
    // case described above.
    EXPECT_GT(std::filesystem::file_size(path), std::uintmax_t{2} << 20) << path;
    const Workbook read = LoadWorkbook(path);
    const Worksheet& numbers = read.SheetNamed("numbers");
    for (std::size_t i = 0; i < values.size(); ++i) {
      const CellValue value = numbers.Value(static_cast<int>(i) + 1, 1);
      ASSERT_EQ(value.Kind(), CellKind::Number);
      // Compared after narrowing to float: the double read back may differ from the widened one as
      // long as it rounds to the same float. The doubles further down are compared without
      // narrowing.
      EXPECT_EQ(static_cast<float>(value.AsNumber()), values[i]) << path << " row " << i + 1;
    }
  }
  const Workbook updated = LoadWorkbook(updatedPath);
  EXPECT_EQ(updated.SheetNamed("doubles").Value(1, 1).AsNumber(), 0.1 + 0.2);
  EXPECT_EQ(updated.SheetNamed("doubles").Value(2, 1).AsNumber(), 1.0 / 3.0);
}

// The unpacked parts of a workbook file.
std::map<std::string, std::string> Parts(const std::string& path) {
  // Contents are compared unpacked, so a part that is merely compressed differently still counts
  // as unchanged.
  Package package(FileBytes(path), path);
  std::map<std::string, std::string> parts;
  for (const std::string& name : package.PartNames()) parts[name] = package.Read(name);
  return parts;
}

// The update names three sheets: "CELLS" meets a sheet of the file, "sewer" and "below row 1" are
// new to it. "first" is in the model but is not named, so it must not reach the file, and the
// model's active sheet must not replace the file's.
TEST(Writer, UpdateReplacesAndAddsNamedSheetsAndKeepsEveryOtherPart) {
  const std::string path = TempPath("update.xlsx");
  std::filesystem::copy_file(kFixtures + "/handmade_cells.xlsx", path,
                             std::filesystem::copy_options::overwrite_existing);
  // Taken before the update, because the update rewrites this very file.
  const auto before = Parts(path);

  Workbook book = SampleWorkbook();
  Worksheet& cells = book.AddSheet("CELLS");  // replaces "cells": names match whatever their case
  cells.SetText(2, 2, "new");
  UpdateWorkbook(path, book, {"CELLS", "sewer", "below row 1"});

  const Workbook read = LoadWorkbook(path);
  ASSERT_EQ(read.SheetCount(), 4u);
  EXPECT_EQ(read.Sheet(0).Name(), "other");
  EXPECT_EQ(read.Sheet(1).Name(), "cells");  // the file's name and place stay
  EXPECT_EQ(read.Sheet(2).Name(), "sewer");
  EXPECT_EQ(read.Sheet(3).Name(), "below row 1");
  EXPECT_EQ(read.ActiveIndex(), 0u);  // the file's active tab stays
  ExpectSameCells(read.Sheet(1), cells);
  ExpectSameCells(read.Sheet(2), book.SheetNamed("sewer"));
  ExpectSameCells(read.Sheet(3), book.SheetNamed("below row 1"));

  // The other sheet keeps its formula and formatting: its part is unchanged, as are all parts
  // but the workbook's structure and the replaced sheet.
  const auto after = Parts(path);
  for (const auto& [name, content] : before) {
    // These four may change: the list of sheets, its relationships, the content types, and
    // sheet2.xml, which holds the replaced "cells".
    if (name == "xl/workbook.xml" || name == "xl/_rels/workbook.xml.rels" ||
        name == "[Content_Types].xml" || name == "xl/worksheets/sheet2.xml") {
      continue;
    }
    ASSERT_TRUE(after.count(name)) << name;
    EXPECT_EQ(after.at(name), content) << name;
  }
  EXPECT_NE(after.at("xl/worksheets/sheet1.xml").find("<f>1+1</f>"), std::string::npos);
  // One part for each of the two added sheets and nothing else: the replaced sheet must not leave
  // a second part behind.
  EXPECT_EQ(after.size(), before.size() + 2);

  // A second update of the same sheets gives the same sheets, with no duplicates.
  UpdateWorkbook(path, book, {"sewer", "below row 1"});
  EXPECT_EQ(LoadWorkbook(path).SheetCount(), 4u);
  EXPECT_EQ(Parts(path).size(), after.size());
}

TEST(Writer, UpdateOfAMissingFileWritesANewWorkbookOfTheNamedSheets) {
  const std::string path = TempPath("fresh.xlsx");
  // The folder is shared by the tests of the process, so a file left there would turn this into an
  // update of an existing one.
  std::filesystem::remove(path);
  // The names are given in the reverse of the model's order, which shows that the list decides the
  // order. Here there is no file whose active tab could stay, so the model's active sheet is
  // taken.
  UpdateWorkbook(path, SampleWorkbook(), {"below row 1", "sewer"});
  const Workbook read = LoadWorkbook(path);
  ASSERT_EQ(read.SheetCount(), 2u);
  EXPECT_EQ(read.Sheet(0).Name(), "below row 1");  // in the order asked for
  EXPECT_EQ(read.ActiveSheet().Name(), "sewer");
}

// Each row of the table makes one save fail for its own reason, then checks the error's kind and
// text, the bytes of the old file and that no temporary file is left. All rows share `path`, so
// damage done by one would also show in those after it.
TEST(Writer, FailedSavesNameTheFileAndLeaveTheOldOneWhole) {
  const std::string path = TempPath("kept.xlsx");
  std::filesystem::copy_file(kFixtures + "/openpyxl_values.xlsx", path,
                             std::filesystem::copy_options::overwrite_existing);
  const std::string original = FileBytes(path);

  Workbook bad = SampleWorkbook();
  // B2 is empty in the sample, so the bad value is the only thing that differs from a workbook
  // that saves well.
  bad.SheetNamed("sewer").SetNumber(2, 2, std::nan(""));
  Workbook longText = SampleWorkbook();
  // 32768 characters is one more than the 32767 a cell may hold, the smallest length that must be
  // refused.
  longText.SheetNamed("sewer").SetText(2, 2, std::string(32768, 'x'));
  const std::string missingFolder = TempPath("no such folder") + "/x.xlsx";

  struct Failure {
    const char* what;
    std::function<void()> save;
    ErrorKind kind;
    std::string message;
  };
  // The lambdas hold references to the locals above, so the table must not outlive this test. The
  // row for "project" expects no path in its message: the sheet is missing in the model, not in
  // the file.
  const Failure failures[] = {
      {"new file, NaN", [&] { SaveWorkbook(bad, path); }, ErrorKind::InvalidArgument,
       path + ": sheet \"sewer\", cell B2: not a number cannot be written"},
      {"update, NaN", [&] { UpdateWorkbook(path, bad, {"sewer"}); }, ErrorKind::InvalidArgument,
       path + ": sheet \"sewer\", cell B2: not a number cannot be written"},
      {"update, long text", [&] { UpdateWorkbook(path, longText, {"sewer"}); },
       ErrorKind::InvalidArgument,
       path + ": sheet \"sewer\", cell B2: a text longer than 32767 characters cannot be written"},
      {"update, sheet the model lacks", [&] { UpdateWorkbook(path, bad, {"project"}); },
       ErrorKind::MissingSheet, "the workbook has no sheet \"project\""},
      {"folder missing", [&] { SaveWorkbook(SampleWorkbook(), missingFolder); },
       ErrorKind::FileAccess, missingFolder + ": cannot be written (No such file or directory)"},
  };
  for (const Failure& failure : failures) {
    try {
      failure.save();
      ADD_FAILURE() << failure.what << ": saved";
    } catch (const Error& error) {
      EXPECT_EQ(error.Kind(), failure.kind) << failure.what << ": " << error.what();
      if (!failure.message.empty()) {
        EXPECT_EQ(error.what(), failure.message) << failure.what;
      }
    }
    // Checked after each failure, so the message names the save that touched the file.
    EXPECT_EQ(FileBytes(path), original) << failure.what;
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp~")) << failure.what;
  }

  // A file that is no workbook is not overwritten by an update.
  const std::string text = TempPath("notes.xlsx");
  testing::WriteFile(text, "just some notes");
  // The name ends in .xlsx but the content is plain text: the content decides, and the update must
  // throw and not treat the file as missing.
  EXPECT_THROW(UpdateWorkbook(text, SampleWorkbook(), {"sewer"}), Error);
  EXPECT_EQ(FileBytes(text), "just some notes");
}

// A save told how far it is rises to its end; one the caller stops, among the rows of a sheet or
// while it packs, ends in Stopped with the old file whole and no new one made.
TEST(Writer, StoppedSavesLeaveTheFileAsItWas) {
  // 3000 more rows, 10 to 3009, give the save enough work to report several times. They also
  // overwrite the sample texts in A10 and A11, which does not matter here as no cells are
  // compared.
  Workbook book = SampleWorkbook();
  Worksheet& sewer = book.SheetNamed("sewer");
  for (int row = 10; row < 3010; ++row) {
    sewer.SetNumber(row, 1, row * 0.25);
    sewer.SetText(row, 2, "MH" + std::to_string(row));
  }
  const std::string path = TempPath("stopped.xlsx");
  std::filesystem::copy_file(kFixtures + "/openpyxl_values.xlsx", path,
                             std::filesystem::copy_options::overwrite_existing);
  const std::string original = FileBytes(path);
  const std::string fresh = TempPath("stopped fresh.xlsx");
  std::filesystem::remove(fresh);

  std::vector<double> told;
  // Returning false lets the save go on; returning true stops it. This first run never stops and
  // only collects what it is told.
  UpdateWorkbook(fresh, book, {"sewer"}, {}, {}, [&](double done) {
    told.push_back(done);
    return false;
  });
  ASSERT_GE(told.size(), 3u);
  // Equal neighbours pass: the progress may stand still but must not fall back.
  EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
  EXPECT_GT(told.back(), 0.9);
  // The run above made this file; it has to go, or the checks below that no new file appears would
  // fail.
  std::filesystem::remove(fresh);

  // Stopped at the first question (among the rows), or at the first past the rows (packing).
  for (const double stopFrom : {0.0, 0.5}) {
    const SaveProgress stop = [stopFrom](double done) { return done >= stopFrom; };
    // One target exists and the other does not, so both ways are covered: the old file must keep
    // its bytes and the fresh one must not come into being.
    for (const std::string& target : {path, fresh}) {
      SCOPED_TRACE(target + " stopped from " + std::to_string(stopFrom));
      try {
        // The same question is used for both targets, as it keeps no state: it depends only on the
        // share done.
        UpdateWorkbook(target, book, {"sewer"}, {}, {}, stop);
        ADD_FAILURE() << "saved";
      } catch (const Error& error) {
        EXPECT_EQ(error.Kind(), ErrorKind::Stopped) << error.what();
      }
      EXPECT_EQ(FileBytes(path), original);
      EXPECT_FALSE(std::filesystem::exists(fresh));
      EXPECT_FALSE(std::filesystem::exists(target + ".tmp~"));
    }
  }
}

// Both saves follow the rule of every writer: a symbolic link stays a link (its target gets the
// workbook) and the file keeps its permissions; a folder or a FIFO is refused with what it is; a
// read-only file is replaced only when the user says so; no temporary file is left behind.
TEST(Writer, SavesKeepLinksAndPermissionsAndRefuseWhatIsNoFile) {
  namespace fs = std::filesystem;
  // Emptied and built anew, so leftovers cannot upset the scan for temporary files at the end.
  const fs::path folder = TempPath("one rule");
  fs::remove_all(folder);
  fs::create_directories(folder / "folder.xlsx");
  const fs::path fifo = folder / "fifo.xlsx";
  // Nobody reads from this FIFO, so a plain open for writing would wait forever; the save has to
  // find out what it is first.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path target = folder / "target.xlsx";
  const fs::path link = folder / "link.xlsx";
  // The link's target is relative and is resolved from the link's own folder, so a save that
  // resolved it from the working directory would miss the file.
  fs::create_symlink("target.xlsx", link);
  using Save = std::function<void(const std::string&, const support::ReadOnlyQuestion&)>;
  // Both kinds of save are brought to one signature, so the same checks run on each and a failure
  // is traced to "new" or "update".
  const std::pair<const char*, Save> saves[] = {
      {"new",
       [](const std::string& path, const support::ReadOnlyQuestion& ask) {
         SaveWorkbook(SampleWorkbook(), path, ask);
       }},
      {"update",
       [](const std::string& path, const support::ReadOnlyQuestion& ask) {
         UpdateWorkbook(path, SampleWorkbook(), {"sewer"}, {}, ask);
       }},
  };
  for (const auto& [what, save] : saves) {
    SCOPED_TRACE(what);
    fs::remove(target);
    SaveWorkbook(SampleWorkbook(), target.string());
    // Unlike the 0644 that the common umask of 022 gives, so a save that put a new file in place
    // with default permissions would be noticed.
    fs::permissions(target, fs::perms(0640));
    // Saving through the link must change what it points to. Renaming a finished file over the
    // link itself would turn it into a regular file, which the next check would catch.
    save(link.string(), {});
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::status(target).permissions(), fs::perms(0640));
    EXPECT_EQ(LoadWorkbook(link.string()).SheetNamed("sewer").Value(1, 1),
              SampleWorkbook().SheetNamed("sewer").Value(1, 1));

    for (const auto& [path, kind] :
         {std::pair{folder / "folder.xlsx", "a folder"}, std::pair{fifo, "a pipe (FIFO)"}}) {
      try {
        save(path.string(), {});
        ADD_FAILURE() << path << ": saved";
      } catch (const Error& error) {
        EXPECT_EQ(error.what(), path.string() + ": cannot be written: it is " + kind);
      }
    }

    // No write permission for anybody, the owner included, which is what makes the save ask.
    fs::permissions(target, fs::perms(0440));
    const std::string before = FileBytes(target.string());
    std::vector<std::string> asked;
    // Makes a question that notes the path it is asked about and gives a fixed answer. `asked` is
    // held by reference, so the notes of all questions of this turn end up in one list.
    const auto answer = [&asked](bool yes) {
      return [&asked, yes](const std::string& path) {
        asked.push_back(path);
        return yes;
      };
    };
    // An empty question, with nobody to ask, must count as a no, just as a refusal does: same
    // message, same untouched bytes.
    const std::vector<support::ReadOnlyQuestion> refusals = {{}, answer(false)};
    for (const support::ReadOnlyQuestion& refusal : refusals) {
      try {
        save(target.string(), refusal);
        ADD_FAILURE() << "a read-only file replaced";
      } catch (const Error& error) {
        EXPECT_EQ(error.what(), target.string() + ": the file is read-only");
      }
      EXPECT_EQ(FileBytes(target.string()), before);
    }
    save(target.string(), answer(true));
    // Two entries: one from the refusal and one from the consent. The empty question could note
    // nothing, so each save with a real question asked exactly once.
    EXPECT_EQ(asked, (std::vector<std::string>{target.string(), target.string()}));
    // Consent allows the content to be replaced, not the mode to be loosened: the new file is
    // read-only again.
    EXPECT_EQ(fs::status(target).permissions(), fs::perms(0440));
    fs::permissions(target, fs::perms(0640));
  }
  // Scanned after both kinds of save, so successes, refusals and the odd targets are all covered
  // at once.
  for (const auto& entry : fs::directory_iterator(folder))
    EXPECT_FALSE(entry.path().filename().string().ends_with(".tmp~")) << entry.path();
}

// --- Our files as python3-openpyxl reads them
// -----------------------------------------------------

std::string OpenpyxlDump(const std::string& path) {
  // Error output is merged into the dump, so a Python failure shows up as the line that does not
  // match. The paths stand in single quotes: blanks are fine, a single quote in a path would break
  // the command.
  const std::string command =
      "/usr/bin/python3 '" + kFixtures + "/dump_with_openpyxl.py' '" + path + "' 2>&1";
  std::string output;
  // If the command cannot be started the result is empty, and the caller fails on the missing
  // first line.
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
      output.append(buffer, n);
    pclose(pipe);
  }
  return output;
}

// Two digits for each byte, so tabs and line breaks inside a text cannot break the dump's lines
// and fields. The byte is taken as unsigned, otherwise one from 0x80 up could be negative and give
// a wrong index: 0xC3 gives 12 and 3, written "c3".
std::string Hex(const std::string& text) {
  static const char* digits = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : text) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return hex;
}

// Our reading of the file in the dump's form; numbers are compared as values, not texts.
void ExpectOpenpyxlReadsAsWeDo(const std::string& path) {
  // The dump starts with a line for the active sheet, followed by one line for each cell: sheet,
  // reference, kind and value, parted by tabs. Both sides are walked in step, sheet by sheet and
  // row by row, so the order matters as much as the values.
  const Workbook book = LoadWorkbook(path);
  std::istringstream dump(OpenpyxlDump(path));
  std::string line;
  ASSERT_TRUE(std::getline(dump, line));
  EXPECT_EQ(line, "active\t" + book.ActiveSheet().Name());
  for (std::size_t i = 0; i < book.SheetCount(); ++i) {
    const Worksheet& sheet = book.Sheet(i);
    for (const Worksheet::Row& row : sheet.Rows()) {
      for (const Worksheet::Cell& cell : row.cells) {
        // An ASSERT, as is the check of the head: once a line is missing or out of place, all
        // later ones would be compared with the wrong cells.
        ASSERT_TRUE(std::getline(dump, line)) << "openpyxl ends before " << sheet.Name();
        const std::string head =
            sheet.Name() + "\t" + CellReference(row.number, cell.column) + "\t";
        ASSERT_EQ(line.substr(0, head.size()), head) << line;
        const std::string rest = line.substr(head.size());
        switch (cell.value.Kind()) {
          case CellKind::Number:
            ASSERT_EQ(rest.substr(0, 2), "n\t") << line;
            // Skips the two characters "n\t" and compares exactly, so 42 and 42.0 agree while a
            // lost last digit does not.
            EXPECT_EQ(std::strtod(rest.c_str() + 2, nullptr), cell.value.AsNumber()) << line;
            break;
          case CellKind::Text: EXPECT_EQ(rest, "s\t" + Hex(cell.value.AsText())) << line; break;
          case CellKind::Boolean:
            EXPECT_EQ(rest, cell.value.AsBoolean() ? "b\t1" : "b\t0") << line;
            break;
          case CellKind::Empty: break;
        }
      }
    }
  }
  // The dump must be used up by now; a line left over is a cell that openpyxl sees and our reader
  // does not.
  EXPECT_FALSE(std::getline(dump, line)) << "openpyxl reads more: " << line;
}

TEST(Writer, OpenpyxlReadsOurFilesWithTheSameValues) {
  DUVRA_REQUIRE_READER(duvra::testing::OpenpyxlAvailable(), "python3-openpyxl");
  Workbook book = SampleWorkbook();
  // openpyxl leaves "_xHHHH_" escapes as they stand; the texts here have none.
  for (Worksheet* sheet : {&book.SheetNamed("sewer")}) {
    // The texts begin at row 3. Of the nine, those in A7, A8 and A9 are emptied: the carriage
    // return, the control character and the literal "_x0041_".
    for (int row = 3; row < 3 + static_cast<int>(kTexts.size()); ++row) {
      const std::string text = sheet->Value(row, 1).AsText();
      if (text.find('\r') != std::string::npos || text.find('\x01') != std::string::npos ||
          text.find("_x") != std::string::npos) {
        sheet->SetValue(row, 1, CellValue());
      }
    }
  }
  const std::string newPath = TempPath("for-openpyxl.xlsx");
  SaveWorkbook(book, newPath);
  ExpectOpenpyxlReadsAsWeDo(newPath);

  const std::string updatedPath = TempPath("for-openpyxl-updated.xlsx");
  std::filesystem::copy_file(kFixtures + "/openpyxl_values.xlsx", updatedPath,
                             std::filesystem::copy_options::overwrite_existing);
  // The fixture's own sheets stay in this file, so the comparison covers them as well as the two
  // added ones.
  UpdateWorkbook(updatedPath, book, {"sewer", "below row 1"});
  ExpectOpenpyxlReadsAsWeDo(updatedPath);
}

}  // namespace
}  // namespace duvra::sheet
