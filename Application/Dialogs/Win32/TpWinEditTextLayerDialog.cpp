/*
 * Edits the text of a text layer in a modal dialog and leaves a newly built text object behind.
 * onInitDialog() loads the existing runs into the rich edit control and sets the font and size
 * lists from the last run, or from the controller when there is none. From then on, commands push
 * the controls' values into the text, and selection notices push the selection's format back into
 * the lists. accept() rebuilds the object from the control, carries the old placement over and
 * gives the last run's style to the controller for the next use.
 */
#include "Application/Dialogs/Win32/TpWinEditTextLayerDialog.h"

#include "Application/Dialogs/TpEditTextLayerController.h"
#include "Application/Dialogs/Win32/TpWinRichEditControlManager.h"
#include "Components/Base/OS/ktResourceManager.h"
#include "Components/PaintCore/Layers/LayerTextObj.h"
#include "Components/Platform/Dialogs/ColorDialogs.h"
#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Monitors.h"

#include <algorithm>
#include <cstdio>

using ktString::IString;

namespace {

// Smallest size, in pixels, to which the user can drag the whole window, frame included.
constexpr LONG kMinTrackWidth = 438;
constexpr LONG kMinTrackHeight = 314;

// The fraction is dropped, not rounded: 0.5 gives 127 and 1.0 gives 255. The clamp keeps the
// product within a byte.
BYTE styleByte(float v) {
    return static_cast<BYTE>(std::clamp(v, 0.0f, 1.0f) * 255.0f);
}

IString sizeText(int32_t points) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", points);
    return IString(text, ktString::UTF8);
}

// Typed sizes are taken within the sizes the list offers, 8 to 288 points.
constexpr int32_t kSmallestTypedSize = 8;
constexpr int32_t kLargestTypedSize = 288;

// The number the size field shows, 0 when it shows none.
int32_t shownSize(HWND sizes) {
    WCHAR text[32] = {};
    GetWindowTextW(sizes, text, 32);
    int32_t points = 0;
    // Only leading digits count, so "12pt" gives 12 and "abc" gives 0. The bound stops the loop
    // before the number can overflow: the last step starts from at most 99999 and ends at 999999.
    for (const WCHAR* p = text; *p >= u'0' && *p <= u'9' && points < 100000; ++p)
        points = points * 10 + (*p - u'0');
    return points;
}

// Whether the field shows a whole number and nothing else.
bool sizeFieldIsNumber(HWND sizes) {
    WCHAR text[32] = {};
    GetWindowTextW(sizes, text, 32);
    if (!*text)
        return false;
    for (const WCHAR* p = text; *p; ++p)
        if (*p < u'0' || *p > u'9')
            return false;
    return true;
}

// The field shows the size: its row when the list has one, else the
// number alone.
void showSize(HWND sizes, int32_t points) {
    const IString text = sizeText(points);
    // The search compares whole strings, and -1 makes it start at the first row.
    const LRESULT row = SendMessageW(sizes, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                     reinterpret_cast<LPARAM>(text.asWChar()));
    // With CB_ERR, which is -1, this clears both the selection and the field, so the text for an
    // unlisted size has to be set afterwards.
    SendMessageW(sizes, CB_SETCURSEL, static_cast<WPARAM>(row), 0);
    if (row == CB_ERR)
        SetWindowTextW(sizes, text.asWChar());
}

} // namespace

TpWinEditTextLayerDialog::TpWinEditTextLayerDialog(LayerTextObj* text)
    : text_(text ? text : new LayerTextObj()), adding_(text == nullptr) {}

TpWinEditTextLayerDialog::~TpWinEditTextLayerDialog() {
    if (swatchBrush_)
        DeleteObject(swatchBrush_);
    // The buttons only borrow their fonts through WM_SETFONT, so the dialog has to delete them.
    for (HFONT font : buttonFonts_)
        if (font)
            DeleteObject(font);
}

COLORREF* TpWinEditTextLayerDialog::customColors() {
    static COLORREF colors[16] = {};
    return colors;
}

bool TpWinEditTextLayerDialog::run(HWND parent) {
    return doModal(kTemplateId, parent) == IDOK;
}

// The last run stands for the whole text wherever one style is needed. Null means there is no
// object or it has no runs, and each caller checks for that.
const TextRunStyle* TpWinEditTextLayerDialog::lastRunStyle() const {
    return text_ && text_->runCount > 0 ? text_->getRunStyle(text_->runCount - 1) : nullptr;
}

