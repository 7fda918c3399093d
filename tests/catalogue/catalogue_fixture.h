#pragma once
// A small network for the catalogue tests: lines 1 and 2 end where line 3 starts (line 1 its
// main upstream line), line 3 flows into the outfall line 4; line 5 lies apart. Two diameter
// rows, the default table format, one branch from line 1 to line 4, two profile sheets.
//
//   1: (0,0)-(10,0)     2: (10,10)-(10,0)     3: (10,0)-(20,0)     4: (20,0)-(30,0)
//   5: (100,100)-(110,100)

#include <memory>
#include <string>
#include <vector>

#include "cad/document.h"
#include "cad/entity.h"
#include "catalogue/column_values.h"
#include "engine/engine_context.h"
#include "model/settings.h"

namespace duvra::catalogue::testing {

class QuietServices final : public engine::Feedback {
 public:
  engine::MessageAnswer ShowMessage(std::string_view text, engine::MessageButtons) override {
    messages.emplace_back(text);
    return engine::MessageAnswer::Ok;
  }
  void SetStatusText(std::string_view) override {}
  void SetProgress(int) override {}
  void SetProgressText(std::string_view) override {}
  void LogText(std::string_view) override {}
  void MarkError(engine::ErrorMarkAt, int, std::string_view) override {}
  bool CancelKeyPressed() override { return false; }
  std::vector<std::string> messages;
};

struct CatalogueFixture {
  CatalogueFixture();

  // The value text column `code` shows for `index`, trailing blanks removed.
  std::string Value(int code, std::int32_t index);
  // Stores `text` through column `code` for `index`.
  ColumnEdit Set(int code, std::int32_t index, const std::string& text);

  // Adds a drawing entity for every line, with SEWER and asbilt records filled from the lines.
  void DrawLines();
  cad::Line& Entity(int line) { return *lines[static_cast<std::size_t>(line)]; }
  cad::XData XData(int line, std::string_view application) {
    return Entity(line).GetXData(application);
  }

  model::NetworkTables network;
  engine::EngineState state;
  model::ProjectCriteria criteria;
  model::PanelState panel;
  model::SettingsTables settings{.sheetLayoutType = 1};
  QuietServices feedback;
  engine::EngineContext ctx{network, state, criteria, panel, settings, feedback};
  std::vector<ColumnItem> items = MakeColumnItems();

  std::unique_ptr<cad::Document> document;
  std::vector<cad::Line*> lines;  // by line number; null without an entity
  std::vector<cad::Entity*> lineObjects;
};

}  // namespace duvra::catalogue::testing
