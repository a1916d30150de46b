/*
 * Runs the preferences property sheet on a working copy, values_, that stands between the page
 * controls and the bound settings. The constructor fills the copy, onSetActive writes it to the
 * page being shown, onKillActive reads the page back and can refuse to let it go, and onApply
 * hands it to the bindings. Pages are told apart by pageIdOf, whose cache pageWindow also reads.
 * The Lagoon page differs: its choices live in the lagoon editor, and its list and previews are
 * redrawn from there. The cloud page follows the sign-in state through a listener.
 */
#include "Application/Dialogs/Win32/TpWin32PreferencesSheet.h"

#include "Application/Dialogs/TpLagoonEditorController.h"
#include "Application/Dialogs/TpPreferencesController.h"
#include "Application/Dialogs/Win32/TpWin32CommandDibImage.h"
#include "Application/Dialogs/Win32/TpWin32LagoonDibImage.h"
#include "Application/Dialogs/Win32/TpWin32MarkMenuImage.h"
#include "Application/Document/TpSketchUnits.h"
#include "Application/Document/TpSketchWindowController.h"
#include "Application/Shell/TpLocaleManager.h"
#include "Application/Shell/TpModelessDialogManager.h"
#include "Application/Shell/Win32/TpWin32Dialog.h"
#include "Application/Shell/Win32/TpWinFileTypeAssociations.h"

#include "Components/Base/OS/ktMessageBox.h"
#include "Components/Base/OS/ktResourceManager.h"
#include "Components/Base/Values/ktUserPreference.h"
#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Monitors.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using ktString::IString;

namespace {

// Indexed by page id, not by the page's position in the sheet; pageTemplate turns the position
// into an id first. kSignatureControls has to keep the same order.
constexpr int32_t kTemplates[] = {3002, 3003, 3004, 3005, 3006, 3014, 3008};

// Controls whose presence tells the pages apart (a page's window is made
// before the sheet knows which page it is).
constexpr int32_t kSignatureControls[] = {1010, 1019, 1024, 1011, 1037, 1096, 1089};

// The file types in the order of the working copy, with their check boxes.
constexpr int32_t kFileTypeBoxes[5] = {1011, 1012, 1013, 1014, 1015};

// The five outline boxes in the order of the working copy.
constexpr int32_t kOutlineBoxes[5] = {1034, 1035, 1036, 1075, 1074};

// The ten candidate icon frames, by candidate index.
constexpr int32_t kIconFrames[10] = {1039, 1048, 1047, 1046, 1045, 1051, 1052, 1053, 1054, 1055};

// The canvas-size controls that "Use width and height of window" greys.
constexpr int32_t kCanvasSizeControls[6] = {1031, 1025, 1026, 1032, 1027, 1028};

IString localized(const char16_t* key) {
    return ktResourceManager::instance()->localizedString(IString(key));
}

bool has(HWND page, int32_t id) {
    return GetDlgItem(page, id) != nullptr;
}

bool checked(HWND page, int32_t id) {
    return IsDlgButtonChecked(page, id) == BST_CHECKED;
}

void check(HWND page, int32_t id, bool on) {
    CheckDlgButton(page, id, on ? BST_CHECKED : BST_UNCHECKED);
}

int32_t selection(HWND page, int32_t id) {
    return static_cast<int32_t>(SendDlgItemMessageW(page, id, CB_GETCURSEL, 0, 0));
}

void select(HWND page, int32_t id, int32_t index) {
    SendDlgItemMessageW(page, id, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void addItem(HWND page, int32_t id, const IString& text) {
    SendDlgItemMessageW(page, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.asWChar()));
}

// The item's rectangle in the page's client coordinates.
// The width in pixels of the text as the control draws it, in its font.
int32_t textWidthIn(HWND control, const char16_t* text, int32_t length) {
    HDC dc = GetDC(control);
    if (!dc)
        return 0;
    // A fresh DC does not carry the control's font, so measuring without selecting it would give
    // the widths of another font. The previous font goes back before the DC is released.
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0));
    HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
    SIZE size{};
    (void)GetTextExtentPoint32W(dc, text, length, &size);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return size.cx;
}

int32_t ownTextWidth(HWND control) {
    const int32_t n = GetWindowTextLengthW(control);
    // The extra element is for the terminating null that GetWindowTextW writes and counts within
    // its limit; the measured length n leaves it out.
    std::u16string text(static_cast<size_t>(n) + 1, u'\0');
    GetWindowTextW(control, text.data(), n + 1);
    return textWidthIn(control, text.c_str(), n);
}

// A missing item gives an all-zero rectangle, which looks like a real one at the page's corner, so
// callers check for the item where that matters.
RECT itemRect(HWND page, int32_t id) {
    RECT r{};
    HWND item = GetDlgItem(page, id);
    if (!item)
        return r;
    GetWindowRect(item, &r);
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The three member tables share one order, TIFF, JPEG, GIF, PNG, BMP, with kFileTypeBoxes and with
// the associated and changeable arrays of the working copy. A new type has to go into the same
// place in each of them.
bool (TpWinFileTypeAssociations::*const kIsType[5])() const = {
    &TpWinFileTypeAssociations::isTIFF, &TpWinFileTypeAssociations::isJPEG,
    &TpWinFileTypeAssociations::isGIF, &TpWinFileTypeAssociations::isPNG,
    &TpWinFileTypeAssociations::isBMP};
bool (TpWinFileTypeAssociations::*const kCanChange[5])() const = {
    &TpWinFileTypeAssociations::canChangeTIFF, &TpWinFileTypeAssociations::canChangeJPEG,
    &TpWinFileTypeAssociations::canChangeGIF, &TpWinFileTypeAssociations::canChangePNG,
    &TpWinFileTypeAssociations::canChangeBMP};
bool (TpWinFileTypeAssociations::*const kSetType[5])(bool) = {
    &TpWinFileTypeAssociations::setTIFF, &TpWinFileTypeAssociations::setJPEG,
    &TpWinFileTypeAssociations::setGIF, &TpWinFileTypeAssociations::setPNG,
    &TpWinFileTypeAssociations::setBMP};

int32_t roundToPixels(double value) {
    // Halves go up: 816.5 becomes 817 and 816.4 becomes 816.
    return static_cast<int32_t>(std::floor(value + 0.5));
}

// The hook is called last, so with the palette interface off or no hook set, columns keeps what
// the caller put in it. Callers start it at 3 for that reason.
bool paletteShown(int32_t& columns) {
    return TpModelessDialogManager::isPaletteUIEnabled() &&
           preferencesHooks().brushPaletteColumns &&
           preferencesHooks().brushPaletteColumns(columns);
}

} // namespace

TpWin32PreferencesSheet::TpWin32PreferencesSheet(TpPreferencesController& controller,
                                                 TpPreferenceBindings& bindings)
    : controller_(controller), bindings_(bindings) {
    // Both groups are loaded before a page exists, since showPage fills controls from values_ and
    // not from the bindings.
    loadValues(true, true);
}