INT_PTR TpWinEditTextLayerDialog::onInitDialog() {
    // One template serves both commands; the title names the one chosen.
    if (adding_)
        SetWindowTextW(
            getHwnd(),
            ktResourceManager::instance()->localizedString(IString(u"Add Text Layer")).asWChar());
    setUpRichEdit();
    fillFontList();
    fillSizeList();
    initColorSwatch();
    setUpStyleButtons();
    RECT client;
    GetClientRect(getHwnd(), &client);
    lastClientWidth_ = client.right - client.left;
    lastClientHeight_ = client.bottom - client.top;
    return 1;
}

void TpWinEditTextLayerDialog::setUpRichEdit() {
    HWND control = getItem(kText);
    // A rich edit control sends EN_SELCHANGE only when its event mask asks for it; without this
    // line onNotify() would not keep the lists in step with the selection.
    SendMessageW(control, EM_SETEVENTMASK, 0, static_cast<LPARAM>(ENM_SELCHANGE));
    richEdit_ = std::make_unique<TpWinRichEditControlManager>(control);
    // Without runs there is no style to take from the object, so the control starts with the
    // controller's default.
    if (text_ && text_->runCount > 0)
        richEdit_->loadTextObject(text_.get());
    else
        richEdit_->applyStyle(getEditTextLayerController()->defaultStyle());
}

void TpWinEditTextLayerDialog::fillFontList() {
    TpEditTextLayerController* controller = getEditTextLayerController();
    const TextRunStyle* last = lastRunStyle();
    IString initial = last ? IString(last->fontName, ktString::UTF8) : controller->getFontFamily();
    HWND list = getItem(kFontList);
    for (const IString& name : controller->installedFontFamilies())
        SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.asWChar()));
    // CB_FINDSTRING matches the start of a row, ignoring case, so the stored name need not be the
    // full text of an entry.
    LRESULT found = SendMessageW(list, CB_FINDSTRING, static_cast<WPARAM>(-1),
                                 reinterpret_cast<LPARAM>(initial.asWChar()));
    // A font that is not in the list gets one more try under the name the controller resolves it
    // to. If that fails too, CB_ERR leaves the list without a selection.
    if (found == CB_ERR) {
        initial = controller->resolveFontName(initial);
        found = SendMessageW(list, CB_FINDSTRING, static_cast<WPARAM>(-1),
                             reinterpret_cast<LPARAM>(initial.asWChar()));
    }
    SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(found), 0);
}

void TpWinEditTextLayerDialog::fillSizeList() {
    TpEditTextLayerController* controller = getEditTextLayerController();
    const TextRunStyle* last = lastRunStyle();
    // Fractions of a point are cut off: 12.7 is shown as 12.
    const int32_t initial = static_cast<int32_t>(last ? last->size : controller->getFontSize());
    HWND list = getItem(kSizeList);
    for (int32_t size : controller->fontSizes())
        SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(sizeText(size).asWChar()));
    // The field takes typed sizes too: it shows the initial size whether or
    // not the list offers it (30 shows "30", not nothing; 7 not "72").
    showSize(list, initial);
}

void TpWinEditTextLayerDialog::initColorSwatch() {
    // Without a run the swatch keeps its initial value 0, which is black.
    if (const TextRunStyle* last = lastRunStyle())
        swatchColor_ = RGB(styleByte(last->color.red), styleByte(last->color.green),
                           styleByte(last->color.blue));
    setSwatchColor(swatchColor_);
}

void TpWinEditTextLayerDialog::setUpStyleButtons() {
    static const char16_t* const kLabels[4] = {u"B", u"I", u"U", u"S"};
    for (int i = 0; i < 4; ++i) {
        // The stock GUI font with the button's own effect.
        LOGFONTW font;
        font.lfHeight = -11;
        font.lfWeight = i == 0 ? FW_BOLD : FW_NORMAL;
        font.lfItalic = i == 1 ? 1 : 0;
        font.lfUnderline = i == 2 ? 1 : 0;
        font.lfStrikeOut = i == 3 ? 1 : 0;
        const std::u16string_view face = u"MS Shell Dlg";
        std::copy(face.begin(), face.end(), font.lfFaceName);
        buttonFonts_[i] = CreateFontIndirectW(&font);
        // This relies on the four button ids being consecutive and in label order: i = 2 gives
        // 1023, kUnderline.
        HWND button = getItem(kBold + i);
        SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(buttonFonts_[i]), TRUE);
        SetWindowTextW(button, kLabels[i]);
    }
}

// The brush outlives this call because onCtlColor() hands it out for later paints. The previous
// one is deleted first, so repeated colour changes do not pile up GDI objects.
void TpWinEditTextLayerDialog::setSwatchColor(COLORREF color) {
    swatchColor_ = color;
    if (swatchBrush_)
        DeleteObject(swatchBrush_);
    swatchBrush_ = CreateSolidBrush(color);
    HWND swatch = getItem(kSwatch);
    if (!swatch)
        return;
    RECT r;
    GetClientRect(swatch, &r);
    HDC dc = GetDC(swatch);
    // Filling directly shows the new colour at once; the invalidation below then brings an
    // ordinary repaint with the same brush.
    FillRect(dc, &r, swatchBrush_);
    ReleaseDC(swatch, dc);
    InvalidateRect(swatch, nullptr, TRUE);
}

