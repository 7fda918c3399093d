#pragma once
// While a command runs on the user-interface thread it lets Qt process events at its Esc polls.
// This filter makes those polls safe: an Esc press is latched for the command to read, and every
// other key, mouse or close input to the program's windows is dropped, so that a button cannot
// start a second command inside the first. Dialogs and point picks that the command itself opens
// are interactions: input passes while one is open.

#include <QObject>

namespace duvra::ui::qt {

class EscapeLatch final : public QObject {
  Q_OBJECT
 public:
  // Installs itself on the application; removed when destroyed.
  explicit EscapeLatch(QObject* parent = nullptr);
  ~EscapeLatch() override;

  void beginCommand() { ++commandDepth_; }
  void endCommand();
  bool commandRunning() const { return commandDepth_ > 0; }

  void beginInteraction() { ++interactionDepth_; }
  void endInteraction();

  void clear() { latched_ = false; }
  bool latched() const { return latched_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int commandDepth_ = 0;
  int interactionDepth_ = 0;
  bool latched_ = false;
};

// Input passes to the windows while one of these lives (a dialog or pick opened by a command).
class InteractionScope {
 public:
  explicit InteractionScope(EscapeLatch& latch) : latch_(latch) { latch_.beginInteraction(); }
  ~InteractionScope() { latch_.endInteraction(); }
  InteractionScope(const InteractionScope&) = delete;
  InteractionScope& operator=(const InteractionScope&) = delete;

 private:
  EscapeLatch& latch_;
};

}  // namespace duvra::ui::qt
