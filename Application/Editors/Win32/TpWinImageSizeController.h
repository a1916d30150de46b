#pragma once

#include "Application/Editors/TpImageSizeController.h"
#include "Components/Platform/Base/Base.h"

class TpWin32ImageSizeDialog;

/// The Image Size dialog on this platform: maps the controller's display
/// operations onto the controls of dialog template 2600 and the controls'
/// notifications back onto the controller.
/// Threads: UI thread.
class TpWinImageSizeController : public TpImageSizeController {
public:
    // The edit fields; each list sits right of its field (id + 1).
    static constexpr int32_t kPixelWidthField = 1001;
    static constexpr int32_t kPixelHeightField = 1003;
    static constexpr int32_t kDocumentWidthField = 1006;
    static constexpr int32_t kDocumentHeightField = 1008;
    static constexpr int32_t kResolutionField = 1011;
    static constexpr int32_t kPixelDimensionsGroup = 1000;
    static constexpr int32_t kKeepProportionsBox = 1013;
    static constexpr int32_t kResampleBox = 1014;

    TpWinImageSizeController();
    ~TpWinImageSizeController() override;

    /// Modal under the window controller's main window; true on OK. False
    /// at once for a window controller of another platform.
    bool runDialog(TpSketchWindowController* window) override;
    /// The dialog modal under that window; true on OK.
    bool runModal(HWND parent);
    void reset() override;

    void showPixelWidth(float value, int32_t unit) override;
    void showPixelHeight(float value, int32_t unit) override;
    void readPixelSize(float& width, int32_t& widthUnit, float& height,
                       int32_t& heightUnit) override;
    void showPixelDimensionsTitle(const ktString::IString& text) override;
    void showDocumentWidth(float value, int32_t unit) override;
    void showDocumentHeight(float value, int32_t unit) override;
    void readDocumentSize(float& width, int32_t& widthUnit, float& height,
                          int32_t& heightUnit) override;
    void showResolution(float value, int32_t unit) override;
    void readResolution(float& value, int32_t& unit) override;
    void showKeepProportions(bool on) override;
    void showResample(bool on) override;
    /// A warning balloon on the field, the message box when none can show;
    /// then the field takes the focus.
    void showPixelWidthError(const ktString::IString& title,
                             const ktString::IString& text) override;
    void showPixelHeightError(const ktString::IString& title,
                              const ktString::IString& text) override;
    void showDocumentWidthError(const ktString::IString& title,
                                const ktString::IString& text) override;
    void showDocumentHeightError(const ktString::IString& title,
                                 const ktString::IString& text) override;
    void showResolutionError(const ktString::IString& title,
                             const ktString::IString& text) override;

    // Notifications of the dialog.
    void onEditChanged(int32_t id);
    void onEditKillFocus(int32_t id);
    void onUnitChanged(int32_t id);

    /// The list rows of a unit and back. The resolution list holds
    /// pixels/inch, /cm, /mm; the others percent first, then pixels,
    /// inches, cm, mm. A unit the list lacks selects no row; no row reads
    /// as pixels.
    static int32_t unitToRow(int32_t listId, int32_t unit);
    static int32_t rowToUnit(int32_t listId, int32_t row);

    /// The dialog while it runs (tests drive it through it).
    TpWin32ImageSizeDialog* dialog() const { return dialog_; }

private:
    void fillUnitLists();
    void selectUnit(int32_t listId, int32_t unit);
    int32_t readUnit(int32_t listId) const;
    void setEditValue(int32_t id, float value, int32_t unit);
    void showField(int32_t id, float value, int32_t unit);
    /// The field's number; `empty` when nothing could be read.
    float readField(int32_t id, float empty) const;
    /// False when the dialog is gone; the error went to the message box.
    bool showFieldBalloon(int32_t id, const ktString::IString& title,
                          const ktString::IString& text);
    void focusField(int32_t id);
    /// Index of the field's dirty flag, -1 for another id.
    static int32_t fieldIndex(int32_t id);

    TpWin32ImageSizeDialog* dialog_ = nullptr;
    bool updating_ = false;
    bool dirty_[5] = {};
};

/// A new controller for the window controller's Image Size command.
TpWinImageSizeController* createImageSizeController();