TpWin32PreferencesSheet::~TpWin32PreferencesSheet() {
    // The controller holds a plain pointer to this sheet as the listener's data; left registered,
    // it would call into a destroyed object at the next change of sign-in.
    if (listensToCloud_)
        controller_.setCloudSignInListener(nullptr, nullptr);
}

int32_t TpWin32PreferencesSheet::pageCount() {
    // The maps are rebuilt from nothing so that a second call does not append the pages again.
    // Positions follow the order of the add calls, and a requested start page that is not among
    // them leaves the sheet opening at position 0.
    pageIdToPosition_.clear();
    positionToPageId_.clear();
    startPosition_ = 0;
    const auto add = [this](int32_t id) {
        const int32_t position = static_cast<int32_t>(positionToPageId_.size());
        pageIdToPosition_[id] = position;
        positionToPageId_[position] = id;
        if (id == requestedStartPage_)
            startPosition_ = position;
    };
    // The cloud storage page shows without a service as well: it keeps the
    // storage switch for one and says that none is configured.
    for (int32_t id : {kGeneral, kBrush, kCanvas, kSystem, kLagoon, kCloud, kFactoryDefaults})
        add(id);
    startPage = startPosition_;
    return static_cast<int32_t>(positionToPageId_.size());
}

IString TpWin32PreferencesSheet::caption() {
    return localized(u"Preferences");
}

LPCWSTR TpWin32PreferencesSheet::pageTemplate(int32_t index) {
    // An unknown position yields a null template name instead of creating an entry in the map,
    // which operator[] would do.
    auto it = positionToPageId_.find(index);
    if (it == positionToPageId_.end())
        return MAKEINTRESOURCEW(0);
    return MAKEINTRESOURCEW(static_cast<DWORD_PTR>(kTemplates[it->second]));
}

int32_t TpWin32PreferencesSheet::pageIdOf(HWND page) {
    // The answer is remembered per window, so the controls are probed once for a recognised page.
    // An unrecognised window gives -1 and is not stored; the switches on the page id then fall to
    // their default branch.
    auto it = pageIds_.find(page);
    if (it != pageIds_.end())
        return it->second;
    for (int32_t id = 0; id < 7; ++id)
        if (has(page, kSignatureControls[id])) {
            pageIds_[page] = id;
            return id;
        }
    return -1;
}

// Finds just those pages that pageIdOf has already identified. A page the user has not opened yet
// has no window, so null is an ordinary answer here and callers skip the page.
HWND TpWin32PreferencesSheet::pageWindow(int32_t pageId) const {
    for (const auto& [window, id] : pageIds_)
        if (id == pageId)
            return window;
    return nullptr;
}

HWND TpWin32PreferencesSheet::commandIconWindow(int32_t index) const {
    if (index < 0 || index >= 10 || !commandImages_[static_cast<size_t>(index)])
        return nullptr;
    return commandImages_[static_cast<size_t>(index)]->getHwnd();
}

// ---------------------------------------------------------------------------
// The working copy

void TpWin32PreferencesSheet::loadValues(bool brush, bool general) {
    // The two flags choose which settings are read again, so that after a partial reset the
    // unapplied edits of the other group survive. The canvas settings are read with either flag.
    const TpPreferenceBindings& b = bindings_;
    if (general) {
        values_.displayLayersIntroduction = *b.displayLayersIntroduction;
        values_.enableRotateCanvas = *b.enableRotateCanvas;
        values_.importImageIntoNewLayer = *b.importImageIntoNewLayer;
        values_.pageUpIsPrevious = *b.pageUpIsPrevious;
        values_.defaultSaveFormatIsTiff = *b.defaultSaveFormatIsTiff;
        values_.defaultBackgroundIsTransparent = *b.defaultBackgroundIsTransparent;
        values_.defaultSymmetryStopAtCenter = *b.defaultSymmetryStopAtCenter;
        values_.undoQueueSize = *b.undoQueueSize;
        values_.useScrollBar = *b.useScrollBar;
        if (TpLocaleManager* locale = TpLocaleManager::instance())
            values_.languageId = locale->currentLanguage().id;
        values_.cloudStorageEnabled = controller_.isCloudStorageEnabled();
        loadFileTypes();
    }
    if (brush) {
        values_.showBrushCursor = *b.showBrushCursor;
        values_.outlines = {*b.displayBrushOutline, *b.displayBrushOutlineForEraser,
                            *b.displayBrushOutlineForSmear, *b.displayBrushOutlineForShape,
                            *b.displayBrushOutlineForBlur};
        values_.autoCollapse = *b.autoCollapse;
        values_.enableBrushResizeOpacity = *b.enableBrushResizeOpacity;
        values_.enableColorBrightnessSaturation = *b.enableColorBrightnessSaturation;
        values_.enableColorBrightnessOnly = *b.enableColorBrightnessOnly;
        values_.enableColorSaturationOnly = *b.enableColorSaturationOnly;
        int32_t columns = 3;
        // Without a visible palette the hook's number is not used and the copy holds the default
        // of 3.
        values_.paletteColumns = paletteShown(columns) ? columns : 3;
    }
    if (brush || general) {
        values_.newCanvasSizeFromWindow = *b.newCanvasSizeFromWindow;
        values_.newCanvasWidth = *b.newCanvasWidth;
        // The bindings store units as keys, while the working copy stores the index that also
        // serves as the row in the unit lists. applyPage converts back.
        values_.newCanvasWidthUnit = TpSketchUnits::lengthUnitFromKey(*b.newCanvasWidthUnit);
        values_.newCanvasHeight = *b.newCanvasHeight;
        values_.newCanvasHeightUnit = TpSketchUnits::lengthUnitFromKey(*b.newCanvasHeightUnit);
        values_.newCanvasResolution = *b.newCanvasResolution;
        values_.newCanvasResolutionUnit =
            TpSketchUnits::resolutionUnitFromKey(*b.newCanvasResolutionUnit);
    }
}

void TpWin32PreferencesSheet::loadFileTypes() {
    TpWinFileTypeAssociations& types = TpWinFileTypeAssociations::instance();
    // The flags are refreshed before the loop reads them through the member tables.
    types.refreshFlags();
    for (size_t i = 0; i < 5; ++i) {
        values_.associated[i] = (types.*kIsType[i])();
        values_.changeable[i] = (types.*kCanChange[i])();
    }
}

// ---------------------------------------------------------------------------
// Pages

