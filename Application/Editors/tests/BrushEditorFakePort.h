/*
 * Stands in for the brush library and brush tool behind TpBrushEditorPort, entirely in memory.
 * Parameter lookups read two maps that a test fills beforehand, and storing writes back into one
 * of them. Requests that would act on the tool, the panes or a dialog are only counted or appended
 * to public vectors, in call order. A test sets `current` and the maps, runs the code under test,
 * then checks the maps and logs.
 */
#pragma once

#include "Application/Editors/TpBrushEditorPort.h"

#include <map>
#include <string>
#include <vector>

namespace BrushEditorTest {

using ktString::IString;

inline std::string brushEditorUtf8(const IString& s) {
    return s.asUTF8();
}

// A preset library of plain records and a brush tool that remembers what
// it was asked; texts are their English selves.
class FakeBrushEditorPort : public TpBrushEditorPort {
public:
    int32_t currentBrushId() const override { return current; }
    void selectBrushPreset(int32_t id) override { selected.push_back(id); }
    void setCaptureMode(int32_t kind) override { captureModes.push_back(kind); }
    bool hasPreset(int32_t id) const override { return records.count(id) != 0; }
    // An unknown id gives default-constructed parameters. Using find instead of operator[] keeps
    // the lookup from adding a record, which would make hasPreset answer true afterwards.
    TpBrushParameters parameters(int32_t id) const override {
        auto it = records.find(id);
        return it == records.end() ? TpBrushParameters() : it->second;
    }
    TpBrushParameters defaultParameters(int32_t id) const override {
        auto it = factory.find(id);
        return it == factory.end() ? TpBrushParameters() : it->second;
    }
    // Replaces the whole live record, or creates it. The factory map is left alone, so a test can
    // tell a reset from a revert.
    void storeParameters(int32_t id, const TpBrushParameters& p) override { records[id] = p; }
    IString displayName(int32_t id) const override {
        IString name;
        name.format(u"Brush %d", id);
        return name;
    }
    bool isFloodFill(int32_t id) const override { return id == floodFillId; }
    void commitToolEdits() override { ++commits; }
    void suspendCurrentTool() override { ++suspends; }
    // An empty name stays empty instead of turning into the bare folder, while "mine.png" becomes
    // "/icons/mine.png".
    IString iconFile(const IString& name) override {
        return name.isEmpty() ? IString() : IString(u"/icons/") + name;
    }
    IString defaultIconFile(const TpBrushParameters&) override { return IString(u"default.png"); }
    IString textureIconFile(const IString& name) override { return IString(u"/tex/") + name; }
    void makeShapeIcons(const IString& name) override {
        shapeIcons.push_back(brushEditorUtf8(name));
    }
    void refreshPenPressureDialog() override { ++penRefreshes; }
    void showBrushPane(bool attach, bool) override { paneShows.push_back(attach); }
    void updateBrushPalette(bool shown) override { paletteUpdates.push_back(shown); }
    void setColorlessBlenderState(bool on) override { colorlessState = on; }
    void refreshStampRenderer() override { ++stampRefreshes; }
    void refreshMarkingMenuCommand(int32_t id) override { menuCommands.push_back(id); }
    void showWarning(const IString& text) override { warnings.push_back(brushEditorUtf8(text)); }
    IString localized(const char16_t* english) override { return IString(english); }
    bool mayReplaceFile(const IString&) override { return false; }

    int32_t current = 1;
    // Matches no brush id until a test sets it, so by default no brush counts as a flood fill.
    int32_t floodFillId = -1;
    std::map<int32_t, TpBrushParameters> records, factory;
    std::vector<int32_t> selected, captureModes, menuCommands;
    std::vector<bool> paneShows, paletteUpdates;
    std::vector<std::string> shapeIcons, warnings;
    int commits = 0, suspends = 0, penRefreshes = 0, stampRefreshes = 0;
    bool colorlessState = false;
};

} // namespace BrushEditorTest
