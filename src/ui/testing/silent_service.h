#pragma once
// A ui::Service that answers every box with its default, as a user pressing Enter would, declines
// every input request, gives `point` to every point request and `fileName` to every file dialog
// (none when empty), never sees Esc and shows nothing. For benchmarks and
// tests that drive a command end to end and do not check its dialogue.

#include "ui/service.h"

#include <optional>
#include <string>
#include <string_view>

namespace duvra::ui::testing {

class SilentService final : public Service {
 public:
  MessageAnswer message(std::string_view text, MessageButtons buttons,
                        DefaultButton defaultButton) override;
  std::optional<std::string> inputText(std::string_view, std::string_view) override { return {}; }
  std::optional<std::string> openFileName(const FileRequest&) override { return Chosen(); }
  std::optional<std::string> saveFileName(const FileRequest&) override { return Chosen(); }
  std::optional<Point> getPoint(const PointRequest&) override { return point; }
  void showDrawingWindow() override {}
  void showProgramWindow() override {}
  void acquireKeyboard() override {}
  bool cancelKeyPressed() override { return false; }
  void beginCommand() override {}
  void endCommand() override {}

  std::string lastMessage;     // the text of the last box, for an error report
  std::string fileName;        // what the file dialogs give; empty: they are cancelled
  std::optional<Point> point;  // what the point requests give; empty: they are cancelled

 private:
  std::optional<std::string> Chosen() const {
    if (fileName.empty()) return std::nullopt;
    return fileName;
  }
};

}  // namespace duvra::ui::testing
