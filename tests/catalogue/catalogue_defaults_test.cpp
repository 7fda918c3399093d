/*
 * Checks the values the program falls back on. One test runs the project reset over criteria that
 * already hold values, then looks at the criteria, settings and network tables it works on
 * together. The other loads settings from folders that hold none, with a drawing passed along, and
 * follows the defaults into that drawing's layers and text style.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "cad/document.h"
#include "cad/tables.h"
#include "catalogue/project_defaults.h"
#include "catalogue/settings_drawing.h"

namespace duvra::catalogue {
namespace {

TEST(ProjectDefaults, ResetTheNamedCriteriaAndKeepTheRest) {
  // The seeds differ from the defaults, so a reset field can be told from a kept one: minHD has to
  // go from 0.5 to 0.3, while lpcd1 stays at 150.
  model::ProjectCriteria criteria;
  criteria.projectName = "Old project";
  criteria.minHD = 0.5;
  criteria.lpcd1 = 150.0;
  criteria.stormA1 = 900.0;
  criteria.titleLine5 = "kept";
  model::SettingsTables settings;
  model::NetworkTables network;
  ResetProjectDefaults(criteria, settings, network);

  EXPECT_EQ(criteria.minHD, 0.3);
  EXPECT_EQ(criteria.minVelocity, 0.6);
  EXPECT_EQ(criteria.connect1, 100.0);
  EXPECT_EQ(criteria.connect2, 100.0);
  EXPECT_EQ(criteria.nVariable, "N");
  EXPECT_EQ(criteria.population1Type, 1);
  EXPECT_EQ(criteria.population2Type, 1);
  EXPECT_EQ(criteria.stormA1, 0.0);
  EXPECT_EQ(criteria.factorRow1[1], 1.0);
  EXPECT_EQ(criteria.factorRow2[6], 1.0);
  EXPECT_FALSE(criteria.factorRow1[0].has_value());
  EXPECT_EQ(criteria.projectName, "");
  EXPECT_EQ(criteria.lpcd1, 150.0);
  EXPECT_EQ(criteria.titleLine5, "kept");
  EXPECT_FALSE(criteria.maxPeakFactor.has_value());
  EXPECT_EQ(settings.sheetLayoutType, 1);
  EXPECT_EQ(network.lineCount, 1);
  EXPECT_GE(network.sewerLines.size(), 2u);  // line 1 can be read before any load
}

TEST(SettingsDrawing, DefaultsGiveTheDrawingColouredLayersAndTheTextStyle) {
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / "duvra-settings-drawing";
  // Settings left behind by an interrupted run could be loaded in place of the defaults, and the
  // outcome would then not be DefaultsWritten.
  std::filesystem::remove_all(root);
  const model::ProgramFolders folders{root / "bin", root / "config"};
  cad::Document document;
  CadSettingsDrawing drawing(document);
  model::SettingsTables settings;
  std::string settingsPath;
  const model::SettingsLoadResult result =
      model::LoadSettings(settings, settingsPath, folders, &drawing);
  EXPECT_EQ(result.outcome, model::SettingsLoadOutcome::DefaultsWritten);
  for (int colour : {3, 46, 2, 50, 4}) {
    // A layer is named by its colour number in decimal, so colour 46 is looked up as layer 46.
    const std::string name = std::to_string(colour);
    ASSERT_TRUE(document.Layers().Contains(name)) << name;
    EXPECT_EQ(document.Layers().Item(name).Color(), colour);
  }
  EXPECT_FALSE(document.Layers().Contains("8"));
  ASSERT_TRUE(document.TextStyles().Contains("ROMANS"));
  EXPECT_EQ(document.TextStyles().Item("ROMANS").FontFile(), "ROMANS");
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace duvra::catalogue
