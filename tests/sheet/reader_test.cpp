// Reading workbooks written by another program (python3-openpyxl, with parts written by hand for
// what it never writes), and the errors for files that are no readable workbook.

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "sheet/error.h"
#include "sheet/package.h"
#include "sheet/xlsx_reader.h"
#include "test_support.h"

namespace duvra::sheet {
namespace {

using testing::FileBytes;
using testing::kFixtures;
using testing::OneSheetPackage;
using testing::SheetXml;

// Reads workbooks from fixtures, from packages built in memory and from sheets of many megabytes,
// and compares the cells or the error with what is expected. The usual path wraps sheet XML with
// OneSheetPackage, passes the bytes to ReadWorkbook and looks up cells by row and column, both
// counted from 1. Faults arrive as an Error, whose Kind and text are checked. The large-sheet
// tests also cover the progress callback that can stop a read, and the last test hands rows to a
// RowConsumer and compares them with an ordinary read of the same bytes. Text and Number merely
// shorten the expected values.
CellValue Text(const char* text) { return CellValue::Text(text); }
CellValue Number(double value) { return CellValue::Number(value); }

TEST(Reader, OpenpyxlWorkbookSheetsActiveTabSharedStringsAndValues) {
  const Workbook book = LoadWorkbook(kFixtures + "/openpyxl_values.xlsx");
  ASSERT_EQ(book.SheetCount(), 3u);
  EXPECT_EQ(book.Sheet(0).Name(), "first");
  EXPECT_EQ(book.Sheet(2).Name(), "below");
  EXPECT_EQ(book.ActiveSheet().Name(), "sewer");

  const Worksheet& sewer = book.SheetNamed("sewer");
  // Blanks at either end belong to the text, and one of blanks alone is still text, not an empty
  // cell. The literal for A3 is split after \xAF because the "c" of "code" is a hexadecimal digit
  // and would be drawn into the escape.
  const std::vector<std::pair<const char*, CellValue>> expected = {
      {"A1", Text("MH1                 ")},
      {"B1", Text("  MH2")},
      {"C1", Text("       ")},
      {"E1", Number(-0.004)},
      {"F1", Number(1e-7)},
      {"G1", Number(12345678901234.5)},
      {"H1", Number(42)},
      {"A2", CellValue::Boolean(true)},
      {"B2", CellValue::Boolean(false)},
      {"C2", Number(45352)},  // 1 March 2024 as a serial number
      {"D2", CellValue()},    // a formula the writer never computed
      {"E2", Text("MH1                 ")},
      {"A3", Text("\xC3\x9Cn\xC3\xAF"
                  "code \xC3\xA4")},
      {"V3", Text("last column")},
  };
  for (const auto& [reference, value] : expected) {
    const CellAddress address = ParseCellReference(reference);
    EXPECT_EQ(sewer.Value(address.row, address.column), value) << reference;
  }
  // Written from the 32-bit value 101.35 with 16 digits: narrowed, it is that value again.
  EXPECT_EQ(static_cast<float>(sewer.Value(1, 4).AsNumber()), 101.35f);
  // First row, first column, last row, last column: V is column 22. The range of "below" starts at
  // row 4, column 3, so it is not stretched back to A1.
  EXPECT_EQ(sewer.UsedRange(), (CellRange{1, 1, 3, 22}));
  EXPECT_EQ(book.SheetNamed("below").UsedRange(), (CellRange{4, 3, 9, 5}));
}

TEST(Reader, InlineStringsFormulaValuesAndCellsWithoutReferences) {
  const Workbook book = LoadWorkbook(kFixtures + "/handmade_cells.xlsx");
  const Worksheet& cells = book.SheetNamed("cells");
  EXPECT_EQ(cells.Value(2, 1), Text("  inline  "));
  EXPECT_EQ(cells.Value(2, 2), Text("rich text "));  // runs joined, the phonetic reading left out
  EXPECT_EQ(cells.Value(2, 3), Number(3));           // formula: its computed value
  EXPECT_EQ(cells.Value(2, 4), Text("a b "));
  EXPECT_EQ(cells.Value(2, 5), CellValue::Boolean(true));
  EXPECT_TRUE(cells.Value(2, 6).IsEmpty());  // formula without a computed value
  EXPECT_EQ(cells.Value(2, 7), Text("#DIV/0!"));
  EXPECT_TRUE(cells.Value(2, 8).IsEmpty());  // a formatted blank cell
  // The row after row 2, cells from column A on.
  EXPECT_EQ(cells.Value(3, 1), Text("row 3, no references"));
  EXPECT_EQ(cells.Value(3, 2), Number(2.5));
  // Serial 45352 is 1 March 2024, and the .5 is noon.
  EXPECT_EQ(cells.Value(3, 3), Number(45352.5));  // an ISO date and time
  EXPECT_EQ(cells.Value(5, 2), Text("line\r\nbreak _x0041_"));
  EXPECT_EQ(cells.Value(5, 3), Number(1e20));
  // Ends at column 7 although row 2 has a formatted blank in column 8: a cell without a value does
  // not widen the range.
  EXPECT_EQ(cells.UsedRange(), (CellRange{2, 1, 5, 7}));
  EXPECT_EQ(book.SheetNamed("other").Value(1, 1), Text("kept"));
  EXPECT_EQ(book.ActiveIndex(), 0u);
}

// One unreadable input with the error it must raise.
struct BadFile {
  const char* what;
  // A function, so that a package is built only when its case runs, the 17 MB one included.
  std::function<std::string()> bytes;
  ErrorKind kind;
  // Null compares the kind alone.
  const char* message;  // the message after "bad.xlsx: "
};

std::string WithSheetData(const std::string& data) { return OneSheetPackage(SheetXml(data)); }

// A package whose one part claims to unpack to `size` bytes (both zip headers patched).
std::string WithStatedSize(std::uint32_t size) {
  std::string bytes = WithSheetData("");
  const std::string name = "xl/worksheets/sheet1.xml";
  // Finds the headers that start with signature, skips those whose name is not the sheet's part,
  // and overwrites the four size bytes of the others. offset and nameOffset count from the
  // signature, where the zip format places the unpacked size and the file name.
  auto patch = [&](const char* signature, std::size_t offset, std::size_t nameOffset) {
    for (std::size_t at = bytes.find(signature); at != std::string::npos;
         at = bytes.find(signature, at + 4)) {
      if (bytes.compare(at + nameOffset, name.size(), name) != 0) continue;
      // Zip headers are little-endian: 20 is written as 14 00 00 00, and 0xFFFFFF00 as 00 FF FF
      // FF.
      for (int i = 0; i < 4; ++i)
        bytes[at + offset + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
    }
  };
  // Both headers get the same size, so the stated size conflicts with the data and not with the
  // other header.
  patch("PK\x03\x04", 22, 30);  // local header
  patch("PK\x01\x02", 24, 46);  // central directory
  return bytes;
}

TEST(Reader, EachKindOfBadFileGivesItsMessage) {
  // Lengths are given because the literals contain zero bytes, at which a plain conversion would
  // stop. The name "EncryptedPackage" has 16 characters of two bytes, hence 32. The "old binary
  // workbook" case starts with the same eight bytes but lacks this name, which is what separates
  // the two messages.
  const std::string encrypted = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) +
                                std::string(100, '\0') +
                                std::string("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32);
  // Several cases sit just past a limit: XFE is the column after XFD, the last one, and 1048577
  // the row after 1048576. The size 0xFFFFFF00 is a little under 4096 MB and is reported as 4095,
  // cut and not rounded. The 17 MB of blanks stay far below the 512 MB limit for a part, so they
  // are refused for how strongly they compress. A stated size of 20 is less than the sheet really
  // unpacks to.
  const BadFile cases[] = {
      {"text", [] { return std::string("plain text, not a zip"); }, ErrorKind::NotAWorkbook,
       "not an .xlsx workbook (the file is no zip package)"},
      {"empty file", [] { return std::string(); }, ErrorKind::NotAWorkbook,
       "not an .xlsx workbook (the file is empty)"},
      {"zip of something else",
       [] {
         return testing::ZipBytes({{"readme.txt", "hello"}});
       },
       ErrorKind::NotAWorkbook, "not an .xlsx workbook (a zip package without a workbook part)"},
      {"encrypted", [&] { return encrypted; }, ErrorKind::Encrypted,
       "the workbook is password-protected; save it without a password and try again"},
      {"old binary workbook",
       [] { return std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, '\0'); },
       ErrorKind::NotAWorkbook, "this is an older binary workbook (.xls), not an .xlsx workbook"},
      {"malformed xml", [] { return WithSheetData("<row><c><v>1</v></row>"); },
       ErrorKind::Malformed,
       "sheet \"data\" (part xl/worksheets/sheet1.xml) is not well-formed XML (Start-end tags "
       "mismatch at byte 106)"},
      {"cell beyond the last column",
       [] { return WithSheetData(R"(<row r="1"><c r="XFE1"><v>1</v></c></row>)"); },
       ErrorKind::CellOutOfRange, "sheet \"data\": \"XFE1\" is no cell reference inside the sheet"},
      {"row beyond the last",
       [] { return WithSheetData(R"(<row r="1048577"><c><v>1</v></c></row>)"); },
       ErrorKind::CellOutOfRange,
       "sheet \"data\": row number \"1048577\" lies outside the sheet (rows 1 to 1048576)"},
      {"number that is none",
       [] { return WithSheetData(R"(<row r="2"><c r="B2"><v>1,5</v></c></row>)"); },
       ErrorKind::Malformed, "sheet \"data\", cell B2: \"1,5\" is not a number"},
      {"missing shared string", [] { return WithSheetData(R"(<row><c t="s"><v>3</v></c></row>)"); },
       ErrorKind::Malformed, "sheet \"data\", cell A1: shared string \"3\" does not exist"},
      {"zip bomb by size", [] { return WithStatedSize(0xFFFFFF00u); }, ErrorKind::TooLarge,
       "part xl/worksheets/sheet1.xml would unpack to 4095 MB, beyond the limit of 512 MB a part "
       "and 1024 MB a workbook"},
      {"zip bomb by ratio",
       [] { return OneSheetPackage(SheetXml("") + std::string(17 << 20, ' ')); },
       ErrorKind::TooLarge, nullptr},
      {"part larger than stated", [] { return WithStatedSize(20); }, ErrorKind::Malformed,
       "part xl/worksheets/sheet1.xml is damaged (it does not unpack to its stated size)"},
      {"two sheets of one name",
       [] {
         // The names differ only in case, which is enough to collide. Both entries point at the
         // same valid part, so the name is the sole fault, and the message quotes the second
         // spelling.
         return testing::ZipBytes({
             {"_rels/.rels", testing::kPackageRels},
             {"xl/workbook.xml",
              R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
              R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
              R"(<sheets><sheet name="Sewer" sheetId="1" r:id="rId1"/>)"
              R"(<sheet name="sewer" sheetId="2" r:id="rId1"/></sheets></workbook>)"},
             {"xl/_rels/workbook.xml.rels", testing::kWorkbookRels},
             {"xl/worksheets/sheet1.xml", SheetXml("")},
         });
       },
       ErrorKind::Malformed, "the workbook names two sheets \"sewer\""},
  };
  for (const BadFile& bad : cases) {
    try {
      ReadWorkbook(bad.bytes(), "bad.xlsx");
      // Records the failure without leaving the test, so the remaining cases still run.
      ADD_FAILURE() << bad.what << ": read without error";
    } catch (const Error& error) {
      EXPECT_EQ(error.Kind(), bad.kind) << bad.what << ": " << error.what();
      if (bad.message) {
        EXPECT_EQ(error.what(), "bad.xlsx: " + std::string(bad.message)) << bad.what;
      }
    }
  }
}

// Sheets of many megabytes are unpacked and parsed a piece at a time, the caller asked after each
// piece whether to go on; rows without numbers continue across the pieces, and a fault deep in
// the sheet is still found.
TEST(Reader, LargeSheetsReadTheSameInPieces) {
  std::string rows;
  int count = 0;
  // At least 9 MB of rows, enough for the sheet to be unpacked in several pieces.
  while (rows.size() < (9u << 20)) {
    ++count;
    // Odd rows carry no number and even rows state theirs. An unnumbered row has to continue from
    // the row before it, even when that one was parsed with an earlier piece: row 3 gets its
    // number from row 2.
    rows += count % 2 ? "<x:row>" : "<x:row r=\"" + std::to_string(count) + "\">";
    rows += "<x:c t=\"inlineStr\"><x:is><x:t>  MH" + std::to_string(count) +
            "  </x:t></x:is></x:c><x:c><x:v>" + std::to_string(count) + ".5</x:v></x:c></x:row>";
  }
  const std::string sheet =
      R"(<x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
      "<x:sheetData>" +
      rows + "</x:sheetData></x:worksheet>";
  // The caller is asked throughout, the share rising to the whole, and a stop ends the read.
  std::vector<double> shares;
  // Returning false lets the read go on; true stops it.
  const Workbook book = ReadWorkbook(OneSheetPackage(sheet), "big.xlsx", [&](double done) {
    shares.push_back(done);
    return false;
  });
  // The lower bound amounts to one ask for 1024 rows plus one for each of the nine megabytes.
  EXPECT_GE(shares.size(), static_cast<std::size_t>(count / 1024 + 9));
  EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
  EXPECT_GT(shares.front(), 0.0);
  EXPECT_LT(shares.front(), 0.1);
  EXPECT_EQ(shares.back(), 1.0);
  // Stops at the first ask, a third of the way through and at the last one. Even the last, when
  // the share is already 1, must end in Stopped and not in a workbook.
  for (const std::size_t stop : {std::size_t{1}, shares.size() / 3, shares.size()}) {
    std::size_t asked = 0;
    try {
      ReadWorkbook(OneSheetPackage(sheet), "big.xlsx", [&](double) { return ++asked == stop; });
      ADD_FAILURE() << "not stopped at ask " << stop;
    } catch (const Error& error) {
      EXPECT_EQ(error.Kind(), ErrorKind::Stopped) << error.what();
      // Equality also shows that the callback is not asked again once it has said stop.
      EXPECT_EQ(asked, stop);
    }
  }
  const Worksheet& data = book.SheetNamed("data");
  EXPECT_EQ(data.UsedRange(), (CellRange{1, 1, count, 2}));
  EXPECT_EQ(data.CellCount(), 2u * count);
  // The two rows in the middle are neighbours, so one of them states its number and the other does
  // not.
  for (int row : {1, count / 2, count / 2 + 1, count}) {
    EXPECT_EQ(data.Value(row, 1), Text(("  MH" + std::to_string(row) + "  ").c_str()));
    EXPECT_EQ(data.Value(row, 2), Number(row + 0.5));
  }
  std::string broken = sheet;
  // The closing tags of sheetData and worksheet take 28 bytes, so 60 bytes from the end lies
  // inside the last row. The row opened there is never closed, a mismatch that shows up after some
  // 9 MB of sound XML.
  broken.insert(broken.size() - 60, "<x:row>");
  try {
    ReadWorkbook(OneSheetPackage(broken), "big.xlsx");
    FAIL();
  } catch (const Error& error) {
    EXPECT_EQ(error.Kind(), ErrorKind::Malformed);
    EXPECT_NE(
        std::string(error.what())
            .find(
                "big.xlsx: sheet \"data\" (part xl/worksheets/sheet1.xml) is not well-formed XML"),
        std::string::npos)
        << error.what();
  }
}

// However the unpacked pieces (a megabyte each) fall on a large sheet's text, it reads the same:
// the start of its rows or their end split between two pieces; a sheet without rows to split is
// read whole; rows that never end are malformed.
TEST(Reader, LargeSheetsReadTheSameWhereverThePiecesFall) {
  constexpr std::size_t kMegabyte = std::size_t{1} << 20;
  const std::string open =
      R"(<x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)";
  const std::string start = "<x:sheetData>";
  const std::string end = "</x:sheetData></x:worksheet>";
  std::string rows;
  int count = 0;
  // A little over 5 MB of numbered rows with a single cell, so the number of the last row is also
  // the cell count.
  while (rows.size() < 5 * kMegabyte) {
    ++count;
    rows += "<x:row r=\"" + std::to_string(count) + "\"><x:c><x:v>" + std::to_string(count) +
            "</x:v></x:c></x:row>";
  }
  // An XML comment of exactly length bytes: the delimiters take 4 and 3, the blanks fill the rest.
  // The length must be at least 7.
  const auto padding = [](std::size_t length) {
    return "<!--" + std::string(length - 7, ' ') + "-->";
  };
  struct Case {
    const char* what;
    std::string sheet;
    // Expected number of cells; 0 is a sheet that reads well but is empty, and -1 stands for a
    // Malformed error.
    int cells;
  };
  // Cuts at the last row start no further than 1.5 MB in, so only whole rows are kept.
  const std::string fewerRows = rows.substr(0, rows.rfind("<x:row ", 3 * kMegabyte / 2));
  // For a split start, the padding brings the text to 5 bytes short of 1 MB, so 5 bytes of the 13
  // in "<x:sheetData>" fall in the first piece and 8 in the next. The split end does the same 5
  // bytes before 6 MB, which leaves room for the rows of just over 5 MB. In the first case the
  // expected count is read from the number of the last row kept. In the last case, substr(12)
  // drops "<x:worksheet" and keeps the namespace, so the root alone is wrong.
  const Case cases[] = {
      {"end in the piece that ends the first chunk", open + start + fewerRows + end,
       std::stoi(fewerRows.substr(fewerRows.rfind("r=\"") + 3))},
      {"start across a piece's end",
       open + padding(kMegabyte - 5 - open.size()) + start + rows + end, count},
      {"end across a piece's end",
       open + start + rows + padding(6 * kMegabyte - 5 - open.size() - start.size() - rows.size()) +
           end,
       count},
      {"no rows to split", open + "<x:sheetData/>" + padding(5 * kMegabyte) + "</x:worksheet>", 0},
      {"rows that never end", open + start + rows, -1},
      {"rows in no worksheet",
       "<x:sheet" + open.substr(12) + start + rows + "</x:sheetData></x:sheet>", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      const Workbook book = ReadWorkbook(OneSheetPackage(c.sheet), "big.xlsx");
      const Worksheet& data = book.SheetNamed("data");
      // When -1 is expected, the cast gives the largest size_t, which no count equals, so a read
      // that wrongly succeeds is reported here.
      EXPECT_EQ(data.CellCount(), static_cast<std::size_t>(c.cells));
      if (c.cells > 0) {
        EXPECT_EQ(data.UsedRange(), (CellRange{1, 1, c.cells, 1}));
        EXPECT_EQ(data.Value(c.cells, 1), Number(c.cells));
      }
    } catch (const Error& error) {
      // An error is right for the -1 cases alone; in the others the text of the error is printed.
      EXPECT_EQ(c.cells, -1) << error.what();
      EXPECT_EQ(error.Kind(), ErrorKind::Malformed) << error.what();
    }
  }
}

TEST(Reader, MissingFileAndMissingSheetNameThem) {
  try {
    LoadWorkbook(testing::TempPath("no such file.xlsx"));
    FAIL();
  } catch (const Error& error) {
    EXPECT_EQ(error.Kind(), ErrorKind::FileAccess);
    EXPECT_NE(std::string(error.what()).find("no such file.xlsx: cannot be opened"),
              std::string::npos);
  }
  const Workbook book = ReadWorkbook(WithSheetData(""));
  // The sheet is called "data", so names are found without regard to case. A sheet without cells
  // has no used range at all, not an empty one.
  EXPECT_FALSE(book.SheetNamed("DATA").UsedRange().has_value());
  try {
    book.SheetNamed("sewer");
    FAIL();
  } catch (const Error& error) {
    EXPECT_EQ(error.Kind(), ErrorKind::MissingSheet);
  }
}

// Only regular files are read: a FIFO would hang the read, a device never ends, and a file
// beyond the size limit is refused before a byte of it is read.
TEST(Reader, OnlyRegularFilesWithinTheSizeLimitAreRead) {
  const std::string folder = testing::TempPath("a folder.xlsx");
  std::filesystem::create_directories(folder);
  const std::string fifo = testing::TempPath("fifo.xlsx");
  // mkfifo fails when the path exists, so a pipe left by an earlier run has to go first.
  std::filesystem::remove(fifo);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string large = testing::TempPath("large.xlsx");
  // resize_file needs an existing file, hence the empty one; a single byte over the limit is
  // enough for the refusal.
  testing::WriteFile(large, "");
  std::filesystem::resize_file(large, kMaxFileBytes + 1);  // sparse: nothing written
  const struct {
    std::string path;
    ErrorKind kind;
    std::string message;
  } cases[] = {
      {folder, ErrorKind::FileAccess,
       folder + ": cannot be opened: it is a folder, not a workbook"},
      {fifo, ErrorKind::FileAccess,
       fifo + ": cannot be opened: it is a pipe (FIFO), not a workbook"},
      {"/dev/zero", ErrorKind::FileAccess,
       "/dev/zero: cannot be opened: it is a device, not a workbook"},
      {large, ErrorKind::TooLarge,
       large + ": the file is larger than 512 MB, which is more than this program reads"},
  };
  // The messages are compared whole and begin with the path as it was given.
  for (const auto& bad : cases) {
    try {
      LoadWorkbook(bad.path);
      ADD_FAILURE() << bad.path << ": read without error";
    } catch (const Error& error) {
      EXPECT_EQ(error.Kind(), bad.kind) << bad.path;
      EXPECT_EQ(error.what(), bad.message);
    }
  }
  std::filesystem::remove(fifo);
  std::filesystem::remove(large);
}

// Cells that show one shared string hold that one text, not a copy each, in rows in order or in
// reverse: a workbook of a few kilobytes whose cells all point at one long text would otherwise
// need gigabytes.
TEST(Reader, CellsOfOneSharedStringHoldOneText) {
  // String 0 is 65536 characters long and string 1 is short. With a copy for each of the 4000
  // cells that use string 0, the texts alone would take about 262 MB.
  const std::string sharedStrings =
      R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>)" +
      std::string(1 << 16, 'x') + "</t></si><si><t>short</t></si></sst>";
  std::string inOrder, reversed;
  for (int row = 1; row <= 4000; ++row) {
    inOrder += "<row><c t=\"s\"><v>0</v></c><c t=\"s\"><v>1</v></c></row>";
    // Runs from 4000 down to 1. The reversed rows need explicit references, since unnumbered ones
    // would be counted upwards.
    const std::string n = std::to_string(4001 - row);
    reversed += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"s\"><v>0</v></c><c r=\"B" + n +
                "\" t=\"s\"><v>1</v></c></row>";
  }
  for (const std::string& rows : {inOrder, reversed}) {
    const std::string bytes = testing::ZipBytes({
        {"_rels/.rels", testing::kPackageRels},
        {"xl/workbook.xml",
         R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
         R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
         R"(<sheets><sheet name="data" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
        {"xl/_rels/workbook.xml.rels",
         R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
         R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>)"
         R"(</Relationships>)"},
        {"xl/sharedStrings.xml", sharedStrings},
        {"xl/worksheets/sheet1.xml", SheetXml(rows)},
    });
    const Workbook book = ReadWorkbook(bytes, "shared.xlsx");
    const Worksheet& sheet = book.SheetNamed("data");
    // Fatal, because the first row is taken from the sheet right after.
    ASSERT_EQ(sheet.CellCount(), 8000u);
    const std::string& first = sheet.Rows().front().cells[0].value.AsText();
    EXPECT_EQ(first.size(), std::size_t{1} << 16);
    for (const Worksheet::Row& row : sheet.Rows()) {
      // Compares addresses, not contents: equal copies would pass a comparison of the text. The
      // assertion is fatal, so a regression gives one failure and not thousands.
      ASSERT_EQ(&row.cells[0].value.AsText(), &first) << "row " << row.number;
      EXPECT_EQ(row.cells[1].value, Text("short"));
    }
  }
}

// Cells out of order keep their kinds, the last of two settings wins and an empty one clears.
TEST(Reader, CellsOutOfOrderKeepTheirValues) {
  // Rows 4 and 2 both come twice. A2 is 1.5 and then the error text "#N/A", which wins; C4 is true
  // and then cleared by a cell without a value; E4 and F2 are added by the later elements. That
  // leaves A2, B2, F2, B4, D4 and E4, six cells.
  const Workbook book = ReadWorkbook(
      WithSheetData(
          R"(<row r="4"><c r="B4" t="inlineStr"><is><t> own text </t></is></c>)"
          R"(<c r="C4" t="b"><v>1</v></c><c r="D4" t="str"><v>formula</v></c></row>)"
          R"(<row r="2"><c r="A2"><v>1.5</v></c><c r="B2"><v>7</v></c></row>)"
          R"(<row r="4"><c r="C4"/><c r="E4"><v>9</v></c></row>)"
          R"(<row r="2"><c r="A2" t="e"><v>#N/A</v></c><c r="F2" t="b"><v>0</v></c></row>)"),
      "order.xlsx");
  const Worksheet& sheet = book.SheetNamed("data");
  EXPECT_EQ(sheet.CellCount(), 6u);
  EXPECT_EQ(sheet.Value(2, 1), Text("#N/A"));
  EXPECT_EQ(sheet.Value(2, 2), Number(7));
  EXPECT_EQ(sheet.Value(2, 6), CellValue::Boolean(false));
  EXPECT_EQ(sheet.Value(4, 2), Text(" own text "));
  EXPECT_TRUE(sheet.Value(4, 3).IsEmpty());
  EXPECT_EQ(sheet.Value(4, 4), Text("formula"));
  EXPECT_EQ(sheet.Value(4, 5), Number(9));
}

// Rows and cells in any order are placed by row and column, the later of two settings winning.
// (200,000 rows in reverse order once took 39 s, each shifting the rows after it; the time of
// such reads is measured by bench_xlsx_order, not here, where builds and machines differ.)
TEST(Reader, RowsAndCellsInAnyOrder) {
  std::string rows;
  // Rows run downwards and C comes before A within a row, so both orders are reversed.
  for (int row = 200000; row >= 1; --row) {
    const std::string n = std::to_string(row);
    rows += "<row r=\"" + n + "\"><c r=\"C" + n + "\"><v>" + n + "</v></c><c r=\"A" + n +
            "\"><v>1</v></c></row>";
  }
  // Row 7 once more, after all the others: B7 is new, A7 changes from 1 to 3 and C7 keeps its 7.
  // The single new cell makes the total 2 x 200000 + 1.
  rows += R"(<row r="7"><c r="B7"><v>2</v></c><c r="A7"><v>3</v></c></row>)";
  const Workbook book = ReadWorkbook(WithSheetData(rows), "reverse.xlsx");
  const Worksheet& sheet = book.SheetNamed("data");
  EXPECT_EQ(sheet.CellCount(), 400001u);
  EXPECT_EQ(sheet.Rows().front().number, 1);
  EXPECT_EQ(sheet.Rows().back().number, 200000);
  EXPECT_EQ(sheet.Value(7, 1), Number(3));
  EXPECT_EQ(sheet.Value(7, 2), Number(2));
  EXPECT_EQ(sheet.Value(7, 3), Number(7));
  EXPECT_EQ(sheet.Value(123456, 3), Number(123456));
}

}  // namespace
}  // namespace duvra::sheet