LRESULT TpWin32PreferencesSheet::onPageInit(HWND page) {
    const int32_t id = pageIdOf(page);
    // Made at the first page set-up rather than in the constructor, because it needs the sheet's
    // window and its OK button. If they are not found, the next page to be set up tries again.
    if (!resetButton_)
        createResetButton();
    if (has(page, 1016)) {
        if (TpLocaleManager* locale = TpLocaleManager::instance()) {
            ktLanguageArray languages;
            locale->availableLanguages(languages);
            const IString current = locale->currentLanguage().name;
            for (int32_t i = 0; i < languages.size(); ++i) {
                addItem(page, 1016, languages[i].name);
                // The language id is attached to row i, so the list has to keep the order of
                // insertion. applyPage reads the id back from the chosen row.
                SendDlgItemMessageW(page, 1016, CB_SETITEMDATA, static_cast<WPARAM>(i),
                                    static_cast<LPARAM>(languages[i].id));
                if (languages[i].name.compareNoCase(current) == 0)
                    select(page, 1016, i);
            }
        }
    }
    for (int32_t list : {1026, 1028})
        if (has(page, list))
            for (int32_t unit = 0; unit < 4; ++unit)
                addItem(page, list, TpSketchUnits::lengthUnitName(unit));
    if (has(page, 1030))
        for (int32_t unit = 0; unit < 3; ++unit)
            addItem(page, 1030, TpSketchUnits::resolutionUnitName(unit));
    if (has(page, 1081)) {
        addItem(page, 1081, IString(u"2"));
        addItem(page, 1081, IString(u"3"));
        int32_t columns = 3;
        const bool shown = paletteShown(columns);
        if (shown)
            select(page, 1081, columns - 2);
        // Only the palette interface has a palette whose columns it sets.
        EnableWindow(GetDlgItem(page, 1081), shown ? TRUE : FALSE);
        if (HWND label = GetDlgItem(page, 1087))
            EnableWindow(label, shown ? TRUE : FALSE);
    }
    if (id == kLagoon)
        initLagoonPage(page);
    // Registered when the cloud page is first set up. The flag prevents a second registration and
    // tells the destructor that there is one to remove.
    if (id == kCloud && !listensToCloud_) {
        controller_.setCloudSignInListener(&TpWin32PreferencesSheet::onCloudSignInChanged, this);
        listensToCloud_ = true;
    }
    return TRUE;
}

void TpWin32PreferencesSheet::initLagoonPage(HWND page) {
    TpLagoonEditorController& editor = controller_.lagoonEditor();
    // The list is filled before the layout because layoutLagoonPage measures its rows to find the
    // width it needs.
    if (HWND list = GetDlgItem(page, 1037)) {
        commandList_ = list;
        fillCommandList();
    }
    // Before the pictures are made over their frames.
    layoutLagoonPage(page);
    if (has(page, 1050) && !lagoonImage_) {
        const RECT frame = itemRect(page, 1050);
        lagoonImage_.reset(
            createLagoonPreview(frame.left + 1, frame.top + 1, 240, 200, page, this, editor));
    }
    // The existence checks on the picture members keep a second set-up from making the windows
    // twice. The refresh below also selects the current command, so it relies on the list having
    // been filled above.
    if (has(page, 1056) && !markMenuImage_) {
        markMenuImage_ = std::make_unique<TpWin32MarkMenuImage>(editor, this);
        (void)markMenuImage_->createOver(page, 1056);
        markMenuImage_->refresh();
    }
    for (int32_t i = 0; i < 10; ++i) {
        if (!has(page, kIconFrames[i]) || commandImages_[static_cast<size_t>(i)])
            continue;
        // As large as the frame allows, at most 48 pixels, the candidate's
        // picture centred in it.
        const RECT frame = itemRect(page, kIconFrames[i]);
        // Two pixels go to the frame's border in each direction. A frame of 32 by 30 gives min(48,
        // 30, 28) = 28, and a tiny frame still gets 8.
        const int32_t side = std::max<int32_t>(
            8, std::min<int32_t>({48, frame.right - frame.left - 2, frame.bottom - frame.top - 2}));
        commandImages_[static_cast<size_t>(i)].reset(
            createCommandIcon(frame.left + 1, frame.top + 1, side, side, i, page, this, editor));
    }
}

// The page's texts are as wide as the language makes them: the icon
// columns share the width right of the lagoon preview, each as wide as the
// widest of their labels needs, with the icon frames centred under them, and
// the command list takes the width its longest command needs, growing to
// the left toward the menu preview. What the template fixes stays: the
// preview, the menu preview and the heights. The page has its template's
// width here; the sheet may widen it later to its widest page, never narrow
// it.
void TpWin32PreferencesSheet::layoutLagoonPage(HWND page) {
    // One label heads each column, in the order of the columns; the matching frames are
    // kIconFrames[c] in the upper row and kIconFrames[5 + c] in the lower one.
    constexpr int32_t kLabels[5] = {1071, 1040, 1041, 1042, 1043};
    constexpr int32_t kColumns = 5;
    if (!has(page, 1050) || !has(page, kIconFrames[0]))
        return;
    RECT client{};
    GetClientRect(page, &client);
    const RECT preview = itemRect(page, 1050);
    const int32_t margin = std::max<int32_t>(4, preview.left);
    const int32_t right = client.right - margin;

    // The icon columns.
    const RECT frame = itemRect(page, kIconFrames[0]);
    const int32_t frameWidth = frame.right - frame.left;
    // Starts at the frame width so that a column is never narrower than its icon, then grows to
    // the longest label with 2 pixels to spare.
    int32_t needed = frameWidth;
    for (int32_t id : kLabels)
        if (HWND label = GetDlgItem(page, id))
            needed = std::max(needed, ownTextWidth(label) + 2);
    const int32_t blockLeft = preview.right + margin;
    // A pitch includes a gap of 1 pixel after the column. With 299 pixels from blockLeft to right,
    // 300 / 5 gives a pitch of 60 and columns 59 wide; a label needing 70 raises the pitch to 71
    // for all five.
    const int32_t pitch = std::max(needed + 1, (right - blockLeft + 1) / kColumns);
    for (int32_t c = 0; c < kColumns; ++c) {
        const int32_t left = blockLeft + c * pitch;
        if (HWND label = GetDlgItem(page, kLabels[c])) {
            const RECT r = itemRect(page, kLabels[c]);
            MoveWindow(label, left, r.top, pitch - 1, r.bottom - r.top, TRUE);
        }
        // Centres the frame in the column without its gap: at a pitch of 60 a frame 49 wide starts
        // (59 - 49) / 2 = 5 pixels in.
        const int32_t x = left + (pitch - 1 - frameWidth) / 2;
        for (int32_t row = 0; row < 2; ++row) {
            const int32_t id = kIconFrames[static_cast<size_t>(row * kColumns + c)];
            if (HWND item = GetDlgItem(page, id)) {
                const RECT r = itemRect(page, id);
                MoveWindow(item, x, r.top, r.right - r.left, r.bottom - r.top, TRUE);
            }
        }
    }
    // The last column's gap is not part of the block, so five columns at a pitch of 60 are 299
    // wide.
    const int32_t blockWidth = kColumns * pitch - 1;
    for (int32_t id : {1038, 1044})
        if (HWND item = GetDlgItem(page, id)) {
            const RECT r = itemRect(page, id);
            MoveWindow(item, blockLeft, r.top, std::max<int32_t>(blockWidth, ownTextWidth(item)),
                       r.bottom - r.top, TRUE);
        }

    // The command list and its title.
    HWND list = GetDlgItem(page, 1037);
    if (!list)
        return;
    int32_t widest = 0;
    const int32_t rows = static_cast<int32_t>(SendMessageW(list, LB_GETCOUNT, 0, 0));
    for (int32_t i = 0; i < rows; ++i) {
        const int32_t n = static_cast<int32_t>(SendMessageW(list, LB_GETTEXTLEN, WPARAM(i), 0));
        // Covers empty rows as well as LB_ERR, which is negative and would otherwise end up as a
        // buffer size.
        if (n <= 0)
            continue;
        std::u16string text(static_cast<size_t>(n) + 1, u'\0');
        SendMessageW(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text.data()));
        widest = std::max(widest, textWidthIn(list, text.c_str(), n));
    }
    RECT outer{}, inner{};
    GetWindowRect(list, &outer);
    GetClientRect(list, &inner);
    // The row's text starts 2 pixels in and stops 1 short of its right end;
    // the frame and the scroll bar take what the client area does not.
    const int32_t chrome = (outer.right - outer.left) - inner.right;
    // The scroll bar's width is reserved even when the list does not show one now, because chrome
    // then holds just the frame. With a widest row of 200, a chrome of 21 and a scroll bar of 17,
    // the list asks for 200 + 5 + 21 = 226.
    const int32_t wanted =
        widest + 2 + 1 + 2 + std::max<int32_t>(chrome, GetSystemMetrics(SM_CXVSCROLL));
    const RECT r = itemRect(page, 1037);
    const int32_t leftmost = has(page, 1056) ? itemRect(page, 1056).right + margin : r.left;
    // The list moves left only as far as it needs and stops at the menu preview. With right at
    // 600, wanted at 226 and the list starting at 400, the new left is 374, or leftmost if that is
    // larger. A list that already has room keeps its place.
    const int32_t left = std::max(leftmost, std::min<int32_t>(r.left, right - wanted));
    const int32_t width = std::max<int32_t>(r.right - r.left, right - left);
    MoveWindow(list, left, r.top, width, r.bottom - r.top, TRUE);
    if (HWND title = GetDlgItem(page, 1058)) {
        const RECT t = itemRect(page, 1058);
        MoveWindow(title, left, t.top, width, t.bottom - t.top, TRUE);
    }
}

