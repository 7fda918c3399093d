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

  virtual void setControlEnabled(Control control, bool enabled) = 0;
  virtual bool controlEnabled(Control control) const = 0;
  virtual void focusControl(Control control) = 0;
  virtual bool checked(Control checkBox) const = 0;

  // Highlight frame n of the guided steps.
  virtual void setHighlightVisible(int frame, bool visible) = 0;
  virtual bool highlightVisible(int frame) const = 0;

  virtual void setLogVisible(bool visible) = 0;
  virtual bool logVisible() const = 0;

  // Lists and boxes. Setting an index selects quietly: the controller runs the choice handling.
  virtual void setFieldEnabled(Field field, bool enabled) = 0;
  virtual bool fieldEnabled(Field field) const = 0;
  virtual void setListEntries(Field list, const std::vector<std::string>& entries) = 0;
  virtual std::vector<std::string> listEntries(Field list) const = 0;
  virtual void setListIndex(Field list, int index) = 0;  // -1: no entry
  virtual int listIndex(Field list) const = 0;
  virtual void setFieldText(Field field, std::string_view text) = 0;
  virtual std::string fieldText(Field field) const = 0;

  // Events to the host window, raised synchronously.
  virtual void raiseReshape() = 0;
  virtual void raiseHeightChange(float heightTwips) = 0;
  // The project form, modeless; a host without one does nothing.
  virtual void showProjectForm() {}
  // The import window, modeless; a host without one does nothing.
  virtual void showImportForm() {}
  // The import window has its "I M P O R T" choice selected (it has, as it opens); a host
  // without one answers yes.
  virtual bool importChoiceSelected() const { return true; }
  // The profile designer's window on the solved network; a host without one does nothing.
  virtual void showProfileDesigner() {}
  // The table window with a table loaded, modeless; a host without one does nothing.
  virtual void showTable(session::TableRequest) {}
  // The as-built window, modeless; a host without one does nothing.
  virtual void showAsbuiltWindow() {}
  // The output configuration window, modeless; a host without one does nothing.
  virtual void showOutputConfig() {}
};

}  // namespace duvra::panel