namespace duvra::sheet {
namespace {

// Keeps the rows of the sheet "data" as they come, in a sheet of its own.
class KeptRows final : public RowConsumer {
 public:
  // Asks for one sheet by its exact name.
  bool Wants(const std::string& name) override { return name == "data"; }
  // Checks the promises made to a consumer while storing the rows: row numbers strictly rise, and
  // no cell is empty. The value is copied first because the row is const and Append is given an
  // rvalue. Append must accept the cell, which ties the column order to the check as well.
  void Take(const Worksheet::Row& row) override {
    EXPECT_TRUE(rows.Rows().empty() || rows.Rows().back().number < row.number);
    for (const Worksheet::Cell& cell : row.cells) {
      EXPECT_FALSE(cell.value.IsEmpty());
      CellValue value = cell.value;
      EXPECT_TRUE(rows.Append(row.number, cell.column, std::move(value)));
    }
  }
  // Discards what was taken so far. Without this the second delivery would begin below the last
  // kept row number and fail the order check in Take. The counter lets the test insist on a single
  // restart.
  void Unordered() override {
    rows.Clear();
    ++unordered;
  }
  Worksheet rows{"data"};
  int unordered = 0;
};

// A consumer of a sheet's rows gets the rows the sheet would hold; cells out of order void the
// rows given so far and every row comes again, in order, the sheet itself staying empty.
TEST(Reader, RowsGivenToAConsumerAreThoseOfTheSheet) {
  std::string large;
  // About 6 MB of one-cell rows, used both in order and with a late row that breaks the order.
  for (int row = 1; large.size() < (6u << 20); ++row) {
    const std::string n = std::to_string(row);
    large += "<row r=\"" + n + "\"><c r=\"B" + n + "\"><v>" + n + "</v></c></row>";
  }
  struct Case {
    const char* what;
    std::string data;
    // Tells whether the rows can be handed over in one pass; false expects exactly one call of
    // Unordered.
    bool inOrder;
  };
  // In the first case the row without a number follows row 5, so its cells are A6 and B6. Two
  // elements for row 3 still count as in order, since C3 continues after A3, and the empty row 4
  // adds nothing. An empty B3 before A3 does no harm because it holds no value. Setting or
  // clearing A3 a second time does, as the value already read has changed. In the final case the
  // fault comes after some 6 MB of rows.
  const Case cases[] = {
      {"rows and cells in order, with gaps and blanks",
       R"(<row r="2"><c r="A2"><v>1</v></c><c r="C2"/><c r="D2" t="inlineStr"><is><t>x</t></is></c></row>)"
       R"(<row r="5"><c r="B5" t="b"><v>1</v></c></row><row><c><v>7</v></c><c><v>8</v></c></row>)",
       true},
      {"one row in two elements",
       R"(<row r="3"><c r="A3"><v>1</v></c></row>)"
       R"(<row r="3"><c r="C3"><v>2</v></c></row><row r="4"/>)",
       true},
      {"an empty cell before the cell it follows",
       R"(<row r="3"><c r="B3"/><c r="A3"><v>2</v></c></row>)", true},
      {"a cell given twice", R"(<row r="3"><c r="A3"><v>1</v></c><c r="A3"><v>2</v></c></row>)",
       false},
      {"a cell cleared after it was given",
       R"(<row r="3"><c r="A3"><v>1</v></c><c r="A3"/><c r="B3"><v>2</v></c></row>)", false},
      {"rows in reverse",
       R"(<row r="4"><c r="A4"><v>1</v></c></row><row r="3"><c r="A3"><v>2</v></c></row>)", false},
      {"a large sheet read in chunks", large, true},
      {"a large sheet with a row out of order at its end",
       large + R"(<row r="1"><c r="A1"><v>9</v></c></row>)", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string bytes = OneSheetPackage(SheetXml(c.data));
    const Workbook whole = ReadWorkbook(bytes, "rows.xlsx");
    KeptRows kept;
    // The same bytes as the ordinary read, with an empty progress callback, so any difference
    // comes from the consumer.
    const Workbook streamed = ReadWorkbook(bytes, "rows.xlsx", {}, &kept);
    const Worksheet& expected = whole.SheetNamed("data");
    // Guards against a comparison of two empty sheets, which would prove nothing.
    ASSERT_GT(expected.CellCount(), 0u);
    EXPECT_EQ(kept.unordered, c.inOrder ? 0 : 1);
    const Worksheet& got = kept.rows;
    EXPECT_EQ(streamed.SheetNamed("data").CellCount(), 0u);
    // The size checks are fatal because the loops index both sides by the expected counts.
    ASSERT_EQ(got.Rows().size(), expected.Rows().size());
    for (std::size_t r = 0; r < expected.Rows().size(); ++r) {
      const Worksheet::Row& want = expected.Rows()[r];
      ASSERT_EQ(got.Rows()[r].number, want.number);
      ASSERT_EQ(got.Rows()[r].cells.size(), want.cells.size());
      for (std::size_t k = 0; k < want.cells.size(); ++k) {
        EXPECT_EQ(got.Rows()[r].cells[k].column, want.cells[k].column);
        EXPECT_EQ(got.Rows()[r].cells[k].value, want.cells[k].value);
      }
    }
  }
}

}  // namespace
}  // namespace duvra::sheet