void TpWin32PreferencesSheet::createResetButton() {
    HWND frame = sheetWindow();
    // The OK button supplies the size and the vertical position, so without it no button is made
    // and resetButton_ stays null.
    HWND ok = frame ? GetDlgItem(frame, IDOK) : nullptr;
    if (!ok)
        return;
    RECT r{};
    GetWindowRect(ok, &r);
    MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&r), 2);
    // As far in from the left edge as Cancel, the last button, is from the
    // right one, so that its whole frame shows inside the sheet.
    RECT client{};
    GetClientRect(frame, &client);
    HWND last = GetDlgItem(frame, IDCANCEL);
    RECT lastRect = r;
    if (last) {
        GetWindowRect(last, &lastRect);
        MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&lastRect), 2);
    }
    // With a client width of 500 and Cancel ending at 489, the button starts 11 pixels in, unless
    // twice the dialog frame is more.
    const int x = std::max<int>(2 * GetSystemMetrics(SM_CYDLGFRAME),
                                static_cast<int>(client.right - lastRect.right));
    // Created without WS_VISIBLE: onSetActive shows it on the Lagoon page and hides it elsewhere.
    // It is a child of the sheet, not of a page, and its click is handled by onPageCommand while
    // the Lagoon page is the one addressed.
    resetButton_ = CreateWindowExW(
        0, WC_BUTTONW, localized(u"Reset").asWChar(), WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON, x,
        r.top, r.right - r.left, r.bottom - r.top, frame,
        reinterpret_cast<HMENU>(static_cast<intptr_t>(kResetButtonId)), nullptr, nullptr);
    if (resetButton_)
        SendMessageW(resetButton_, WM_SETFONT,
                     reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
}

// The resolution controls are not in the list and stay enabled, since the resolution is checked
// and stored even when the size comes from the window.
void TpWin32PreferencesSheet::enableCanvasSize(HWND page, bool enable) {
    for (int32_t id : kCanvasSizeControls)
        if (HWND item = GetDlgItem(page, id))
            EnableWindow(item, enable ? TRUE : FALSE);
}

void TpWin32PreferencesSheet::showPage(int32_t pageId, HWND page) {
    // Writes the working copy into the controls, both when a page becomes active and after a
    // reset. It overwrites what the controls held, so edits have to be in values_ by then;
    // onKillActive sees to that when a page is left.
    const Values& v = values_;
    switch (pageId) {
    case kGeneral:
        check(page, 1007, v.displayLayersIntroduction);
        check(page, 1073, v.importImageIntoNewLayer);
        check(page, 1078, v.defaultBackgroundIsTransparent);
        check(page, 1079, v.defaultSymmetryStopAtCenter);
        check(page, 1022, !v.pageUpIsPrevious);
        check(page, 1023, v.pageUpIsPrevious);
        SetDlgItemInt(page, 1010, v.undoQueueSize, FALSE);
        check(page, 1072, v.enableRotateCanvas);
        check(page, 1076, v.defaultSaveFormatIsTiff);
        check(page, 1077, !v.defaultSaveFormatIsTiff);
        if (TpLocaleManager* locale = TpLocaleManager::instance()) {
            const IString name = locale->currentLanguage().name;
            // Starting at -1 searches the whole list. A language that is not in it leaves the
            // selection alone.
            const LRESULT found =
                SendDlgItemMessageW(page, 1016, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                    reinterpret_cast<LPARAM>(name.asWChar()));
            if (found >= 0)
                select(page, 1016, static_cast<int32_t>(found));
        }
        break;
    case kBrush:
        check(page, 1019, v.showBrushCursor == 1);
        check(page, 1020, v.showBrushCursor == 0);
        // Values other than 0 and 1 share the third button, which readBrush stores as 2.
        check(page, 1021, v.showBrushCursor != 0 && v.showBrushCursor != 1);
        for (size_t i = 0; i < 5; ++i)
            check(page, kOutlineBoxes[i], v.outlines[i]);
        check(page, 1086, v.autoCollapse);
        check(page, 3009, !v.enableBrushResizeOpacity);
        check(page, 3010, v.enableBrushResizeOpacity);
        {
            // Three flags drive one group of buttons, so an order decides: brightness only comes
            // before saturation only, and with neither set the combined button 3013 is checked,
            // whatever enableColorBrightnessSaturation says.
            const int32_t puck = v.enableColorBrightnessOnly   ? 3011
                                 : v.enableColorSaturationOnly ? 3012
                                                               : 3013;
            for (int32_t id : {3011, 3012, 3013})
                check(page, id, id == puck);
        }
        // onPageInit disables the list when no palette is shown; its selection is then left empty,
        // whatever the working copy holds.
        if (has(page, 1081) && IsWindowEnabled(GetDlgItem(page, 1081)))
            select(page, 1081, v.paletteColumns - 2);
        break;
    case kCanvas:
        check(page, 1008, v.useScrollBar);
        check(page, 1024, v.newCanvasSizeFromWindow);
        // Sides are shown with up to five decimals and the resolution with three; the same figures
        // are used wherever a corrected number is put back.
        setPageItemFloat(page, 1025, v.newCanvasWidth, 5, true);
        select(page, 1026, v.newCanvasWidthUnit);
        setPageItemFloat(page, 1027, v.newCanvasHeight, 5, true);
        select(page, 1028, v.newCanvasHeightUnit);
        setPageItemFloat(page, 1029, v.newCanvasResolution, 3, true);
        select(page, 1030, v.newCanvasResolutionUnit);
        enableCanvasSize(page, !v.newCanvasSizeFromWindow);
        break;
    case kSystem:
        for (size_t i = 0; i < 5; ++i) {
            check(page, kFileTypeBoxes[i], v.associated[i]);
            if (HWND box = GetDlgItem(page, kFileTypeBoxes[i]))
                EnableWindow(box, v.changeable[i] ? TRUE : FALSE);
        }
        break;
    case kCloud:
        check(page, 1096, v.cloudStorageEnabled);
        refreshCloudPage(page);
        break;
    default:
        break;
    }
}

