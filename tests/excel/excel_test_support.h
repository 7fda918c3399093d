/*
 * Prepares what the workbook tests start from and gives them ways to look into a finished file.
 * SolvedChain runs connection, Get Data and Solve on one session in that order, as each step works
 * on the state the step before left there. Tests write to paths from TempPath and read them back
 * cell by cell with ReadIndependently, or as raw text with PartText. Both readers behind
 * ReadIndependently end in a sheet::Workbook, so the same checks serve either.
 */
#pragma once
// Helpers of the workbook exchange tests: a session holding a small network designed by Solve,
// temporary files, and a workbook as python3-openpyxl reads it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include "acad/connect.h"
#include "acad/get_data.h"
#include "acad/solve_drawing.h"
#include "catalogue/project_defaults.h"
#include "command_test_support/independent_readers.h"
#include "duvra_fixtures.h"
#include "process_temp_folder.h"
#include "panel/panel_network.h"
#include "session/session.h"
#include "sheet/package.h"
#include "sheet/workbook.h"
#include "sheet/xlsx_reader.h"
#include "ui/service_feedback.h"
#include "ui/testing/scripted_service.h"

namespace duvra::excel::testing {

inline const std::filesystem::path& TestFolder() {
  // Being static, the folder is made on the first call and kept until the process ends, which
  // keeps the returned reference valid.
  static const duvra::testing::ProcessTempFolder folder("duvra_excel_tests");
  return folder.Path();
}

// Removes any file of that name, so a later exists check proves that the test wrote it. Asking
// twice for one name deletes the first file.
inline std::string TempPath(const std::string& name) {
  const std::filesystem::path path = TestFolder() / name;
  std::filesystem::remove(path);
  return path.string();
}

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string.
inline std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// A chain of `lines` sewer lines (40 m each, ground falling 0.4 m a line, MH1 -> MH2 -> ...)
// drawn, attached, loaded with Get Data and designed with Solve.
struct SolvedChain {
  session::Session session;
  ui::testing::ScriptedService ui;

  explicit SolvedChain(int lines) {
    panel::testing::AddChainDrawing(session.cad, lines);
    catalogue::ResetProjectDefaults(session.criteria, session.settings, session.network);
    // Connecting shows two message boxes, so both answers are queued before ConnectAcad.
    ui.expectMessage(acad::ConnectedMessage(session.cad.Version()), ui::MessageAnswer::Ok);
    ui.expectMessage("ActiveDocument=" + session.cad.ActiveDocument().Name(),
                     ui::MessageAnswer::Ok);
    auto context = session.Acad(ui);
    // The ASSERT macros cannot be used in a constructor, so failures are added by hand. After a
    // failed connection the object still exists, but holds no design.
    if (!acad::ConnectAcad(session.cad, session.drawing, session.panel, context.feedback)) {
      ADD_FAILURE() << "no connection";
      return;
    }
    panel::testing::SetDesignCriteria(session.cad.ActiveDocument());
    if (acad::GetData(context, {"sewer", "All"}).outcome != command::Outcome::Done)
      ADD_FAILURE() << "Get Data";
    if (acad::SolveDrawing(context, false) != command::Outcome::Done) ADD_FAILURE() << "Solve";
    if (session.engine.solveState != 2) ADD_FAILURE() << "not solved";
  }
};

// Turns two hex digits into one byte: "4d48" gives "MH". A single digit left at the end is
// ignored, and a pair that does not start with a hex digit makes stoi throw.
inline std::string FromHex(const std::string& hex) {
  std::string text;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    text += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return text;
}

// The file as python3-openpyxl reads it, as a workbook of the cells it reports (sheets without
// cells are left out); without openpyxl, as our own reader reads it.
inline sheet::Workbook ReadIndependently(const std::string& path) {
  if (!duvra::testing::ReaderAvailable(duvra::testing::OpenpyxlAvailable(), "python3-openpyxl"))
    return sheet::LoadWorkbook(path);
  // Error output joins the pipe, so a Python error shows up below as lines without four fields and
  // is reported as a test failure.
  const std::string command = "/usr/bin/python3 '" + std::string(DUVRA_FIXTURES) +
                              "/sheet/dump_with_openpyxl.py' '" + path + "' 2>&1";
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
      output.append(buffer, n);
    pclose(pipe);
  }
  sheet::Workbook book;
  std::istringstream lines(output);
  std::string line;
  std::string active;
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    std::istringstream parts(line);
    for (std::string field; std::getline(parts, field, '\t');) fields.push_back(field);
    // Two fields name the active sheet. A cell line has four: sheet, reference, kind and value.
    if (fields.size() == 2 && fields[0] == "active") {
      active = fields[1];
      continue;
    }
    if (fields.size() != 4) {
      ADD_FAILURE() << "openpyxl: " << line;
      continue;
    }
    sheet::Worksheet* sheet = book.FindSheet(fields[0]);
    // Sheets are added at their first reported cell, so Sheet(0) is the first one that has cells.
    if (sheet == nullptr) sheet = &book.AddSheetAsRead(fields[0]);
    const sheet::CellAddress at = sheet::ParseCellReference(fields[1]);
    if (fields[2] == "n")
      sheet->SetNumber(at.row, at.column, std::strtod(fields[3].c_str(), nullptr));
    // Text arrives in hex, so a tab or line break inside a cell cannot split its line.
    if (fields[2] == "s") sheet->SetText(at.row, at.column, FromHex(fields[3]));
    if (fields[2] == "b") sheet->SetBoolean(at.row, at.column, fields[3] == "1");
  }
  if (book.FindSheet(active) != nullptr) {
    book.SetActiveSheet(active);
  } else if (!active.empty()) {
    // An active sheet without cells was never reported by a cell line, so it is added before it
    // can be made active.
    book.AddSheetAsRead(active);
    book.SetActiveSheet(active);
  }
  return book;
}

// The text of one part of a workbook file.
inline std::string PartText(const std::string& path, const std::string& part) {
  sheet::Package package(FileBytes(path), path);
  return package.Read(part);
}

// Matches the fixed-width text fields, which read back filled with blanks: Padded("MH1", 20) is
// three characters and 17 blanks. A text longer than width is cut.
inline std::string Padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

}  // namespace duvra::excel::testing
