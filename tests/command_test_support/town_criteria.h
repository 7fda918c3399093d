#pragma once
// The design criteria that the sample town's README has the user type on the project form before
// Solve, typed the same way by the tests that run the town's road.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "project/project_form.h"
#include "session/session.h"
#include "ui/service.h"

namespace duvra::project::testing {

constexpr float kTownMinCover = 1.2f;

inline const std::vector<std::pair<std::string, std::string>>& TownCriteria() {
  static const std::vector<std::pair<std::string, std::string>> typed = {{"LPCD1", "150"},
                                                                         {"LPCD2", "200"},
                                                                         {"minVelocity", "0.6"},
                                                                         {"min H/D", "0.3"},
                                                                         {"minCover(m)", "1.2"}};
  return typed;
}

// The Sheet Index page as the README has the user fill it before Set Sheet: four sheets of 400
// by 300 over the sample town, two side by side in two rows, with a grid of 50.
inline const std::vector<std::pair<std::string, std::string>>& TownSheetIndex() {
  static const std::vector<std::pair<std::string, std::string>> typed = {
      {"Base Point(Left) X:", "4950"},
      {"Base Point(Top) Y:", "5200"},
      {"Sheet Length :", "400"},
      {"Sheet Height :", "300"},
      {"Grid Space:", "50"},
      {"Rows:", "2"},
      {"Cols:", "2"}};
  return typed;
}

// A page of the project form filled box by box as a user does, then Close, which writes it into
// the drawing.
inline void FillProjectPage(session::Session& session, ui::Service& ui, Tab tab,
                            const std::vector<std::pair<std::string, std::string>>& typed) {
  auto context = session.Acad(ui);
  InfiltrationTable table;
  ProjectForm form(context, table);
  form.ChooseTab(tab);
  for (const auto& [caption, text] : typed) {
    bool found = false;
    for (auto& row : form.Page().rows) {
      if (row.caption == caption) {
        row.text = text;
        found = true;
      }
    }
    ASSERT_TRUE(found) << "no box " << caption << " on the page";
  }
  ASSERT_TRUE(form.Close()) << "the project form did not close";
}

// The Criteria page as a user fills it: the boxes the README names, then Close, which writes them
// into the drawing.
inline void TypeTownCriteria(session::Session& session, ui::Service& ui) {
  FillProjectPage(session, ui, Tab::Criteria, TownCriteria());
}

}  // namespace duvra::project::testing
