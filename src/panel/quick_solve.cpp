#include "panel/quick_solve.h"

#include "engine/data_check.h"
#include "engine/flows.h"
#include "engine/hydraulics.h"
#include "engine/line_design.h"
#include "engine/manhole_types.h"
#include "engine/sheet_layout.h"
#include "support/numbers.h"

namespace duvra::panel {

namespace {

using engine::StepOutcome;

// Flows and velocities of one line at its given slope. False when the line design was stopped.
bool RecomputeLine(engine::EngineContext& ctx, int32_t i)
{
    auto& line = ctx.Line(i);
    auto& result = ctx.Result(i);
    engine::ComputeDesignFlows(ctx, i);
    if (line.concTime > 0) engine::DesignLine(ctx, i);
    line.invertDown = line.invertUp - line.slope * line.length;
    ctx.services.SetProgress(static_cast<int>(support::Fix(100.0 * i / ctx.LineCount())));

    const double ratio = engine::ComputeFlowRatio(ctx, result.qDesign, i).value_or(0.0);
    if (ratio >= 1.0) return true;  // at or above full: the velocities stay as they were
    float fill = 0.0f;
    if (line.slope > 0) {
        engine::ComputeLineHydraulics(ctx, result.qDesign, result.vDesign, i, line.slope, line.diameter, fill);
    }
    if (ctx.state.abortFlag == "esc") {
        ctx.state.abortFlag = "err";
        return false;
    }
    if (line.slope > 0) {
        engine::ComputeLineHydraulics(ctx, result.qAvg2, result.vAvg2, i, line.slope, line.diameter, fill);
    }
    if (result.qMax1 > 0 && line.slope > 0) {
        engine::ComputeLineHydraulics(ctx, result.qMax1, result.vMax1, i, line.slope, line.diameter, fill);
    }
    return true;
}

// The first line that fails the invert or the missing-data check, with its message.
const char* FinalCheck(engine::EngineContext& ctx)
{
    for (int32_t i = 1; i <= ctx.LineCount(); ++i) {
        const auto& line = ctx.Line(i);
        const int32_t up = ctx.Link(i).mainUpLine;
        if (up > 0 && up <= ctx.LineCount()) {
            const float step = line.invertUp - ctx.Line(up).invertDown;
            if (step > 0.03f) return kInvertError;
        }
        if (line.diameter == 0 || line.slope == 0) return kCalculationError;
    }
    return nullptr;
}

}  // namespace

StepOutcome QuickSolve(engine::EngineContext& ctx)
{
    ctx.state.BeginCommand();
    ctx.services.LogText("Qsolve");
    ctx.panel.solveMode = "S";  // the data check keeps the start inverts and concentration times
    struct DesignModeAtEnd {
        model::PanelState& panel;
        ~DesignModeAtEnd() { panel.solveMode = "D"; }
    } designModeAtEnd{ctx.panel};

    int dataChecked = 0;
    const StepOutcome checked = engine::CheckNetworkData(ctx, dataChecked);
    if (checked != StepOutcome::Done) return checked;  // its message is shown; no flows on bad data

    for (int32_t i = 1; i <= ctx.LineCount(); ++i) {
        if (!RecomputeLine(ctx, i)) return StepOutcome::Cancelled;
    }
    if (const char* failure = FinalCheck(ctx)) {
        ctx.services.ShowMessage(failure);
        return StepOutcome::Failed;
    }
    engine::ClassifyManholes(ctx);
    engine::LayOutProfileSheets(ctx, 0);
    ctx.services.SetProgress(0);
    ctx.services.LogText("Qsolve...");
    return StepOutcome::Done;
}

}  // namespace duvra::panel
