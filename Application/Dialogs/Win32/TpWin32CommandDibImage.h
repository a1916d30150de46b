#pragma once

#include "Application/Dialogs/Win32/TpWin32LagoonDibImage.h"

/// One of the ten candidate icons of the Lagoon page: shows the candidate's
/// picture; a click gives it to the selected marking-menu spot. The ten
/// windows share one background colour.
///
/// Ownership: the preferences sheet. Threads: UI thread.
class TpWin32CommandDibImage : public TpWin32LagoonDibImage {
public:
    TpWin32CommandDibImage(TpLagoonEditorController& controller, TpWin32PreferencesSheet* sheet,
                           int32_t candidateIndex);

    void onPaint() override;
    void onPenDown(const TpPenEvent& event) override;
    int32_t candidateIndex() const { return candidateIndex_; }

private:
    int32_t candidateIndex_;
};

TpWin32CommandDibImage* createCommandIcon(int32_t x, int32_t y, int32_t width, int32_t height,
                                          int32_t candidateIndex, HWND parent,
                                          TpWin32PreferencesSheet* sheet,
                                          TpLagoonEditorController& controller);
