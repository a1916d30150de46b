#pragma once

#include "Application/PaneViews/BrushLibrary/TpBrushItemInfo.h"
#include "Components/UI/ktUIWindowLayoutItem.h"

#include <cstdint>

class TpBrushItemImageRep;

/// One 40 x 40 brush icon slot of the brush pane: remembers the preset it
/// shows (-1: an empty slot) and is drawn by a TpBrushItemImageRep. The
/// layouts refill slots in place when the library changes instead of making
/// new ones. The pane does its own press, drag and release handling on
/// icons; what it hands on, the item answers as handled, a release
/// selecting the preset.
/// Threads: UI thread only.
class TpBrushLayoutItem : public ktUI::WindowLayoutItem {
public:
    static constexpr int kItemSize = 40;

    TpBrushLayoutItem(const ktString::CString& name, int32_t presetId);
    ~TpBrushLayoutItem() override;

    /// A new slot of 40 x 40 for the record with a fresh "BrushRep" look
    /// holding its four icon names; named "<owner>.<index>".
    static TpBrushLayoutItem* fromInfo(const ktString::CString& ownerName, int index,
                                       const TpBrushItemInfo& info);

    /// A press or any motion does nothing; a release selects the preset.
    /// Every event counts as handled.
    bool onMouse(ktUI::MouseEvent& event) override;
    /// Not handled.
    bool onLeave() override;

    int32_t presetId() const { return presetId_; }
    void setPresetId(int32_t presetId) { presetId_ = presetId; }
    /// Takes the record's id and label; the look drops its pictures and
    /// takes the record's icon names (read again at the next draw).
    void assign(const TpBrushItemInfo& info);
    /// The label becomes the library's display name of the preset.
    void refreshLabel();
    /// Asks the brush pane to make the preset the current brush.
    void selectPreset();
    /// The look as a brush icon look, or null.
    TpBrushItemImageRep* imageRep() const;

private:
    int32_t presetId_;
};
