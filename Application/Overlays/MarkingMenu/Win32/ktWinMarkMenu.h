#pragma once

#include "Application/Overlays/MarkingMenu/ktMarkMenu.h"

/// The marking menu on the screen: `popup` shows it under the pen in a
/// window of its own (`ktWinMarkPopup`), runs that window's loop and
/// answers the picked item's data or -1. Its items are the platform items;
/// the centre images serve every menu. UI thread only.
class ktWinMarkMenu : public ktMarkMenu {
public:
    ktWinMarkMenu() = default;

    /// Replaces the centre images of every menu, loaded through the image
    /// loader.
    void setCentreImages(const ktString::IString& normalName,
                         const ktString::IString& highlightedName) override;
    /// Centred on the screen point, moved onto the virtual screen first when
    /// `clampToScreen` is set.
    int popup(float x, float y, bool showOnClick) override;

    /// True when the last popup ended, nothing chosen, on a second press at
    /// its centre: the press and its click were the first half of a double
    /// click on whatever opened the menu.
    bool endedOnSecondPress() const { return endedOnSecondPress_; }
    void setEndedOnSecondPress(bool on) { endedOnSecondPress_ = on; }

protected:
    ktMarkImageItem* createImageItem() override;
    ktMarkTextItem* createTextItem() override;
    bool drawCentreImage(ktMarkRender& render, bool highlighted) override;

private:
    bool endedOnSecondPress_ = false;
};
