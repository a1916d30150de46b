/*
 * Runs the brush editor window: onInitDialog creates child pages, which are swapped or stacked
 * inside the window, and their controls are tied to controller setters. Input leaves through
 * onCommand, onHScroll and onNotify, which turn a control's state into a value, call the
 * controller and redraw the preview; values arrive through methods such as showValue, which write
 * the controls. The table kRows serves both directions. showParameterCount and layoutCustomPage
 * size a page before showPage swaps it in, and resizeBy moves the buttons along. Methods that
 * write a page's controls do nothing while that page is missing.
 */
#include "Application/Editors/Win32/TpWin32BrushEditorDialog.h"

#include "Application/Editors/TpBrushEditorController.h"
#include "Application/Editors/Win32/TpWin32BrushPreview.h"
#include "Application/Editors/Win32/TpWin32TransparentBackgroundImage.h"
#include "Application/Shell/TpModelessDialogManager.h"
#include "Components/Base/OS/Win32/ktWinFileDialog.h"
#include "Components/Base/OS/ktMessageBox.h"
#include "Components/Base/OS/ktResourceManager.h"

#include <algorithm>
#include <cmath>

using ktString::IString;

namespace {

using Dialog = TpWin32BrushEditorDialog;
using Editor = TpBrushEditorController;

// Meta-parameter page: group boxes, labels, trackbars and up-downs of the
// three slots, and the colourless-blender group on top.
constexpr int32_t kMetaGroup[3] = {1004, 1007, 1010};
constexpr int32_t kMetaLabel[3] = {1005, 1008, 1011};
constexpr int32_t kMetaTrackbar[3] = {1006, 1009, 1012};
constexpr int32_t kMetaUpDown[3] = {1013, 1014, 1015};
constexpr int32_t kColorlessGroup = 1016;
constexpr int32_t kColorlessBox = 1041;
constexpr int32_t kColorlessImage = 1042;

// The main window's items.
constexpr int32_t kPreviewItem = 1073;
constexpr int32_t kBrushIconItem = 1172;
constexpr int32_t kEditButton = 1002;
constexpr int32_t kNameLabel = 1001;
constexpr int32_t kPagePlaceholder = 1003;
constexpr int32_t kResetButton = 1170;
constexpr int32_t kExportButton = 1171;
constexpr int32_t kSaveButton = 8;
constexpr int32_t kCancelButton = 2;

// Custom page: the section headers and the texture page's items.
constexpr int32_t kSizeHeader = 1037;
constexpr int32_t kColorHeader = 2029;
constexpr int32_t kAdvancedHeader = 1038;
constexpr int32_t kTextureHeader = 1039;
constexpr int32_t kWetnessLabel = 1040;
constexpr int32_t kAdvancedGroup = 1043;
constexpr int32_t kEdgeList = 1071;
constexpr int32_t kTextureKindList = 1022;
constexpr int32_t kCaptureBox = 1021;
constexpr int32_t kRotateToStrokeBox = 1017;
constexpr int32_t kShapeItem = 1023;

// Indexed by page number, so the order has to follow the Page values; onInitDialog builds page i
// from entry i.
constexpr int32_t kPageTemplates[Dialog::kPageCount] = {2015, 2014, 2016, 2019, 2017, 2018};

// Indexed by Row, so the order has to follow that enum. A row ties a trackbar, an edit field and
// an up-down to one setter, with the size of a slider step and the decimals to show. An id names a
// control only together with its page: 1095, 1096 and 1097 each occur on both the size page and
// the advanced page.
const Dialog::ValueRow kRows[Dialog::RowCount] = {
    {Dialog::SizeOpacityPage, 1072, 1082, 1090, 0.1f, 1, &Editor::setMaxRadius},
    {Dialog::SizeOpacityPage, 1074, 1083, 1091, 0.1f, 1, &Editor::setMinRadius},
    {Dialog::SizeOpacityPage, 1095, 1108, 1109, 0.1f, 1, &Editor::setRadiusJitter},
    {Dialog::SizeOpacityPage, 1075, 1084, 1092, 0.01f, 2, &Editor::setMaxOpacity},
    {Dialog::SizeOpacityPage, 1076, 1093, 1094, 0.01f, 2, &Editor::setMinOpacity},
    {Dialog::SizeOpacityPage, 1096, 1097, 1107, 0.1f, 1, &Editor::setOpacityJitter},
    {Dialog::AdvancedPage, 1077, 1085, 1095, 0.01f, 2, &Editor::setSquish},
    {Dialog::AdvancedPage, 1078, 1096, 1097, 1.0f, 1, &Editor::setAngle},
    {Dialog::AdvancedPage, 1088, 1102, 1103, 0.1f, 1, &Editor::setRotationJitter},
    {Dialog::AdvancedPage, 1086, 1098, 1099, 0.1f, 1, &Editor::setSpacing},
    {Dialog::AdvancedPage, 1087, 1100, 1101, 0.1f, 1, &Editor::setSpacingNoise},
    {Dialog::AdvancedPage, 1089, 1104, 1105, 0.01f, 2, &Editor::setWetness},
    {Dialog::ColorPage, 2020, 2022, 2021, 0.1f, 1, &Editor::setHueJitter},
    {Dialog::ColorPage, 2023, 2025, 2024, 0.1f, 1, &Editor::setSaturationJitter},
    {Dialog::ColorPage, 2026, 2028, 2027, 0.1f, 1, &Editor::setLightnessJitter},
};

// Slider positions are whole steps; the small bias keeps a value that is
// a step exactly in binary-rounding terms on that step.
int32_t brushSliderPosition(float value, float unit) {
    // The quotient is cut, not rounded: 6.99995 becomes 7 thanks to the bias, while 6.5 stays 6.
    return static_cast<int32_t>(value / unit + 0.0001f);
}

struct SectionHeader {
    int32_t item;
    // A doubled && in the text shows one ampersand, because a single & in a button's text marks
    // its shortcut letter.
    const char16_t* text;
    bool expanded;
};
// The sections' texts and the state they open in.
constexpr SectionHeader kSectionHeaders[] = {
    {kSizeHeader, u"Brush Radius && Opacity", true},
    {kColorHeader, u"Brush Color", false},
    {kAdvancedHeader, u"Brush Advance Properties", false},
    {kTextureHeader, u"Brush Texture", false},
};

IString brushEditorText(const char16_t* english) {
    // The English text is also the lookup key, and it is shown as it stands when there is no
    // resource manager.
    if (ktResourceManager* resources = ktResourceManager::instance())
        return resources->localize(IString(english), IString(u"Localizable"));
    return IString(english);
}

int32_t windowHeight(HWND window) {
    RECT r{};
    if (!window || !GetWindowRect(window, &r))
        return 0;
    return r.bottom - r.top;
}

void setWindowHeight(HWND window, int32_t height) {
    RECT r{};
    GetWindowRect(window, &r);
    // Position and width stay as they are; a negative height is taken as 0.
    SetWindowPos(window, nullptr, 0, 0, r.right - r.left, std::max(height, 0),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace

const TpWin32BrushEditorDialog::ValueRow& TpWin32BrushEditorDialog::row(Row which) {
    return kRows[which];
}

TpWin32BrushEditorDialog::TpWin32BrushEditorDialog(TpBrushEditorController* controller)
    : controller_(controller) {}

TpWin32BrushEditorDialog::~TpWin32BrushEditorDialog() = default;

int32_t TpWin32BrushEditorDialog::pageHeight(TpWin32Dialog* p) const {
    return p ? windowHeight(p->getHwnd()) : 0;
}

// Answers true only when the page was swapped; a null page or the one already showing gives false.
// The page must have its final height beforehand, because the window changes by the difference
// between the old and the new page: going from 200 to 260 pixels adds 60.
bool TpWin32BrushEditorDialog::showPage(TpWin32Dialog* p) {
    if (!p || p == currentPage_)
        return false;
    RECT place{};
    int32_t oldHeight = 0;
    if (currentPage_) {
        getItemRect(currentPage_->getHwnd(), place);
        oldHeight = place.bottom - place.top;
        ShowWindow(currentPage_->getHwnd(), SW_HIDE);
    } else {
        // At the first showing the placeholder item supplies both the position and the height to
        // measure against.
        getItemRect(getItem(kPagePlaceholder), place);
        oldHeight = place.bottom - place.top;
    }
    moveItem(p->getHwnd(), place.left, place.top, true);
    ShowWindow(p->getHwnd(), SW_SHOW);
    // Set before resizeBy, which reads it to decide whether the export button is visible.
    currentPage_ = p;
    resizeBy(0, pageHeight(p) - oldHeight, true);
    return true;
}

// Extends the base class resize: the four buttons move down by dy, or up when it is negative, so
// they keep their distance from the page above them. dx does not move them.
bool TpWin32BrushEditorDialog::resizeBy(int32_t dx, int32_t dy, bool repaint) {
    const bool resized = TpWin32Dialog::resizeBy(dx, dy, repaint);
    const int32_t buttons[] = {kSaveButton, kCancelButton, kResetButton, kExportButton};
    offsetItems(4, buttons, 0, dy, repaint);
    // Export is offered on the custom page only. The test sits here because a page swap always
    // passes through this method.
    hideItem(kExportButton, currentPage_ != page(CustomPage));
    return resized;
}

void TpWin32BrushEditorDialog::showParameterCount(int32_t count) {
    TpWin32Dialog* meta = page(ParameterPage);
    if (!meta)
        return;
    // The page has three slots, so larger counts are cut to 3 and negative ones raised to 0.
    count = std::clamp(count, 0, 3);
    const bool colorless = controller_ && controller_->isNuvexTip();
    // Same layout as last time: the moves below can be left out, and at most a page swap is
    // needed.
    if (count == lastParameterCount_ && colorless == lastColorlessShown_) {
        showPage(meta);
        return;
    }
    RECT first{}, second{}, top{};
    meta->getItemRect(meta->getItem(kMetaGroup[0]), first);
    meta->getItemRect(meta->getItem(kMetaGroup[1]), second);
    meta->getItemRect(meta->getItem(kColorlessGroup), top);
    // Slot height and spacing are measured from the live controls. That keeps working on later
    // calls because all three slots are moved each time, hidden ones included, and stay equally
    // far apart.
    const int32_t h = first.bottom - first.top;
    const int32_t gap = second.top - first.bottom;
    // With slots 50 high and 10 apart, two slots take 10 + 2 * 50 = 110 and three take 170; no
    // slots take 0.
    int32_t height = count > 0 ? (count - 1) * gap + count * h : 0;
    if (colorless)
        height += top.bottom - top.top;
    // Without the colourless group the first slot moves up into its place.
    const int32_t start = colorless ? top.bottom + gap : top.top;
    for (int32_t i = 0; i < 3; ++i) {
        RECT group{};
        meta->getItemRect(meta->getItem(kMetaGroup[i]), group);
        // The offset is counted from where the group stands now, so repeated calls do not add up.
        // With a start of 50, a height of 50 and a gap of 10, slot 2 belongs at 170; if it stands
        // at 120 it moves by 50, and its label, trackbar and up-down move with it.
        const int32_t dy = start + i * (h + gap) - group.top;
        const int32_t ids[] = {kMetaGroup[i], kMetaLabel[i], kMetaTrackbar[i], kMetaUpDown[i]};
        meta->offsetItems(4, ids, 0, dy, false);
        for (int32_t id : ids)
            meta->hideItem(id, i >= count);
    }
    for (int32_t id : {kColorlessGroup, kColorlessBox, kColorlessImage})
        meta->hideItem(id, !colorless);
    const int32_t oldHeight = pageHeight(meta);
    setWindowHeight(meta->getHwnd(), height);
    // showPage resizes the window itself when it swaps pages. When this page was already showing
    // it answers false, and the window has to follow the page's change of height here.
    if (!showPage(meta) && currentPage_ == meta)
        resizeBy(0, height - oldHeight, true);
    InvalidateRect(meta->getHwnd(), nullptr, TRUE);
    lastParameterCount_ = count;
    lastColorlessShown_ = colorless;
}

// The header's own check state tells whether its section is open; without a custom page every
// section counts as closed.
bool TpWin32BrushEditorDialog::sectionExpanded(int32_t header) const {
    TpWin32Dialog* custom = page(CustomPage);
    return custom && custom->isChecked(header);
}

// Stacks headers and open sections from top to bottom, with y as the running position and one
// pixel between them. A closed section adds nothing: four headers 20 high, all closed, end at y =
// 84. The final y becomes the page height, so a section must have its own height settled before it
// is placed.
void TpWin32BrushEditorDialog::layoutCustomPage() {
    TpWin32Dialog* custom = page(CustomPage);
    if (!custom)
        return;
    int32_t y = 0;
    auto placeHeader = [&](int32_t id) {
        HWND header = custom->getItem(id);
        ShowWindow(header, SW_SHOW);
        custom->moveItem(header, 0, y, true);
        y += windowHeight(header) + 1;
    };
    auto placePage = [&](Page which, bool expanded) {
        TpWin32Dialog* p = page(which);
        if (!p)
            return;
        if (!expanded) {
            ShowWindow(p->getHwnd(), SW_HIDE);
            return;
        }
        custom->moveItem(p->getHwnd(), 0, y, true);
        ShowWindow(p->getHwnd(), SW_SHOW);
        y += pageHeight(p) + 1;
    };
    placeHeader(kSizeHeader);
    placePage(SizeOpacityPage, sectionExpanded(kSizeHeader));
    if (colorSectionShown_) {
        placeHeader(kColorHeader);
        placePage(ColorPage, sectionExpanded(kColorHeader));
    } else {
        // Hiding the header and the section without advancing y lets the next header close the
        // gap.
        custom->hideItem(kColorHeader, true);
        if (TpWin32Dialog* color = page(ColorPage))
            ShowWindow(color->getHwnd(), SW_HIDE);
    }
    placeHeader(kAdvancedHeader);
    if (TpWin32Dialog* advanced = page(AdvancedPage)) {
        // A brush without wetness loses the row: the page shrinks by it.
        const bool wetness = IsWindowEnabled(advanced->getItem(kRows[WetnessRow].trackbar));
        // enableWetness leaves its mark in the trackbar's enabled state, which is read here at the
        // next layout. The comparison with wetnessRowShown_ applies the height change once per
        // switch; without it each layout would change the page again.
        if (wetness != wetnessRowShown_) {
            advanced->hideItem(kWetnessLabel, !wetness);
            // With a label 13 high and an up-down 20 high the change is 2 * 13 + 20 = 46 pixels,
            // taken from both the page and its group frame and given back when wetness returns.
            const int32_t change = 2 * windowHeight(advanced->getItem(kWetnessLabel)) +
                                   windowHeight(advanced->getItem(kRows[WetnessRow].upDown));
            const int32_t dy = wetness ? change : -change;
            setWindowHeight(advanced->getHwnd(), pageHeight(advanced) + dy);
            HWND group = advanced->getItem(kAdvancedGroup);
            setWindowHeight(group, windowHeight(group) + dy);
            wetnessRowShown_ = wetness;
        }
    }
    placePage(AdvancedPage, sectionExpanded(kAdvancedHeader));
    placeHeader(kTextureHeader);
    placePage(TexturePage, sectionExpanded(kTextureHeader));
    const int32_t oldHeight = pageHeight(custom);
    setWindowHeight(custom->getHwnd(), y);
    if (!showPage(custom) && currentPage_ == custom)
        resizeBy(0, y - oldHeight, true);
    InvalidateRect(custom->getHwnd(), nullptr, TRUE);
}

// Puts three ticks between the ends of a slider. The range is read back from the control, so it
// has to be set first; setParameterRange and setValueRange call this right after doing so.
void TpWin32BrushEditorDialog::setTicks(TpWin32Dialog* owner, int32_t trackbar) {
    if (!owner)
        return;
    owner->clearSliderTicks(trackbar, false);
    int32_t min = 0, max = 0;
    owner->getSliderRange(trackbar, min, max);
    // Two positions or one leave no room between the ends.
    if (max - min < 2)
        return;
    // A low end of 1 is counted as 0 to get even marks: 1 to 1000 gives 250, 500 and 750 instead
    // of 250, 499 and 748.
    if (min < 2)
        min = 0;
    // The integer division drops the remainder: 0 to 10 has a spacing of 2, with ticks at 2, 4 and
    // 6.
    for (int32_t i = 1; i <= 3; ++i)
        owner->addSliderTick(trackbar, min + i * ((max - min) / 4));
}

void TpWin32BrushEditorDialog::setParameterRange(int32_t index, float min, float max, float step) {
    TpWin32Dialog* meta = page(ParameterPage);
    // Written as !(step > 0) so that NaN is turned away along with zero and negative steps; the
    // divisions below need a positive step.
    if (index < 0 || index > 2 || !meta || !(step > 0.0f))
        return;
    // Kept for setParameterSlider, onHScroll and onNotify, which convert with it, so a slot's
    // range has to be set before its position. With a step of 0.05, a range of 0 to 1 becomes
    // positions 0 to 20.
    parameterStep_[index] = step;
    parameterScale_[index] = 1.0f / step;
    meta->setSliderRange(kMetaTrackbar[index], brushSliderPosition(min, step),
                         brushSliderPosition(max, step));
    setTicks(meta, kMetaTrackbar[index]);
}

void TpWin32BrushEditorDialog::setParameterSlider(int32_t index, float value) {
    TpWin32Dialog* meta = page(ParameterPage);
    if (index < 0 || index > 2 || !meta)
        return;
    meta->setSliderPosition(kMetaTrackbar[index],
                            brushSliderPosition(value, parameterStep_[index]));
}

void TpWin32BrushEditorDialog::setParameterLabel(int32_t index, const IString& text) {
    TpWin32Dialog* meta = page(ParameterPage);
    if (index < 0 || index > 2 || !meta)
        return;
    meta->setItemText(kMetaLabel[index], text);
}

void TpWin32BrushEditorDialog::setWetnessLabel(const IString& text) {
    if (TpWin32Dialog* advanced = page(AdvancedPage))
        advanced->setItemText(kWetnessLabel, text);
}

void TpWin32BrushEditorDialog::showValue(Row which, float value) {
    const ValueRow& r = kRows[which];
    TpWin32Dialog* owner = page(r.page);
    if (!owner)
        return;
    owner->setSliderPosition(r.trackbar, brushSliderPosition(value, r.unit));
    owner->setItemFloat(r.edit, value, r.decimals);
}

void TpWin32BrushEditorDialog::setValueRange(Row which, float min, float max) {
    const ValueRow& r = kRows[which];
    TpWin32Dialog* owner = page(r.page);
    if (!owner)
        return;
    owner->setSliderRange(r.trackbar, brushSliderPosition(min, r.unit),
                          brushSliderPosition(max, r.unit));
    setTicks(owner, r.trackbar);
}

// Switches the three controls only; the space for the row changes when layoutCustomPage next runs.
void TpWin32BrushEditorDialog::enableWetness(bool on) {
    const ValueRow& r = kRows[WetnessRow];
    if (TpWin32Dialog* advanced = page(AdvancedPage))
        for (int32_t id : {r.trackbar, r.edit, r.upDown})
            advanced->enableItem(id, on);
}

// An index of -1 clears the selection, as CB_SETCURSEL defines it.
void TpWin32BrushEditorDialog::selectEdge(int32_t index) {
    if (TpWin32Dialog* texture = page(TexturePage))
        SendMessageW(texture->getItem(kEdgeList), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void TpWin32BrushEditorDialog::selectTextureKind(const IString& type) {
    TpWin32Dialog* texture = page(TexturePage);
    if (!texture)
        return;
    // Entry 1 stands for "texture", compared without regard to case, and other types select entry
    // 0, so the list has to hold its entries in that order.
    const bool colors = type.compareNoCase(IString(u"texture")) == 0;
    SendMessageW(texture->getItem(kTextureKindList), CB_SETCURSEL, colors ? 1 : 0, 0);
}

void TpWin32BrushEditorDialog::setCaptureChecked(bool on) {
    TpWin32Dialog* texture = page(TexturePage);
    if (!texture)
        return;
    texture->setChecked(kCaptureBox, on);
    // The kind list can be used only while capture is on, the same rule onCommand applies when the
    // user clicks the box.
    texture->enableItem(kTextureKindList, on);
}

void TpWin32BrushEditorDialog::setColorlessBlenderChecked(bool on) {
    if (TpWin32Dialog* meta = page(ParameterPage))
        meta->setChecked(kColorlessBox, on);
}

void TpWin32BrushEditorDialog::showRotateToStroke(bool on) {
    if (TpWin32Dialog* texture = page(TexturePage))
        texture->setChecked(kRotateToStrokeBox, on);
}

void TpWin32BrushEditorDialog::addEdgeItem(const IString& text) {
    if (TpWin32Dialog* texture = page(TexturePage))
        SendMessageW(texture->getItem(kEdgeList), CB_ADDSTRING, 0,
                     reinterpret_cast<LPARAM>(text.asWChar()));
}

void TpWin32BrushEditorDialog::addTextureKindItem(const IString& text) {
    TpWin32Dialog* texture = page(TexturePage);
    if (!texture)
        return;
    HWND list = texture->getItem(kTextureKindList);
    // Starting at -1 searches the whole list. The match ignores case, so a text that differs from
    // an entry only in case is not added either.
    if (SendMessageW(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                     reinterpret_cast<LPARAM>(text.asWChar())) == CB_ERR)
        SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.asWChar()));
}

void TpWin32BrushEditorDialog::removeTextureKindItem(const IString& text) {
    TpWin32Dialog* texture = page(TexturePage);
    if (!texture)
        return;
    HWND list = texture->getItem(kTextureKindList);
    const LRESULT found = SendMessageW(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                       reinterpret_cast<LPARAM>(text.asWChar()));
    if (found != CB_ERR)
        SendMessageW(list, CB_DELETESTRING, static_cast<WPARAM>(found), 0);
}

// Answers -1 without a page and also with nothing selected, since CB_GETCURSEL then gives CB_ERR.
// onCommand adds 1, which turns that into capture mode 0.
int32_t TpWin32BrushEditorDialog::selectedTextureKind() const {
    TpWin32Dialog* texture = page(TexturePage);
    return texture ? static_cast<int32_t>(
                         SendMessageW(texture->getItem(kTextureKindList), CB_GETCURSEL, 0, 0))
                   : -1;
}

bool TpWin32BrushEditorDialog::isCaptureOn() const {
    TpWin32Dialog* texture = page(TexturePage);
    return texture && texture->isChecked(kCaptureBox);
}

void TpWin32BrushEditorDialog::renderPreview() {
    if (preview_)
        preview_->render();
}

void TpWin32BrushEditorDialog::renderShape() {
    if (shapeThumbnail_)
        shapeThumbnail_->renderDab();
}

void TpWin32BrushEditorDialog::placeDialog() {
    if (!hwnd_)
        return;
    RECT r{};
    GetWindowRect(hwnd_, &r);
    const int32_t width = r.right - r.left;
    const int32_t height = r.bottom - r.top;
    // 32767 in either coordinate means that no position is remembered.
    int32_t x = 32767, y = 32767;
    TpModelessDialogManager::instance().getBrushEditorPosition(x, y);
    RECT placed{x, y, x + width, y + height};
    // A remembered position is also dropped when the title bar would not be visible there, since
    // the user could not drag the window back.
    if (x == 32767 || y == 32767 || !isTitleBarVisible(&placed)) {
        // Beside the parent's client area, clear of the brush pane at its
        // left edge.
        HWND parent = getParentWindow();
        RECT client{};
        if (parent)
            GetClientRect(parent, &client);
        // A parent whose client area starts at screen point (100, 50) puts the dialog at (288,
        // 66). Without a parent the rectangle stays zero and the offsets serve as screen
        // coordinates, (188, 16).
        POINT corner{client.left + 188, client.top + 16};
        if (parent)
            ClientToScreen(parent, &corner);
        placed = RECT{corner.x, corner.y, corner.x + width, corner.y + height};
    }
    SetWindowPos(hwnd_, nullptr, placed.left, placed.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Turns each run of forbidden characters into one space and keeps the spaces already there: "a:/b"
// gives "a b", while "Ink: 2" ends up with two spaces. At most 1024 characters are read. replaced
// may be null; it reports replacements, not the cut to 255 at the end.
IString TpWin32BrushEditorDialog::exportFileName(const IString& brushName, bool* replaced) {
    const char16_t* forbidden = u"\\/:?*\"<>|";
    IString out;
    bool any = false;
    bool inRun = false;
    const char16_t* text = brushName.asWChar();
    for (uint32_t i = 0; i < brushName.length() && i < 1024; ++i) {
        const char16_t c = text[i];
        // The 9 is the number of characters in forbidden and has to change with it.
        if (std::char_traits<char16_t>::find(forbidden, 9, c)) {
            any = true;
            if (!inRun)
                out.append(u" ");
            inRun = true;
            continue;
        }
        inRun = false;
        const char16_t one[2] = {c, 0};
        out.append(one);
    }
    if (replaced)
        *replaced = any;
    if (out.length() > 255)
        out = IString(out.asWChar(), 255);
    return out;
}

void TpWin32BrushEditorDialog::exportBrush() {
    if (!controller_)
        return;
    bool replaced = false;
    const IString name = exportFileName(getItemText(kNameLabel, 1024), &replaced);
    if (replaced) {
        IString note = brushEditorText(u"There are some characters such as / \\ : ? | < > * ");
        note.append(u"\"");
        note.append(brushEditorText(
            u" replaced by a empty space which are forbidden in the file name in Windows."));
        (void)showMessageBox(note, IString(), ktMessageBox::IconInformation,
                             ktMessageBox::ButtonsOK, ktMessageBox::ResultOK, IString());
    }
    ktWinFileDialog chooser(hwnd_);
    chooser.setFilter(brushEditorText(u"ZIP Files (*.zip)|*.zip|XML Files (*.xml)|*.xml||"));
    chooser.setFilterIndex(1);
    chooser.setDefaultExtension(IString(u"zip"));
    chooser.setFileName(name);
    // The calls with true and false have to stay paired around show, whether or not a file is
    // chosen.
    beginEndModal(true);
    const bool chosen = chooser.show(false);
    beginEndModal(false);
    if (chosen)
        (void)controller_->exportBrushFile(chooser.fileName());
}

INT_PTR TpWin32BrushEditorDialog::onClose() {
    if (!controller_)
        return 0;
    // An active capture blocks closing: the controller shows its message and the window stays.
    if (isCaptureOn()) {
        controller_->showCaptureModeMessage(Editor::CloseDialog);
        return 1;
    }
    hideBrushEditor();
    return 1;
}

INT_PTR TpWin32BrushEditorDialog::onCommand(int32_t code, int32_t id) {
    if (!controller_)
        return 0;
    // A typed value is taken over when the field loses focus, not at each keystroke. Only the id
    // is compared, so the edit ids have to differ across all rows, whatever their page. Text that
    // cannot be read as a number counts as 0.
    if (code == EN_KILLFOCUS) {
        for (const ValueRow& r : kRows) {
            TpWin32Dialog* owner = page(r.page);
            if (r.edit != id || !owner)
                continue;
            float value = 0.0f;
            if (!owner->getItemFloat(r.edit, value))
                value = 0.0f;
            (controller_->*r.setter)(value);
            renderPreview();
            return 1;
        }
    }
    if (id == kEdgeList) {
        if (code == CBN_SELCHANGE) {
            TpWin32Dialog* texture = page(TexturePage);
            controller_->setEdgeIndex(static_cast<int32_t>(
                SendMessageW(texture->getItem(kEdgeList), CB_GETCURSEL, 0, 0)));
            renderPreview();
            renderShape();
        }
        return 1;
    }
    switch (id) {
    case kCancelButton:
    case kSaveButton:
        // Tested before saving or reverting, because onClose refuses to hide the window during
        // capture and the changes would already have been saved or undone.
        if (isCaptureOn()) {
            controller_->showCaptureModeMessage(Editor::CloseDialog);
            return 1;
        }
        if (id == kCancelButton)
            controller_->revertChanges();
        else
            controller_->saveChanges();
        SendMessageW(hwnd_, WM_CLOSE, 0, 0);
        return 1;
    case kCaptureBox:
    case kTextureKindList: {
        TpWin32Dialog* texture = page(TexturePage);
        if (texture && texture->isChecked(kCaptureBox)) {
            // Capture mode is the list index plus 1, which leaves 0 for off: the first entry gives
            // 1, the second 2. A new choice in the list arrives here as well as a click on the
            // box.
            controller_->setCaptureMode(selectedTextureKind() + 1);
            texture->enableItem(kTextureKindList, true);
        } else if (texture) {
            controller_->setCaptureMode(0);
            texture->enableItem(kTextureKindList, false);
        }
        return 1;
    }
    case kResetButton:
        // While capture is on, Reset and Export only bring up the message for their own action and
        // change nothing else here.
        if (isCaptureOn())
            controller_->showCaptureModeMessage(Editor::ResetBrush);
        else
            controller_->resetToDefaults();
        return 1;
    case kRotateToStrokeBox:
        if (TpWin32Dialog* texture = page(TexturePage))
            controller_->setRotateToStroke(texture->isChecked(kRotateToStrokeBox));
        renderPreview();
        return 1;
    case kExportButton:
        if (isCaptureOn())
            controller_->showCaptureModeMessage(Editor::ExportBrush);
        else
            exportBrush();
        return 1;
    case kEditButton:
        if (code == BN_CLICKED)
            controller_->personalize();
        return 1;
    case kColorlessBox:
        if (TpWin32Dialog* meta = page(ParameterPage))
            controller_->setColorlessBlender(meta->isChecked(kColorlessBox));
        renderPreview();
        return 1;
    case kSizeHeader:
    case kColorHeader:
    case kAdvancedHeader:
    case kTextureHeader:
        // A header's button toggles its section open or closed.
        if (code == BN_CLICKED)
            layoutCustomPage();
        return 1;
    default:
        return 0;
    }
}

INT_PTR TpWin32BrushEditorDialog::onHScroll(int32_t code, int32_t, HWND scrollBar) {
    if (!controller_ || !scrollBar)
        return 0;
    // While the thumb is being dragged the blur and sharpen sources are off; the next scroll
    // message with another code, such as the one that ends the drag, turns them on again before
    // the preview is redrawn.
    if (preview_)
        preview_->setBlurSharpenSourcesEnabled(code != TB_THUMBTRACK);
    // Asked from the trackbar itself, because the scroll message carries the position only for the
    // thumb codes.
    const int32_t position = static_cast<int32_t>(SendMessageW(scrollBar, TBM_GETPOS, 0, 0));
    bool handled = false;
    if (TpWin32Dialog* meta = page(ParameterPage)) {
        for (int32_t i = 0; i < 3 && !handled; ++i) {
            // Sliders are told apart by window handle, since the same id can occur on two pages.
            if (meta->getItem(kMetaTrackbar[i]) != scrollBar)
                continue;
            // Reverses brushSliderPosition: position 7 with a step of 0.05 gives 0.35.
            controller_->setParameterValue(i, static_cast<float>(position) * parameterStep_[i],
                                           false);
            handled = true;
        }
    }
    for (int32_t i = 0; i < RowCount && !handled; ++i) {
        const ValueRow& r = kRows[i];
        TpWin32Dialog* owner = page(r.page);
        if (!owner || owner->getItem(r.trackbar) != scrollBar)
            continue;
        (controller_->*r.setter)(static_cast<float>(position) * r.unit);
        // These two rows also redraw the shape picture; the others touch only the stroke preview.
        if (i == SquishRow || i == AngleRow)
            renderShape();
        handled = true;
    }
    if (!handled)
        return 0;
    renderPreview();
    return 1;
}

bool TpWin32BrushEditorDialog::onNotify(NMHDR* header, LRESULT& result) {
    // The code is tested before the cast below, because the header belongs to an NMUPDOWN only for
    // this notification.
    if (!controller_ || !header || header->code != UDN_DELTAPOS)
        return false;
    const int32_t delta = reinterpret_cast<NMUPDOWN*>(header)->iDelta;
    bool handled = false;
    if (TpWin32Dialog* meta = page(ParameterPage)) {
        for (int32_t i = 0; i < 3 && !handled; ++i) {
            if (meta->getItem(kMetaUpDown[i]) != header->hwndFrom)
                continue;
            const int32_t position = meta->getSliderPosition(kMetaTrackbar[i]);
            // The delta is subtracted, so -1 raises the value: position 10 goes to 11.
            controller_->setParameterValue(
                i, static_cast<float>(position - delta) * parameterStep_[i], false);
            handled = true;
        }
    }
    for (int32_t i = 0; i < RowCount && !handled; ++i) {
        const ValueRow& r = kRows[i];
        TpWin32Dialog* owner = page(r.page);
        if (!owner || owner->getItem(r.upDown) != header->hwndFrom)
            continue;
        float value = 0.0f;
        // The step starts from the field and not from the slider, so a part smaller than one step
        // survives: 45.5 with unit 1 and a delta of -1 becomes 46.5. A field that cannot be read
        // starts from 0.
        if (!owner->getItemFloat(r.edit, value))
            value = 0.0f;
        (controller_->*r.setter)(value - static_cast<float>(delta) * r.unit);
        if (i == SquishRow || i == AngleRow)
            renderShape();
        handled = true;
    }
    if (!handled)
        return false;
    renderPreview();
    // The field keeps the value: the up-down itself must not move.
    result = 1;
    return true;
}

INT_PTR TpWin32BrushEditorDialog::onInitDialog() {
    preview_ = std::make_unique<TpWin32BrushPreview>();
    preview_->attachToDialogItem(hwnd_, kPreviewItem);
    preview_->render();
    brushIcon_ = std::make_unique<TpWin32MediaTypeImage>();
    brushIcon_->attachToDialogItem(hwnd_, kBrushIconItem);
    for (int32_t i = 0; i < kPageCount; ++i) {
        pages_[i] = std::make_unique<TpWin32Dialog>();
        // The section pages are children of the custom page, which must therefore come before them
        // in the page order; the parameter page and the custom page hang directly on this window.
        TpWin32Dialog* parent = (i == ParameterPage || i == CustomPage) ? this : page(CustomPage);
        // A page that cannot be created is left null, and the null tests after page() then skip
        // its controls. Created pages stay hidden until showPage or layoutCustomPage shows them.
        if (!pages_[i]->createChild(parent, kPageTemplates[i]))
            pages_[i].reset();
        else
            ShowWindow(pages_[i]->getHwnd(), SW_HIDE);
    }
    if (TpWin32Dialog* meta = page(ParameterPage)) {
        colorlessBlenderImage_ = std::make_unique<TpWin32TransparentBackgroundImage>();
        colorlessBlenderImage_->attachToDialogItem(meta->getHwnd(), kColorlessImage);
        (void)colorlessBlenderImage_->setImage(ktString::IString(kColorlessBlenderPicture));
    }
    if (TpWin32Dialog* texture = page(TexturePage)) {
        shapeThumbnail_ = std::make_unique<TpWin32BrushPreview>();
        shapeThumbnail_->attachToDialogItem(texture->getHwnd(), kShapeItem);
        shapeThumbnail_->renderDab();
        texture->enableItem(kTextureKindList, false);
    }
    // The pages have to exist by now, because the methods that fill their controls drop the value
    // when a page is missing.
    if (controller_)
        controller_->initControls();
    if (TpWin32Dialog* custom = page(CustomPage)) {
        for (const SectionHeader& h : kSectionHeaders) {
            custom->setItemText(h.item, brushEditorText(h.text));
            custom->setChecked(h.item, h.expanded);
        }
    }
    // Comes last because it measures the window, whose height changes whenever a page is shown.
    placeDialog();
    return TRUE;
}

// Reads the window rectangle and leaves the message's coordinates unused, since those describe the
// client area. placeDialog hands the stored point to SetWindowPos, which places the outer corner;
// mixing the two would shift the window by its frame at each opening.
void TpWin32BrushEditorDialog::onMove(int32_t, int32_t) {
    RECT r{};
    if (hwnd_ && GetWindowRect(hwnd_, &r))
        TpModelessDialogManager::instance().setBrushEditorPosition(r.left, r.top);
}

INT_PTR TpWin32BrushEditorDialog::onDrawItem(DRAWITEMSTRUCT*) {
    // The picture items paint themselves once bound; nothing else is
    // owner-drawn here.
    return TRUE;
}

void TpWin32BrushEditorDialog::onDestroy() {
    // A plain pointer to one of the pages, which onInitDialog creates anew. Clearing it makes a
    // reopened window start from the placeholder and not from a page that is gone.
    currentPage_ = nullptr;
    TpWin32Dialog::onDestroy();
}