void TpWin32PreferencesSheet::refreshCloudPage(HWND page) {
    // Reads the state from the controller afresh, so it can be called after a sign-in, after a
    // sign-out and from the listener without being told what happened. It changes no setting, and
    // the switch's check mark is left to showPage.
    const bool hasService = controller_.hasCloudService();
    const bool signedIn = controller_.isSignedIn();
    const auto show = [page](int32_t id, bool shown) {
        if (HWND item = GetDlgItem(page, id))
            ShowWindow(item, shown ? SW_SHOW : SW_HIDE);
    };
    // Signed out, the page shows the message in 1101; signed in, it shows the user's id in 1100
    // and the link in 1098 in the same pass.
    show(1101, !signedIn);
    show(1100, signedIn);
    show(1098, signedIn);
    // Without a service the switch waits for one, so it stays open to
    // change; a service's switch needs its account.
    if (HWND box = GetDlgItem(page, 1096))
        EnableWindow(box, signedIn || !hasService ? TRUE : FALSE);
    if (signedIn) {
        SetDlgItemTextW(page, 1097, localized(u"Sign out").asWChar());
        // The anchor markup makes the name clickable in a SysLink control; onPageNotify receives
        // the click and opens the account page.
        const IString link = IString(u"<a>") + controller_.userName() + IString(u"</a>");
        SetDlgItemTextW(page, 1098, link.asWChar());
        SetDlgItemTextW(page, 1100, controller_.userId().asWChar());
    } else {
        SetDlgItemTextW(page, 1097, localized(u"Sign in...").asWChar());
        SetDlgItemTextW(page, 1098, u"");
        SetDlgItemTextW(page, 1100, u"");
        SetDlgItemTextW(page, 1101,
                        TpPreferencesController::cloudNotSignedInMessage(hasService).asWChar());
    }
}

void TpWin32PreferencesSheet::signInOrOut(HWND page) {
    HWND sheet = GetParent(page);
    if (!controller_.isSignedIn()) {
        (void)controller_.signIn(sheet);
    } else {
        const int32_t answer = showMessageBox(
            localized(u"Are you sure you want to sign out from Verniq Vault?"), IString(),
            ktMessageBox::IconWarning, ktMessageBox::ButtonsOKCancel, ktMessageBox::ResultCancel,
            IString());
        if (answer == ktMessageBox::ResultOK) {
            // The sheet takes no input while the controller signs out, so the user cannot press
            // its buttons in the middle of it.
            EnableWindow(sheet, FALSE);
            controller_.signOut();
            EnableWindow(sheet, TRUE);
        }
    }
    // Runs after a cancelled question or a failed sign-in too, which simply shows the unchanged
    // state again.
    refreshCloudPage(page);
}

// A static function, as the controller takes a plain function pointer; the sheet comes back
// through the data pointer given at registration.
void TpWin32PreferencesSheet::onCloudSignInChanged(void* sheet) {
    auto* self = static_cast<TpWin32PreferencesSheet*>(sheet);
    if (HWND page = self->pageWindow(kCloud))
        self->refreshCloudPage(page);
}

bool TpWin32PreferencesSheet::onPageNotify(HWND page, NMHDR* header, LRESULT& result) {
    // Handles just the click on the account link. Other notifications go on to the base class.
    if (header && header->idFrom == 1098 && pageIdOf(page) == kCloud &&
        header->code == NM_CLICK) {
        controller_.openAccountPage(GetParent(page));
        result = 0;
        return true;
    }
    return TpWin32PropertySheet::onPageNotify(page, header, result);
}

namespace {

BOOL hideBalloonOf(HWND item, LPARAM) {
    (void)SendMessageW(item, EM_HIDEBALLOONTIP, 0, 0);
    // Returning FALSE would stop the enumeration at the first child and leave later balloons open.
    return TRUE;
}

} // namespace

LRESULT TpWin32PreferencesSheet::onSetActive(HWND page) {
    // A refusal's balloon belongs to the page it was said on: it goes with
    // that page rather than float over the next one until the sheet closes.
    for (const auto& [window, pageId] : pageIds_)
        if (window != page && IsWindow(window))
            EnumChildWindows(window, &hideBalloonOf, 0);
    // The page is filled from the working copy before the Reset button and the menu preview are
    // brought up to date.
    const int32_t id = pageIdOf(page);
    showPage(id, page);
    if (resetButton_)
        ShowWindow(resetButton_, id == kLagoon ? SW_SHOW : SW_HIDE);
    if (id == kLagoon) {
        // Opening the Lagoon page is enough to mark the lagoon as changed, whether or not a
        // command is assigned afterwards.
        controller_.setLagoonChanged(true);
        if (markMenuImage_)
            markMenuImage_->refreshSoon();
    }
    // Remembered straight through the binding, without waiting for Apply. The factory defaults
    // page is left out, so the sheet does not reopen on it, and so is an unrecognised page, whose
    // id is -1.
    if (id != kFactoryDefaults && id >= 0)
        *bindings_.prefStartPage = id;
    return 0;
}

