#pragma once

#include "Application/Input/TpGestureNotificationCenter.h"

#include "Components/Platform/Window/Windows.h"

/// The system's notification centre: each notification is sent to the main
/// window (nothing while there is none). The answer to WM_APP+11 fills the
/// seven floats its lParam points to with the view's offset, zoom,
/// rotation, centre and 1 when two fingers may turn it.
class TpWinGestureNotificationCenter : public TpGestureNotificationCenter {
public:
    /// The main window, filled by the program.
    static HWND (*&mainWindow())();

protected:
    void transformBegan(TpGestureStartView& start) override;
    void transformChanged(const ViewTransform& transform) override;
    void transformEnded() override;
    void doubleTapDelivered() override;
};
