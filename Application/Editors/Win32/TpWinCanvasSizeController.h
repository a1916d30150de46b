#pragma once

#include "Application/Editors/TpCanvasSizeController.h"
#include "Components/Platform/Base/Base.h"

class TpWin32CanvasSizeDialog;

/// The Canvas Size dialog on this platform: maps the controller's display
/// operations onto the controls of dialog template 2500 and the controls'
/// notifications back onto the controller.
/// Threads: UI thread.
class TpWinCanvasSizeController : public TpCanvasSizeController {
public:
    TpWinCanvasSizeController();
    ~TpWinCanvasSizeController() override;

    /// Modal under the window controller's main window; true on OK. False
    /// at once for a window controller of another platform.
    bool runDialog(TpSketchWindowController* window) override;
    /// The dialog modal under that window; true on OK.
    bool runModal(HWND parent);
    void reset() override;
    void showCurrentSize(const ktString::IString& width, const ktString::IString& height,
                         const ktString::IString& memory) override;
    void showNewSize(float width, int32_t widthUnit, float height, int32_t heightUnit) override;
    void readNewSize(float& width, int32_t& widthUnit, float& height, int32_t& heightUnit) override;
    void showNewMemorySize(const ktString::IString& text) override;
    void showAnchorArrows(const int32_t codes[9]) override;
    /// A warning balloon on the field, the message box when none can show.
    void showWidthError(const ktString::IString& title, const ktString::IString& text) override;
    void showHeightError(const ktString::IString& title, const ktString::IString& text) override;

    // Notifications of the dialog.
    void onEditChanged(int32_t id);
    void onEditKillFocus(int32_t id);
    void onUnitChanged(int32_t id);
    void onAnchorClicked(int32_t id);
    /// The arrow code of a grid cell, 5 (blank) outside 0..8.
    int32_t arrowCode(int32_t cell) const;

    /// The list row of a unit and back: percent first, then pixels,
    /// inches, cm, mm; no row reads as pixels.
    static int32_t unitToRow(int32_t unit);
    static int32_t rowToUnit(int32_t row);

    /// The dialog while it runs (tests drive it through it).
    TpWin32CanvasSizeDialog* dialog() const { return dialog_; }

private:
    void fillUnitList(int32_t id);
    void selectUnit(int32_t id, int32_t unit);
    int32_t readUnit(int32_t id) const;
    void setEditValue(int32_t id, float value, int32_t unit);
    float readField(int32_t id) const;
    void showFieldError(int32_t id, bool width, const ktString::IString& title,
                        const ktString::IString& text);

    TpWin32CanvasSizeDialog* dialog_ = nullptr;
    bool updating_ = false;
    bool widthDirty_ = false;
    bool heightDirty_ = false;
    int32_t arrowCodes_[9] = {5, 5, 5, 5, 0, 5, 5, 5, 5};
};

/// A new controller for the window controller's Canvas Size command.
TpWinCanvasSizeController* createCanvasSizeController();