void TpWin32PreferencesSheet::refuse(HWND page, int32_t itemId, const char16_t* title,
                                     const IString& message) {
    const IString heading = localized(title);
    // The message box is the fallback for when the balloon cannot be shown, so the user gets the
    // reason either way. The focus then moves to the refused field.
    if (!TpWin32Dialog::showBalloonTip(page, itemId, heading.asWChar(), message.asWChar(), 2))
        (void)showMessageBox(heading, message, ktMessageBox::IconWarning, ktMessageBox::ButtonsOK,
                             ktMessageBox::ResultOK, IString());
    if (HWND item = GetDlgItem(page, itemId))
        SetFocus(item);
}

bool TpWin32PreferencesSheet::leaveGeneral(HWND page) {
    if (has(page, 1010)) {
        BOOL ok = FALSE;
        const UINT typed = GetDlgItemInt(page, 1010, &ok, FALSE);
        // An empty or unreadable field counts as 0 and goes through the same check as a typed
        // number.
        uint32_t value = ok ? typed : 0;
        IString message;
        // The same variable is checked and receives the value to use, so on a refusal it is what
        // goes back into the field. Returning before the assignments below leaves the working copy
        // of this page as it was.
        if (!TpPreferencesController::validateUndoQueueSize(value, value, message)) {
            SetDlgItemInt(page, 1010, value, FALSE);
            refuse(page, 1010, u"Invalid Undo Queue Size", message);
            return false;
        }
        values_.undoQueueSize = value;
    }
    values_.displayLayersIntroduction = checked(page, 1007);
    values_.importImageIntoNewLayer = checked(page, 1073);
    values_.defaultBackgroundIsTransparent = checked(page, 1078);
    values_.defaultSymmetryStopAtCenter = checked(page, 1079);
    values_.pageUpIsPrevious = checked(page, 1023);
    values_.enableRotateCanvas = checked(page, 1072);
    values_.defaultSaveFormatIsTiff = checked(page, 1076);
    return true;
}

void TpWin32PreferencesSheet::readBrush(HWND page) {
    // The order matches showPage: 1020 is 0, 1019 is 1, and anything else is 2.
    values_.showBrushCursor = checked(page, 1020) ? 0 : checked(page, 1019) ? 1 : 2;
    for (size_t i = 0; i < 5; ++i)
        values_.outlines[i] = checked(page, kOutlineBoxes[i]);
    if (has(page, 1086))
        values_.autoCollapse = checked(page, 1086);
    values_.enableBrushResizeOpacity = checked(page, 3010);
    values_.enableColorBrightnessOnly = checked(page, 3011);
    values_.enableColorSaturationOnly = checked(page, 3012);
    values_.enableColorBrightnessSaturation = checked(page, 3013);
    // Row 0 means 2 columns. With no row selected the result is negative and the earlier count
    // stays.
    if (has(page, 1081) && selection(page, 1081) >= 0)
        values_.paletteColumns = selection(page, 1081) + 2;
}

void TpWin32PreferencesSheet::correctCanvasField(HWND page, int32_t id) {
    // Corrects one field as the focus leaves it and explains why in a balloon. Unlike leaveCanvas
    // it stores nothing in values_ and does not pull the focus back, so the user can go on to the
    // next field.
    float resolution = 0.0f;
    if (!getPageItemFloat(page, 1029, resolution))
        resolution = 0.0f;
    const int32_t resolutionUnit = selection(page, 1030);
    IString message;
    float substitute = 0.0f;
    const bool resolutionValid = TpPreferencesController::validateResolution(
        resolution, resolutionUnit, substitute, message);
    const char16_t* title = nullptr;
    float corrected = 0.0f;
    int32_t decimals = 5;
    if (id == 1029) {
        if (resolutionValid)
            return;
        title = u"Invalid Resolution";
        corrected = substitute;
        decimals = 3;
    } else {
        // A side is measured at the resolution shown, or at the one that
        // would stand for a refused resolution.
        const float at = resolutionValid ? resolution : substitute;
        float value = 0.0f;
        if (!getPageItemFloat(page, id, value))
            value = 0.0f;
        IString sideMessage;
        // Each side's unit list has the id after its field: 1026 for the width in 1025, 1028 for
        // the height in 1027. The final -1 stands where leaveCanvas passes the width in pixels, so
        // here a side is checked by itself.
        if (TpPreferencesController::validateCanvasDimension(value, selection(page, id + 1), at,
                                                             resolutionUnit, corrected,
                                                             sideMessage, -1))
            return;
        message = sideMessage;
        title = id == 1025 ? u"Invalid Width" : u"Invalid Height";
    }
    setPageItemFloat(page, id, corrected, decimals, true);
    const IString heading = localized(title);
    (void)TpWin32Dialog::showBalloonTip(page, id, heading.asWChar(), message.asWChar(), 2);
}

bool TpWin32PreferencesSheet::leaveCanvas(HWND page) {
    values_.useScrollBar = checked(page, 1008);
    // The resolution is settled first because both sides are measured with it. A refusal puts the
    // substitute in the field and keeps the page open, so the user sees the replacement before
    // leaving again.
    float resolution = 0.0f;
    if (!getPageItemFloat(page, 1029, resolution))
        resolution = 0.0f;
    const int32_t resolutionUnit = selection(page, 1030);
    IString message;
    float substitute = 0.0f;
    if (!TpPreferencesController::validateResolution(resolution, resolutionUnit, substitute,
                                                     message)) {
        setPageItemFloat(page, 1029, substitute, 3, true);
        refuse(page, 1029, u"Invalid Resolution", message);
        return false;
    }
    values_.newCanvasResolution = resolution;
    values_.newCanvasResolutionUnit = resolutionUnit;
    values_.newCanvasSizeFromWindow = checked(page, 1024);
    // With the size taken from the window the disabled fields are not checked, and the copy keeps
    // its earlier sides.
    if (values_.newCanvasSizeFromWindow)
        return true;
    float width = 0.0f;
    if (!getPageItemFloat(page, 1025, width))
        width = 0.0f;
    const int32_t widthUnit = selection(page, 1026);
    float nearest = 0.0f;
    if (!TpPreferencesController::validateCanvasDimension(width, widthUnit, resolution,
                                                          resolutionUnit, nearest, message, -1)) {
        setPageItemFloat(page, 1025, nearest, 5, true);
        refuse(page, 1025, u"Invalid Width", message);
        return false;
    }
    // The height is checked together with the accepted width, so the width is needed in pixels:
    // 8.5 inches at 100 pixels per inch become 850.
    const int32_t widthPixels = roundToPixels(TpSketchUnits::convertLength(
        width, widthUnit, TpSketchUnits::kPixels, resolution, resolutionUnit));
    float height = 0.0f;
    if (!getPageItemFloat(page, 1027, height))
        height = 0.0f;
    const int32_t heightUnit = selection(page, 1028);
    if (!TpPreferencesController::validateCanvasDimension(
            height, heightUnit, resolution, resolutionUnit, nearest, message, widthPixels)) {
        setPageItemFloat(page, 1027, nearest, 5, true);
        refuse(page, 1027, u"Invalid Height", message);
        return false;
    }
    // The sides and their units are stored together once both have passed, so a refused height
    // does not leave a new width beside an old height.
    values_.newCanvasWidth = width;
    values_.newCanvasWidthUnit = widthUnit;
    values_.newCanvasHeight = height;
    values_.newCanvasHeightUnit = heightUnit;
    return true;
}

