#pragma once
// What the panel controller needs of the panel's form. The Qt panel implements it; the controller
// holds the command logic and never touches Qt.

#include "panel/controls.h"
#include "session/command_call.h"

#include <string>
#include <string_view>
#include <vector>

namespace duvra::panel {

class PanelView {
 public:
  virtual ~PanelView() = default;

  virtual void SetControlEnabled(Control control, bool enabled) = 0;
  virtual bool ControlEnabled(Control control) const = 0;
  virtual void FocusControl(Control control) = 0;
  virtual bool Checked(Control checkBox) const = 0;

  // Highlight frame n of the guided steps.
  virtual void SetHighlightVisible(int frame, bool visible) = 0;
  virtual bool HighlightVisible(int frame) const = 0;

  virtual void SetLogVisible(bool visible) = 0;
  virtual bool LogVisible() const = 0;

  // Lists and boxes. Setting an index selects quietly: the controller runs the choice handling.
  virtual void SetFieldEnabled(Field field, bool enabled) = 0;
  virtual bool FieldEnabled(Field field) const = 0;
  virtual void SetListEntries(Field list, const std::vector<std::string>& entries) = 0;
  virtual std::vector<std::string> ListEntries(Field list) const = 0;
  virtual void SetListIndex(Field list, int index) = 0;  // -1: no entry
  virtual int ListIndex(Field list) const = 0;
  virtual void SetFieldText(Field field, std::string_view text) = 0;
  virtual std::string FieldText(Field field) const = 0;

  // Events to the host window, raised synchronously.
  virtual void RaiseReshape() = 0;
  virtual void RaiseHeightChange(float heightTwips) = 0;
  // The project form, modeless; a host without one does nothing.
  virtual void ShowProjectForm() {}
  // The import window, modeless; a host without one does nothing.
  virtual void ShowImportForm() {}
  // The import window has its "I M P O R T" choice selected (it has, as it opens); a host
  // without one answers yes.
  virtual bool ImportChoiceSelected() const { return true; }
  // The profile designer's window on the solved network; a host without one does nothing.
  virtual void ShowProfileDesigner() {}
  // The table window with a table loaded, modeless; a host without one does nothing.
  virtual void ShowTable(session::TableRequest) {}
  // The as-built window, modeless; a host without one does nothing.
  virtual void ShowAsbuiltWindow() {}
  // The output configuration window, modeless; a host without one does nothing.
  virtual void ShowOutputConfig() {}
};

}  // namespace duvra::panel
