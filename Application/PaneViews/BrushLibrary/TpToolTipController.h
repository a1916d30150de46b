#pragma once

#include "Components/Base/Utility/ktString.h"

/// What shows tool tips for the parts of a view's picture: the picture
/// adds a rectangle (view coordinates) with its text, and clears them all
/// when it is drawn again.
/// Threads: UI thread only.
class TpToolTipController {
public:
    virtual ~TpToolTipController();
    virtual void addToolTip(int x, int y, int width, int height, const ktString::IString& text) = 0;
    virtual void clearToolTips() = 0;

protected:
    TpToolTipController() = default;
    TpToolTipController(const TpToolTipController&) = default;
    TpToolTipController& operator=(const TpToolTipController&) = default;
};
