#pragma once

#include "Components/Base/Utility/ktDynArray.h"
#include "Components/UI/ktUIWindowLayout.h"

#include <cstdint>

class TpLayerDoubleStateLayoutItem;
class TpLayerLayoutItem;
class TpLayersLayout;

namespace ktUI {
class Image;
class MouseEvent;
class WindowUpdateContext;
} // namespace ktUI

/// One layer of the layer pane: the layer's picture as the row's
/// background, the eye and the colour label on the left, and, while it is
/// the current row, the marking-menu mark, the opacity slider, the
/// transparency lock and the move handle. 150 x 66 at the default scale;
/// the items sit at x 2, 45, 105 and 121. Made and numbered by the list.
/// Threads: UI thread only.
class TpLayerLayout : public ktUI::WindowLayout {
public:
    explicit TpLayerLayout(TpLayersLayout* list);
    ~TpLayerLayout() override;

    /// Shows the layer's state: picture (when new, or forced unless this is
    /// the current row while updates are blocked), colour label, the
    /// current row's tools, the toggles' states and the opacity.
    void refresh(bool force);
    void renderThumbnail(bool highlighted);
    /// The row's picture for the drag cursor.
    kt::RefPtr<ktUI::Image> dragImage();
    /// A drag by the move handle: the picture highlighted while it lasts.
    void beginDrag();
    void endDrag();
    /// The fill 15 x trunc(f x 64) and its mark at y trunc(f x 59).
    void showOpacity(float opacity, bool invalidate);
    bool isCurrentRow() const;
    void setColorLabelImage(int32_t label);
    ktString::IString visibilityLabel() const;
    ktString::IString lockLabel() const;

    bool visitUpdate(ktUI::WindowUpdateContext& context) override;
    bool onMouse(ktUI::MouseEvent& event) override;
    bool onLeave() override;

    int32_t layerPosition() const { return position_; }
    void setLayerPosition(int32_t position) { position_ = position; }
    int state() const { return state_; }
    void setState(int state) { state_ = state; }
    void setDropFlags(bool above, bool below) {
        dropAbove_ = above;
        dropBelow_ = below;
    }
    bool dropAbove() const { return dropAbove_; }
    bool dropBelow() const { return dropBelow_; }
    int32_t shownLabel() const { return shownLabel_; }

    TpLayerDoubleStateLayoutItem* eye() const { return eye_; }
    TpLayerDoubleStateLayoutItem* lock() const { return lock_; }
    TpLayerLayoutItem* colorLabel() const { return colorLabel_; }
    TpLayerLayoutItem* moveHandle() const { return moveHandle_; }
    ktUI::WindowLayout* opacitySlider() const { return opacitySlider_; }
    ktUI::WindowLayout* opacityFill() const { return opacityFill_; }
    ktUI::WindowLayoutItem* opacityMark() const { return opacityMark_; }

private:
    void onEyeToggled(bool on);
    void onLockToggled(bool on);
    void onColorLabelPointer(ktUI::MouseEvent& event);

    TpLayersLayout* list_;
    int state_ = 0;
    int32_t position_ = 0;
    TpLayerDoubleStateLayoutItem* eye_ = nullptr;
    TpLayerDoubleStateLayoutItem* lock_ = nullptr;
    TpLayerLayoutItem* menuMark_ = nullptr;
    ktUI::WindowLayout* opacitySlider_ = nullptr;
    ktUI::WindowLayout* opacityFill_ = nullptr;
    ktUI::WindowLayoutItem* opacityMark_ = nullptr;
    TpLayerLayoutItem* moveHandle_ = nullptr;
    TpLayerLayoutItem* colorLabel_ = nullptr;
    ktDynArrayOf<ktUI::WindowLayoutItem*> currentOnly_;
    int32_t shownLabel_ = 0;
    bool dropAbove_ = false;
    bool dropBelow_ = false;
};