LRESULT TpWin32PreferencesSheet::onKillActive(HWND page) {
    // A result of 1 keeps the page active. Windows also sends this notification to the active page
    // before OK or Apply, which is why applyPage can rely on values_.
    switch (pageIdOf(page)) {
    case kGeneral:
        return leaveGeneral(page) ? 0 : 1;
    case kBrush:
        readBrush(page);
        return 0;
    case kCanvas:
        return leaveCanvas(page) ? 0 : 1;
    case kSystem:
        for (size_t i = 0; i < 5; ++i)
            if (has(page, kFileTypeBoxes[i]))
                values_.associated[i] = checked(page, kFileTypeBoxes[i]);
        return 0;
    case kCloud:
        values_.cloudStorageEnabled = checked(page, 1096);
        return 0;
    default:
        return 0;
    }
}

void TpWin32PreferencesSheet::applyPage(int32_t pageId, HWND page) {
    // Writes through the binding pointers, one page at a time. Most values come from the working
    // copy, but the language is read from its list and the lagoon from its editor.
    TpPreferenceBindings& b = bindings_;
    const Values& v = values_;
    switch (pageId) {
    case kGeneral: {
        *b.displayLayersIntroduction = v.displayLayersIntroduction;
        *b.importImageIntoNewLayer = v.importImageIntoNewLayer;
        *b.defaultBackgroundIsTransparent = v.defaultBackgroundIsTransparent;
        *b.defaultSymmetryStopAtCenter = v.defaultSymmetryStopAtCenter;
        *b.pageUpIsPrevious = v.pageUpIsPrevious;
        *b.enableRotateCanvas = v.enableRotateCanvas;
        *b.defaultSaveFormatIsTiff = v.defaultSaveFormatIsTiff;
        *b.undoQueueSize = v.undoQueueSize;
        TpLocaleManager* locale = TpLocaleManager::instance();
        const int32_t chosen = selection(page, 1016);
        if (locale && chosen >= 0) {
            const auto id = static_cast<uint16_t>(
                SendDlgItemMessageW(page, 1016, CB_GETITEMDATA, static_cast<WPARAM>(chosen), 0));
            // Comparing with the current language keeps an ordinary Apply from selecting it again
            // and from starting the snapshot program.
            if (id != locale->currentLanguage().id) {
                locale->selectLanguage(locale->languageForId(id));
                (void)TpSketchWindowController::startLegacySnapshotProgram();
            }
        }
        break;
    }
    case kBrush: {
        *b.showBrushCursor = v.showBrushCursor;
        // The pointers have to stand in the order of values_.outlines, which loadValues and
        // kOutlineBoxes also follow.
        bool* outlines[5] = {b.displayBrushOutline, b.displayBrushOutlineForEraser,
                             b.displayBrushOutlineForSmear, b.displayBrushOutlineForShape,
                             b.displayBrushOutlineForBlur};
        for (size_t i = 0; i < 5; ++i)
            *outlines[i] = v.outlines[i];
        // A setting whose control the page lacks keeps its value.
        if (has(page, 1086))
            *b.autoCollapse = v.autoCollapse;
        *b.enableBrushResizeOpacity = v.enableBrushResizeOpacity;
        *b.enableColorBrightnessSaturation = v.enableColorBrightnessSaturation;
        *b.enableColorBrightnessOnly = v.enableColorBrightnessOnly;
        *b.enableColorSaturationOnly = v.enableColorSaturationOnly;
        int32_t columns = 3;
        // The column count is stored only while a palette is shown; otherwise the 3 in the copy is
        // a placeholder and would overwrite the user's saved width.
        if (has(page, 1081) && paletteShown(columns))
            userPreferenceInt(u"Brush Palette Width", 3) = v.paletteColumns;
        break;
    }
    case kCanvas:
        *b.useScrollBar = v.useScrollBar;
        *b.newCanvasSizeFromWindow = v.newCanvasSizeFromWindow;
        *b.newCanvasWidth = v.newCanvasWidth;
        *b.newCanvasWidthUnit = TpSketchUnits::lengthUnitKey(v.newCanvasWidthUnit);
        *b.newCanvasHeight = v.newCanvasHeight;
        *b.newCanvasHeightUnit = TpSketchUnits::lengthUnitKey(v.newCanvasHeightUnit);
        *b.newCanvasResolution = v.newCanvasResolution;
        *b.newCanvasResolutionUnit = TpSketchUnits::resolutionUnitKey(v.newCanvasResolutionUnit);
        break;
    case kSystem: {
        TpWinFileTypeAssociations& types = TpWinFileTypeAssociations::instance();
        bool failed = false;
        for (size_t i = 0; i < 5; ++i) {
            // A type is set only if its box exists, its state differs from the present association
            // and it may be changed, so untouched types are not written again.
            if (!has(page, kFileTypeBoxes[i]) || v.associated[i] == (types.*kIsType[i])() ||
                !(types.*kCanChange[i])())
                continue;
            // A failure does not stop the loop: the remaining types are still tried, and one
            // message covers them together.
            if (!(types.*kSetType[i])(v.associated[i]))
                failed = true;
        }
        if (failed)
            (void)showMessageBox(
                localized(u"Could not change file type associations."),
                localized(u"You might not have sufficient permissions to set them."),
                ktMessageBox::IconWarning, ktMessageBox::ButtonsOK, ktMessageBox::ResultOK,
                IString());
        break;
    }
    case kLagoon:
        controller_.lagoonEditor().apply();
        break;
    case kCloud:
        controller_.setCloudStorageEnabled(v.cloudStorageEnabled);
        break;
    default:
        break;
    }
}

LRESULT TpWin32PreferencesSheet::onApply(HWND page) {
    applyPage(pageIdOf(page), page);
    // Zero reports success, so the sheet may close even after a file type could not be set; the
    // user has seen the message by then.
    return 0;
}

