#pragma once
// A panel form without windows: remembers what the controller set, counts the events it raised.

#include "panel/panel_view.h"

#include <array>
#include <map>
#include <vector>

namespace duvra::panel::testing {

class FakePanelView final : public PanelView {
 public:
  void setControlEnabled(Control c, bool enabled) override { enabled_[Index(c)] = enabled; }
  bool controlEnabled(Control c) const override { return enabled_[Index(c)]; }
  void focusControl(Control c) override { focused = c; }
  bool checked(Control c) const override { return checked_[Index(c)]; }
  void setChecked(Control c, bool on) { checked_[Index(c)] = on; }
  void setHighlightVisible(int frame, bool visible) override {
    if (frame >= 0 && frame < kFrameCount) highlights[static_cast<std::size_t>(frame)] = visible;
  }
  bool highlightVisible(int frame) const override {
    return frame >= 0 && frame < kFrameCount && highlights[static_cast<std::size_t>(frame)];
  }
  void setLogVisible(bool visible) override { logShown = visible; }
  bool logVisible() const override { return logShown; }
  void setFieldEnabled(Field field, bool enabled) override { fields[field].enabled = enabled; }
  bool fieldEnabled(Field field) const override { return Of(field).enabled; }
  void setListEntries(Field list, const std::vector<std::string>& entries) override {
    fields[list].entries = entries;
    setListIndex(list, -1);
  }
  std::vector<std::string> listEntries(Field list) const override { return Of(list).entries; }
  void setListIndex(Field list, int index) override {
    auto& f = fields[list];
    f.index = index >= 0 && index < static_cast<int>(f.entries.size()) ? index : -1;
    if (f.index >= 0) f.text = f.entries[static_cast<std::size_t>(f.index)];
  }
  int listIndex(Field list) const override { return Of(list).index; }
  void setFieldText(Field field, std::string_view text) override { fields[field].text = text; }
  std::string fieldText(Field field) const override { return Of(field).text; }
  void raiseReshape() override { ++reshapes; }
  void raiseHeightChange(float height) override { heights.push_back(height); }
  void showProjectForm() override { ++projectFormsShown; }
  void showProfileDesigner() override { ++designersShown; }
  void showTable(session::TableRequest table) override { tablesShown.push_back(table); }
  void showImportForm() override { ++importFormsShown; }
  bool importChoiceSelected() const override { return importChosen; }

  // The boxes' texts as the panel's form starts them, for runs that go through whole commands.
  void setFormStartTexts() {
    fields[Field::ValueBox].text = "20";
    fields[Field::InvertBase].text = "0";
  }

  struct FieldState {
    bool enabled = true;
    std::vector<std::string> entries;
    int index = -1;
    std::string text;
  };
  std::map<Field, FieldState> fields;
  std::array<bool, kFrameCount> highlights{};
  bool logShown = true;
  int reshapes = 0;
  int projectFormsShown = 0;
  int designersShown = 0;
  std::vector<session::TableRequest> tablesShown;
  int importFormsShown = 0;
  bool importChosen = true;  // the import window's choice: import, or a synchronisation
  std::vector<float> heights;
  Control focused = Control::Start;

 private:
  static std::size_t Index(Control c) { return static_cast<std::size_t>(c); }
  FieldState Of(Field field) const {
    auto found = fields.find(field);
    return found == fields.end() ? FieldState{} : found->second;
  }
  std::array<bool, kControlCount> enabled_{};
  std::array<bool, kControlCount> checked_{};
};

}  // namespace duvra::panel::testing
