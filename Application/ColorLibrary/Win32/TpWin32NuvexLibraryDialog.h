#pragma once

#include "Application/Shell/Win32/TpWin32Dialog.h"

#include <memory>

class TpNuvexLibraryController;
class TpWin32NuvexLibraryDibWindow;

/// The floating marker-colour library: a modeless dialog (template 2101,
/// "Nuvex Library") whose client area is exactly the library window, so it
/// grows and shrinks with the panel. It keeps its place as "Nuvex Library
/// Position"; a place where its title bar would be off every monitor gives
/// way to the top right of the main window (top left for the left-handed).
/// Closing it hides it the way the menu command does. It also shows the
/// panel's tool tips.
/// Ownership: owned by the Windows controller.
/// Threads: UI thread only.
class TpWin32NuvexLibraryDialog : public TpWin32Dialog {
public:
    static constexpr int32_t kTemplateId = 2101;

    explicit TpWin32NuvexLibraryDialog(TpNuvexLibraryController* controller);
    ~TpWin32NuvexLibraryDialog() override;

    INT_PTR onInitDialog() override;
    INT_PTR onClose() override;
    INT_PTR onCommand(int32_t, int32_t) override { return 1; }
    INT_PTR onHScroll(int32_t, int32_t, HWND) override { return 1; }
    INT_PTR onVScroll(int32_t, int32_t, HWND) override { return 1; }
    void onMove(int32_t x, int32_t y) override;

    /// The library window takes the panel's height; the dialog fits it.
    void relayout();
    /// The dialog keeps its top-left corner and takes the size that makes
    /// its client area the library window.
    void fitToChild();
    void restorePosition();
    /// A tip over the rectangle of the panel whose lower-left corner is
    /// (x, y) in panel points.
    void addPanelToolTip(int32_t x, int32_t y, int32_t width, int32_t height,
                         const ktString::IString& text);
    void clearPanelToolTips();
    void refreshPanel(bool rebuild);

    TpWin32NuvexLibraryDibWindow* libraryWindow() const { return window_.get(); }

private:
    TpNuvexLibraryController* controller_;
    std::unique_ptr<TpWin32NuvexLibraryDibWindow> window_;
    UINT_PTR nextToolTip_ = 0;
};