// A choice in either list applies font, size and swatch colour together, then returns the keyboard
// to the text.
void TpWinEditTextLayerDialog::applyListSelection() {
    HWND fonts = getItem(kFontList);
    const LRESULT font = SendMessageW(fonts, CB_GETCURSEL, 0, 0);
    // onNotify() leaves the font list without a selection when the selected text mixes fonts; the
    // faces are then left alone.
    if (font != CB_ERR) {
        WCHAR name[256] = {};
        // The limit keeps room for the terminator: names of up to 255 characters fit the buffer.
        if (SendMessageW(fonts, CB_GETLBTEXTLEN, static_cast<WPARAM>(font), 0) < 256)
            SendMessageW(fonts, CB_GETLBTEXT, static_cast<WPARAM>(font),
                         reinterpret_cast<LPARAM>(name));
        richEdit_->setFaceName(IString(name));
    }
    // An emptied or out-of-range size field leaves the size as it was: an
    // empty field read as 0 points and set the text to nothing.
    const int32_t points = shownSize(getItem(kSizeList));
    if (points >= kSmallestTypedSize && points <= kLargestTypedSize)
        richEdit_->setFontSize(points);
    richEdit_->setColor(swatchColor_);
    SetFocus(getItem(kText));
}

void TpWinEditTextLayerDialog::showKeptSize() {
    HWND sizes = getItem(kSizeList);
    const int32_t points = shownSize(sizes);
    // The range test alone would accept "12pt" as 12, so the field must also hold nothing but
    // digits to be left as it is.
    if (points >= kSmallestTypedSize && points <= kLargestTypedSize && sizeFieldIsNumber(sizes))
        return;
    const CHARFORMATW format = richEdit_->selectionFormat();
    // CFM_SIZE is set when the whole selection shares one size. yHeight counts twentieths of a
    // point, so 240 is shown as 12.
    if (format.dwMask & CFM_SIZE) {
        showSize(sizes, format.yHeight / 20);
        return;
    }
    const TextRunStyle* last = lastRunStyle();
    showSize(sizes,
             static_cast<int32_t>(last ? last->size : getEditTextLayerController()->getFontSize()));
}

void TpWinEditTextLayerDialog::chooseColor() {
    CHOOSECOLORW choose;
    choose.hwndOwner = getHwnd();
    choose.Flags = CC_RGBINIT;
    // The chooser always opens on grey, whatever the swatch shows.
    choose.rgbResult = RGB(128, 128, 128);
    choose.lpCustColors = customColors();
    if (!ChooseColorW(&choose))
        return;
    // Only a confirmed choice gets this far, so cancelling changes neither the swatch nor the
    // text.
    setSwatchColor(choose.rgbResult);
    richEdit_->setColor(choose.rgbResult);
}

void TpWinEditTextLayerDialog::accept() {
    float scaleX = 1, scaleY = 1, rotation = 0;
    float position[2] = {0, 0};
    // Scale, rotation and position are read from the old object before text_ is replaced and then
    // set on the new one; otherwise editing the words would lose the layer's placement.
    if (text_) {
        text_->getScale(&scaleX, &scaleY);
        rotation = text_->getRotation();
        position[0] = text_->positionX;
        position[1] = text_->positionY;
    }
    text_ = ResourceRef<LayerTextObj>(richEdit_->buildTextObject());
    if (text_) {
        text_->setScale(scaleX, scaleY);
        text_->setRotation(rotation);
        text_->setPosition(position);
    }
    // text_ is the rebuilt object by now, so the style saved is the one at the end of the edited
    // text. Without an object or runs the controller keeps its values, and the dialog still ends
    // with IDOK.
    if (const TextRunStyle* last = lastRunStyle()) {
        // Bold and colour are left as the user set them before.
        TpEditTextLayerController* controller = getEditTextLayerController();
        controller->setFontFamily(IString(last->fontName, ktString::UTF8));
        controller->setFontSize(last->size);
        controller->setItalic(last->italic != 0);
        controller->setUnderlined(last->underline != 0);
        controller->setStruckOut(last->strikeOut != 0);
    }
    EndDialog(getHwnd(), IDOK);
}

