#include "program.h"

#include "cadview/drawing_files.h"
#include "model/settings.h"
#include "project/infiltration_table.h"

namespace duvra::app {

Program::Program()
    : session_(std::make_unique<panel::Session>()), ui_(std::make_unique<ui::qt::QtService>())
{
    mainWindow_ = std::make_unique<panel::MainWindow>(*session_, *ui_);
    ui_->setProgramWindow(mainWindow_.get());
    drawingWindow_ = std::make_unique<cadview::DrawingWindow>(session_->cad, *ui_);
    ui_->setPointPicker(drawingWindow_.get());
    drawingWindow_->setDrawingFiles(cadview::dxfDrawingFiles());
}

Program::~Program()
{
    ui_->setPointPicker(nullptr);
    drawingWindow_.reset();
    mainWindow_.reset();
}

void Program::show(const QString& drawing)
{
    mainWindow_->show();
    const QRect main = mainWindow_->frameGeometry();
    drawingWindow_->move(main.right() + 1, main.top());
    drawingWindow_->show();
    if (!drawing.isEmpty()) drawingWindow_->openDrawing(drawing);
    mainWindow_->raise();
    // The infiltration coefficients start from the last saved table, not only the built-in one.
    const std::string problem =
        project::LoadInfiltrationFile(session_->criteria, model::StandardProgramFolders());
    if (!problem.empty()) static_cast<ui::Service&>(*ui_).message(problem);
}

}  // namespace duvra::app
