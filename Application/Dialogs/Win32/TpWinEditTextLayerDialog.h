#pragma once

#include "Application/Shell/Win32/TpWin32Dialog.h"
#include "Components/PaintCore/Memory/Resource.h"

#include <memory>

class LayerTextObj;
class TpWinRichEditControlManager;
struct TextRunStyle;

/// The modal "Edit Text Layer" dialog (template 2509): a rich edit control
/// for the text, a font list, a size list, bold, italic, underline and
/// strike-out buttons, a colour swatch that opens the colour chooser, OK
/// and Cancel. The text travels into and out of the control as rich text.
/// Ownership: made on the stack for one run.
/// Threads: UI thread.
class TpWinEditTextLayerDialog : public TpWin32Dialog {
public:
    static constexpr int32_t kTemplateId = 2509;
    enum : int32_t {
        kText = 1018,
        kFontList = 1019,
        kSizeList = 1020,
        kBold = 1021,
        kItalic = 1022,
        kUnderline = 1023,
        kStrikeOut = 1024,
        kSwatch = 1026,
    };

    /// Edits the object (a new empty one when null: the dialog is then
    /// titled "Add Text Layer").
    explicit TpWinEditTextLayerDialog(LayerTextObj* text);
    ~TpWinEditTextLayerDialog() override;

    /// Modal; true when it ended with OK.
    bool run(HWND parent);
    /// After OK the edited object (none when the text could not be read).
    LayerTextObj* textObject() const { return text_.get(); }
    COLORREF swatchColor() const { return swatchColor_; }
    TpWinRichEditControlManager* richEdit() const { return richEdit_.get(); }

    /// The custom colours of the colour chooser, kept for the process.
    static COLORREF* customColors();

    INT_PTR onInitDialog() override;
    INT_PTR onCommand(int32_t code, int32_t id) override;
    bool onNotify(NMHDR* header, LRESULT& result) override;
    HBRUSH onCtlColor(HDC dc, HWND control, int32_t kind) override;
    void onGetMinMaxInfo(MINMAXINFO* info) override;
    void onSize(int32_t width, int32_t height) override;

private:
    void setUpRichEdit();
    void fillFontList();
    void fillSizeList();
    void initColorSwatch();
    void setUpStyleButtons();
    void setSwatchColor(COLORREF color);
    void applyListSelection();
    /// An emptied or out-of-range size field shows the selection's size
    /// again (the last run's, or the default, when the selection has none).
    void showKeptSize();
    void chooseColor();
    void accept();
    const TextRunStyle* lastRunStyle() const;

    ResourceRef<LayerTextObj> text_;
    /// Made without a text object: a new text layer is being written.
    bool adding_ = false;
    std::unique_ptr<TpWinRichEditControlManager> richEdit_;
    COLORREF swatchColor_ = 0;
    int32_t lastClientWidth_ = 0;
    int32_t lastClientHeight_ = 0;
    HBRUSH swatchBrush_ = nullptr;
    HFONT buttonFonts_[4] = {};
};