LRESULT TpWin32PreferencesSheet::onPageCommand(HWND page, WPARAM wParam, LPARAM) {
    // A command message carries the control's id in the low word and the notification code in the
    // high word.
    const int32_t id = LOWORD(wParam);
    const int32_t code = HIWORD(wParam);
    switch (pageIdOf(page)) {
    case kGeneral:
        // A refused count is corrected as soon as the field is left; the
        // page's check keeps the user on it when it is left as well.
        if (id == 1010 && code == EN_KILLFOCUS) {
            BOOL ok = FALSE;
            const UINT typed = GetDlgItemInt(page, 1010, &ok, FALSE);
            uint32_t value = ok ? typed : 0;
            IString message;
            if (!TpPreferencesController::validateUndoQueueSize(value, value, message)) {
                SetDlgItemInt(page, 1010, value, FALSE);
                const IString title = localized(u"Invalid Undo Queue Size");
                (void)TpWin32Dialog::showBalloonTip(page, 1010, title.asWChar(), message.asWChar(),
                                                    2);
            }
        }
        return 0;
    case kCanvas:
        // As the undo count: a refused number is put back within range as
        // soon as its field is left, with a balloon that says the range; it
        // stood as typed until the page was left.
        if (code == EN_KILLFOCUS && (id == 1029 || id == 1025 || id == 1027)) {
            correctCanvasField(page, id);
            return 0;
        }
        if (id == 1024) {
            enableCanvasSize(page, !checked(page, 1024));
        } else if ((id == 1026 || id == 1028) && code == CBN_SELCHANGE) {
            // Width and height share one unit.
            select(page, id == 1026 ? 1028 : 1026, selection(page, id));
        } else if (id == 1030 && code == CBN_SELCHANGE) {
            // The working copy still holds the unit the number was typed in, which is what the
            // conversion starts from. It is then moved to the new unit even when the field is
            // unreadable, so that the next change starts from the right one. Selecting the same
            // unit again does nothing and so adds no rounding.
            const int32_t unit = selection(page, 1030);
            if (unit != values_.newCanvasResolutionUnit) {
                float resolution = 0.0f;
                if (getPageItemFloat(page, 1029, resolution)) {
                    const double converted = TpSketchUnits::convertResolution(
                        resolution, values_.newCanvasResolutionUnit, unit);
                    setPageItemFloat(page, 1029, static_cast<float>(converted), 3, true);
                    SetFocus(GetDlgItem(page, 1029));
                }
                values_.newCanvasResolutionUnit = unit;
            }
        }
        return 0;
    case kLagoon:
        if (id == 1037 && commandList_) {
            // The row equals a command's position, as fillCommandList arranges, so the command is
            // found by searching for that position. If nothing is selected, LB_ERR matches no row
            // that was filled, command stays 0 and nothing is assigned.
            const int32_t row =
                static_cast<int32_t>(SendMessageW(commandList_, LB_GETCURSEL, 0, 0));
            int32_t command = 0;
            for (const auto& [commandId, entry] : controller_.lagoonEditor().commandList())
                if (entry.position == row)
                    command = commandId;
            // Headers only name their sections.
            if (command != 0 && !(command >= 683 && command <= 691)) {
                // The assignment goes to the editor alone and reaches the settings when the page
                // is applied.
                controller_.lagoonEditor().assignCommand(command);
                refreshMarkMenuImage();
            }
        } else if (id == kResetButtonId) {
            controller_.lagoonEditor().resetToDefaults();
            refreshMarkMenuImage();
            refreshLagoonImage();
        }
        return 0;
    case kCloud:
        if (id == 1097 && code == BN_CLICKED)
            signInOrOut(page);
        return 0;
    case kFactoryDefaults:
        // The last branch covers 1089, the button that resets everything; other controls on the
        // page are ignored.
        if (code == BN_CLICKED && (id == 1090 || id == 1091 || id == 1089))
            (void)controller_.resetFactoryDefaults(
                id == 1090   ? TpPreferencesController::kResetBrushes
                : id == 1091 ? TpPreferencesController::kResetColors
                             : TpPreferencesController::kResetAll);
        return 0;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------
// Resets and the Lagoon page

void TpWin32PreferencesSheet::reloadAfterReset(int32_t flags) {
    const bool brush = (flags & TpPreferencesController::kResetBrushes) != 0;
    const bool general = (flags & TpPreferencesController::kResetGeneral) != 0;
    // The copy is read before the pages are shown again, since showPage takes its values from
    // there. Pages without a window need nothing now, as they are filled when they are first
    // activated.
    loadValues(brush, general);
    if (brush)
        if (HWND page = pageWindow(kBrush))
            showPage(kBrush, page);
    // A brush reset refreshes the Lagoon page too, not just a lagoon reset.
    if (flags & (TpPreferencesController::kResetBrushes | TpPreferencesController::kResetLagoon))
        refreshLagoonPage();
    if (general)
        for (int32_t id : {kGeneral, kCanvas, kSystem, kCloud})
            if (HWND page = pageWindow(id))
                showPage(id, page);
}

void TpWin32PreferencesSheet::fillCommandList() {
    if (!commandList_)
        return;
    SendMessageW(commandList_, LB_RESETCONTENT, 0, 0);
    const auto& commands = controller_.lagoonEditor().commandList();
    // The commands come in the order of the map, so they are first sorted into rows by position.
    // With positions 2, 0 and 1 the second command becomes the first row. Positions outside the
    // table are dropped, and a place nobody fills shows as a blank row instead of being skipped,
    // which would shift the rows after it away from their positions.
    std::vector<IString> rows(commands.size());
    for (const auto& [id, entry] : commands)
        if (entry.position >= 0 && static_cast<size_t>(entry.position) < rows.size())
            rows[static_cast<size_t>(entry.position)] = entry.label;
    for (const IString& row : rows)
        SendMessageW(commandList_, LB_ADDSTRING, 0,
                     reinterpret_cast<LPARAM>(row.isEmpty() ? u" " : row.asWChar()));
}

void TpWin32PreferencesSheet::selectCommandInList(int32_t commandId) {
    if (!commandList_)
        return;
    const auto& commands = controller_.lagoonEditor().commandList();
    auto it = commands.find(commandId);
    // A command that is not in the list selects the first row.
    const int32_t position = it == commands.end() ? 0 : it->second.position;
    if (SendMessageW(commandList_, LB_GETCURSEL, 0, 0) != position)
        SendMessageW(commandList_, LB_SETCURSEL, static_cast<WPARAM>(position), 0);
}

void TpWin32PreferencesSheet::refreshLagoonPage() {
    // Refilling the list clears its selection; refreshMarkMenuImage below restores it. The lagoon
    // is rebuilt in between, before the two previews are drawn again.
    fillCommandList();
    if (preferencesHooks().rebuildLagoon)
        (void)preferencesHooks().rebuildLagoon();
    refreshMarkMenuImage();
    refreshLagoonImage();
}

// Also brings the command list's selection into line with the editor, through the image's refresh.
// Before the Lagoon page is first opened there is no image and nothing happens.
void TpWin32PreferencesSheet::refreshMarkMenuImage() {
    if (markMenuImage_)
        markMenuImage_->refresh();
}

void TpWin32PreferencesSheet::refreshLagoonImage() {
    // The preview likewise exists only once the Lagoon page has been set up, and a reset can come
    // before that.
    if (lagoonImage_)
        lagoonImage_->redraw();
}