INT_PTR TpWinEditTextLayerDialog::onCommand(int32_t code, int32_t id) {
    switch (id) {
    case kBold:
    case kItalic:
    case kUnderline:
    case kStrikeOut: {
        // The ids map to bits 0 to 3, the order of the rich edit flags for bold, italic, underline
        // and strike-out: kUnderline gives 1 << 2 = 4, which is CFM_UNDERLINE. The mask and effect
        // flags share these values, so one bit serves for both arguments.
        const DWORD bit = DWORD(1) << (id - kBold);
        richEdit_->toggleEffect(bit, bit);
        SetFocus(getItem(kText));
        return 1;
    }
    case kSwatch:
        chooseColor();
        return 1;
    case kSizeList:
        // A size typed into the field applies as it is typed, the keyboard
        // staying there; sizes outside the list's range are not taken.
        if (code == CBN_EDITCHANGE) {
            // The range also filters half-typed numbers: on the way to 12 the field reads 1, which
            // is ignored, and then 12, which is applied.
            const int32_t points = shownSize(getItem(kSizeList));
            if (points >= kSmallestTypedSize && points <= kLargestTypedSize)
                richEdit_->setFontSize(points);
            return 1;
        }
        // Left with an emptied or out-of-range size, the field shows the
        // size the text keeps again.
        if (code == CBN_KILLFOCUS) {
            showKeptSize();
            return 1;
        }
        // Any other notice from the size list follows the font list's rule: only CBN_SELENDOK, an
        // accepted choice, is acted on.
        [[fallthrough]];
    case kFontList:
        if (code != CBN_SELENDOK)
            return 0;
        applyListSelection();
        return 1;
    case IDOK:
        accept();
        return 1;
    case IDCANCEL:
        EndDialog(getHwnd(), IDCANCEL);
        return 1;
    default:
        return 0;
    }
}

bool TpWinEditTextLayerDialog::onNotify(NMHDR* header, LRESULT& result) {
    // The event mask is set before richEdit_ is made, so a notice may come while there is no
    // manager to ask.
    if (header && header->code == EN_SELCHANGE && header->idFrom == kText && richEdit_) {
        const CHARFORMATW format = richEdit_->selectionFormat();
        HWND fonts = getItem(kFontList);
        LRESULT entry = CB_ERR;
        // When the selection mixes fonts, CFM_FACE is missing and entry stays CB_ERR, which
        // empties the list's selection instead of naming one of the fonts.
        if (format.dwMask & CFM_FACE)
            entry = SendMessageW(fonts, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                 reinterpret_cast<LPARAM>(format.szFaceName));
        SendMessageW(fonts, CB_SETCURSEL, static_cast<WPARAM>(entry), 0);
        HWND sizes = getItem(kSizeList);
        if (format.dwMask & CFM_SIZE)
            showSize(sizes, format.yHeight / 20);
        else
            SendMessageW(sizes, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    }
    return TpWin32Dialog::onNotify(header, result);
}

HBRUSH TpWinEditTextLayerDialog::onCtlColor(HDC dc, HWND control, int32_t kind) {
    // Windows asks for a background brush whenever the control paints, so returning this one keeps
    // the colour across repaints. The dialog still owns the brush.
    if (control && control == getItem(kSwatch) && swatchBrush_)
        return swatchBrush_;
    return TpWin32Dialog::onCtlColor(dc, control, kind);
}

void TpWinEditTextLayerDialog::onGetMinMaxInfo(MINMAXINFO* info) {
    if (!info)
        return;
    info->ptMinTrackSize = POINT{kMinTrackWidth, kMinTrackHeight};
    // The upper limit is two thirds of the primary screen each way: 1280 x 720 on a 1920 x 1080
    // screen.
    info->ptMaxTrackSize =
        POINT{GetSystemMetrics(SM_CXSCREEN) * 2 / 3, GetSystemMetrics(SM_CYSCREEN) * 2 / 3};
}

void TpWinEditTextLayerDialog::onSize(int32_t width, int32_t height) {
    // Until onInitDialog() has recorded a client size there is nothing to compare with, and the
    // full size would be taken for growth.
    if (!getHwnd() || (lastClientWidth_ == 0 && lastClientHeight_ == 0))
        return;
    // Going from 500 x 400 to 520 x 390 gives dx = 20 and dy = -10: OK and Cancel move by that
    // much, while the text box keeps its top left corner and only its right and bottom edges move.
    const int32_t dx = width - lastClientWidth_;
    const int32_t dy = height - lastClientHeight_;
    const int32_t buttons[2] = {IDOK, IDCANCEL};
    offsetItems(2, buttons, dx, dy, false);
    RECT r;
    if (HWND text = getItem(kText); text && getItemRect(text, r)) {
        r.right += dx;
        r.bottom += dy;
        setItemRect(text, r, false);
    }
    // Each change is measured from the previous size, so the record must advance here or the next
    // resize would count this one again.
    lastClientWidth_ = width;
    lastClientHeight_ = height;
    InvalidateRect(getHwnd(), nullptr, TRUE);
}
