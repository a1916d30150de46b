#pragma once

#include "Application/Tools/TpTool.h"

/// Fills the region around a tapped point with the brush colour. Two
/// instances exist: "FloodFillTool" (id 6) fills by the current layer's own
/// pixels, "FloodFillAllTool" (id 7) by what all visible layers show. One
/// of them is current while its pseudo-brush preset ("floodFill",
/// "floodFillAll") is chosen. Each tap performs one "FloodFill" action,
/// one undo step; the tool only gathers the seed, the tolerance and the
/// colour, and refuses layers that cannot be painted (locked, hidden,
/// text), showing the refusal cursor over them.
///
/// Ownership: the tool manager owns both.
/// Threads: UI thread.
class TpFloodFillTool : public TpTool {
public:
    static constexpr int kId = 6;
    static constexpr int kAllLayersId = 7;

    TpFloodFillTool(ktToolManager* manager, bool fillAll);
    ~TpFloodFillTool() override;

    bool activate() override;
    bool deactivate() override;
    /// The refusal cursor (13) over a layer that cannot be filled, the fill
    /// cursor (14) otherwise; the position is not used.
    void updateCursor(float x, float y) override;
    int id() const override { return fillAll_ ? kAllLayersId : kId; }
    const char* name() const override { return fillAll_ ? "FloodFillAllTool" : "FloodFillTool"; }
    ktString::IString modeImageName() const override;

    void onDown(const TpPenEvent& event);
    void onUp(const TpPenEvent& event);
    void onMove(const TpPenEvent& event);
    void onDrag(const TpPenEvent& event);

    bool fillsAllLayers() const { return fillAll_; }

private:
    ktRTB::Connection* downConnection_ = nullptr;
    ktRTB::Connection* upConnection_ = nullptr;
    ktRTB::Connection* moveConnection_ = nullptr;
    ktRTB::Connection* dragConnection_ = nullptr;
    bool fillAll_;
};
