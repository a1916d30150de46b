#pragma once

#include "Application/ColorLibrary/TpNuvexLibraryController.h"
#include "Components/Platform/Window/Windows.h"

#include <memory>

class TpWin32NuvexLibraryDialog;

/// The marker-colour library controller of the program: the portable
/// controller whose panel is the library dialog (owned), made hidden and
/// modeless over the main window.
/// Threads: UI thread only.
class TpWinNuvexLibraryController : public TpNuvexLibraryController {
public:
    /// The dialog is made over `owner`; none when it is null.
    TpWinNuvexLibraryController(NuvexColorLibrary& library, HWND owner);
    ~TpWinNuvexLibraryController() override;

    void addToolTip(int x, int y, int width, int height, const ktString::IString& text) override;
    void clearToolTips() override;
    void closeWindow() override;
    void show() override;
    void hide() override;
    bool isVisible() const override;
    void relayoutWindow() override;
    void refresh(bool rebuild) override;
    /// With the panel-interface bits (2 or 16): visibility from "Nuvex
    /// Library Visible", the panel rebuilt and put back in place.
    void onPreferencesResetDone(int32_t kinds) override;

    TpWin32NuvexLibraryDialog* dialog() const { return dialog_.get(); }

private:
    std::unique_ptr<TpWin32NuvexLibraryDialog> dialog_;
};
