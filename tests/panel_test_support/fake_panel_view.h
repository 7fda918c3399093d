/*
 * Holds the panel's state in plain members so that tests can read it without a window. Setters
 * write to arrays indexed by control or frame and to a map keyed by field, and the getters read
 * the same storage back. Raise and Show calls leave just a count or an appended value. A field's
 * entries, index and text share one record, so choosing a list entry also changes the text.
 */
#pragma once
// A panel form without windows: remembers what the controller set, counts the events it raised.

#include "panel/panel_view.h"

#include <array>
#include <map>
#include <vector>

namespace duvra::panel::testing {

class FakePanelView final : public PanelView {
 public:
  void SetControlEnabled(Control c, bool enabled) override { enabled_[Index(c)] = enabled; }
  bool ControlEnabled(Control c) const override { return enabled_[Index(c)]; }
  void FocusControl(Control c) override { focused = c; }
  bool Checked(Control c) const override { return checked_[Index(c)]; }
  void setChecked(Control c, bool on) { checked_[Index(c)] = on; }
  void SetHighlightVisible(int frame, bool visible) override {
    // A frame outside 0 to kFrameCount - 1 is dropped here and reads back as not visible, so a bad
    // number never reaches the array.
    if (frame >= 0 && frame < kFrameCount) highlights[static_cast<std::size_t>(frame)] = visible;
  }
  bool HighlightVisible(int frame) const override {
    return frame >= 0 && frame < kFrameCount && highlights[static_cast<std::size_t>(frame)];
  }
  void SetLogVisible(bool visible) override { logShown = visible; }
  bool LogVisible() const override { return logShown; }
  void SetFieldEnabled(Field field, bool enabled) override { fields[field].enabled = enabled; }
  bool FieldEnabled(Field field) const override { return Of(field).enabled; }
  void SetListEntries(Field list, const std::vector<std::string>& entries) override {
    fields[list].entries = entries;
    // The old index may not fit the new entries, so the selection is cleared; the text stays as it
    // was.
    SetListIndex(list, -1);
  }
  std::vector<std::string> ListEntries(Field list) const override { return Of(list).entries; }
  void SetListIndex(Field list, int index) override {
    auto& f = fields[list];
    // With three entries, index 2 is kept, while 3 or -5 becomes -1 and leaves the text alone.
    f.index = index >= 0 && index < static_cast<int>(f.entries.size()) ? index : -1;
    if (f.index >= 0) f.text = f.entries[static_cast<std::size_t>(f.index)];
  }
  int ListIndex(Field list) const override { return Of(list).index; }
  void SetFieldText(Field field, std::string_view text) override { fields[field].text = text; }
  std::string FieldText(Field field) const override { return Of(field).text; }
  void RaiseReshape() override { ++reshapes; }
  void RaiseHeightChange(float height) override { heights.push_back(height); }
  void ShowProjectForm() override { ++projectFormsShown; }
  void ShowProfileDesigner() override { ++designersShown; }
  void ShowTable(session::TableRequest table) override { tablesShown.push_back(table); }
  void ShowImportForm() override { ++importFormsShown; }
  bool ImportChoiceSelected() const override { return importChosen; }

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
  // Uses find because operator[] would insert and cannot be called in a const method. A field not
  // yet set reads as enabled, without entries, at index -1 and with empty text.
  FieldState Of(Field field) const {
    auto found = fields.find(field);
    return found == fields.end() ? FieldState{} : found->second;
  }
  // Controls start disabled and unchecked, unlike fields, which start enabled.
  std::array<bool, kControlCount> enabled_{};
  std::array<bool, kControlCount> checked_{};
};

}  // namespace duvra::panel::testing
