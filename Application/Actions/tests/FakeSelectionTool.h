/*
 * Stands in for a selection tool and records calls instead of selecting. Commands append a line to
 * one list shared by all instances, so a test can check the order of calls across several tools.
 * Undo groups are counted per instance instead, and the query methods answer from fields the test
 * sets.
 */
#pragma once

#include "Application/Actions/TpSelectionTool.h"
#include "Application/Actions/TpUndoBridge.h"

#include <string>
#include <utility>
#include <vector>

namespace actionstest {

/// A selection tool that notes, in one list shared by every instance, what
/// it is asked ("<name> <call>"); its undo groups are real groups of the
/// process's undo manager.
class FakeSelectionTool : public TpSelectionTool {
public:
    explicit FakeSelectionTool(std::string name) : name_(std::move(name)) {}
    virtual ~FakeSelectionTool() = default;

    void beginSelecting() override { note("begin"); }
    void endSelecting() override { note("end"); }
    void penDown(float, float) override { note("down"); }
    void penDrag(float, float) override { note("drag"); }
    void penUp(float, float) override { note("up"); }
    // Opens a real group but adds no line to `calls()`; only the counter shows it.
    void beginUndoGroup(const char* name) override {
        ++groupsOpened;
        (void)newUndoGroup(name);
    }
    // Only counts; a test compares this with `groupsOpened` to see that the calls pair up.
    void endUndoGroup() override { ++groupsClosed; }
    bool isModeFlagSet() const override { return modeFlag; }
    void commit() override { note("commit"); }
    void commitAndResetPuck() override { note("commitAndResetPuck"); }
    void paste(ilImage*) override { note("paste"); }
    void selectAll() override { note("selectAll"); }
    void cropToSelection() override { note("crop"); }
    bool hasSelection() const override { return selected; }
    void copyLayer() override { note("copyLayer"); }
    void copyMerged() override { note("copyMerged"); }
    void cut() override { note("cut"); }
    void clearSelection() override { note("clear"); }
    void setMaskImage(ilImage*) override { note("setMaskImage"); }
    void setOrigLayerImage(ilImage*) override { note("setOrigLayerImage"); }
    // Has no state to offer and leaves no line in the list.
    TpSelectionState* captureState() override { return nullptr; }
    void restoreState(const TpSelectionState&) override { note("restoreState"); }
    void setTransforms(const TpAffineMatrix&, const TpAffineMatrix&) override {
        note("setTransforms");
    }
    void applyTransform(const TpAffineMatrix&) override { note("applyTransform"); }

    // Lives as long as the process, so lines from an earlier test remain until someone clears the
    // list.
    static std::vector<std::string>& calls() {
        static std::vector<std::string> list;
        return list;
    }

    bool selected = false;
    bool modeFlag = false;
    int groupsOpened = 0;
    int groupsClosed = 0;

private:
    // Hides the free `actionstest::note`, so calls in this class go to `calls()` and not to the
    // timed log. A tool named "a" that is told to begin adds "a begin".
    void note(const char* what) { calls().push_back(name_ + " " + what); }

    std::string name_;
};

} // namespace actionstest
