/*
 * Draws a colour picker and turns the pen and three number fields into one colour, held as hue,
 * saturation and value in `hsv_`. A press goes through `track`, where `hitTest` fixes the zone;
 * `applyPointer` then changes `hsv_` for as long as the capture lasts, and the parent is told.
 * Typed numbers take the other way in, through `applyNumberFields`. Painting copies a background
 * made once, adds the triangle and markers, and writes the colour's numbers back into the fields.
 * `writingFields_` stops those writes from being taken as typing.
 */
#include "Application/Editors/Win32/ktColorWheel.h"

#include "Components/Base/Utility/ktColorConversion.h"
#include "Components/Platform/Dialogs/Controls.h"
#include "Components/Platform/Dialogs/Dialogs.h"
#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Monitors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// Whether the disc shows: one setting for every wheel, as the editor's top
// bar says.
bool gWheelShown = true;

// Pixel layout, from the control's left edge and the top of each part. The disc's centre lies 66
// from both; below the disc stand the grey bar, 0 to 17, and after a gap of three pixels the
// triangle, 21 to 130. The bar is as high as the triangle, 110, which makes eleven grey cells of
// 10.
constexpr int kCentre = 66;
constexpr int kSquare = 110;
constexpr int kBarWidth = 18;
constexpr int kTriangleLeft = 21;
constexpr int kBackgroundHeight = kSquare + ktColorWheel::kWheelHeight;
constexpr int kFieldWidth = 28;
constexpr int kFieldHeight = 14;
constexpr float kDegrees = 57.2957795f;

// The distance from the control's top to the grey bar and triangle. Drawing, hit testing and the
// fields all add it, so hiding the disc moves them up together.
int wheelTop(bool shown) {
    return shown ? ktColorWheel::kWheelHeight : 0;
}

// A COLORREF has red in its lowest byte, the picture's words have it in bits 16 to 23. Pure red
// 0x0000FF becomes 0xFF0000; applying the swap twice gives the first value back.
uint32_t swapToRgb(uint32_t colorRef) {
    return ((colorRef & 0xFF) << 16) | (colorRef & 0xFF00) | ((colorRef >> 16) & 0xFF);
}

uint32_t pureHueWord(float hue) {
    return swapToRgb(colorToColorRef(colorFromHSV(ktLinear::Point3f(hue, 1.0f, 1.0f))));
}

// The six fixed sectors, red centred on 0 degrees; l is the angle + 30.
uint32_t sectorWord(float l) {
    if (l < 60.0f || l > 360.0f)
        return 0xFF0000;
    if (l < 120.0f)
        return 0xFFFF00;
    if (l < 180.0f)
        return 0x00FF00;
    if (l < 240.0f)
        return 0x00FFFF;
    if (l < 300.0f)
        return 0x0000FF;
    return 0xFF00FF;
}

int roundPointer(float v) {
    return static_cast<int>(v + 0.5f);
}

// The field's number, read as every dialog reads its number fields; false
// for text that is not one. Numbers past any channel are held at 100000 so
// that they clamp to the channel's top.
bool readNumber(HWND field, int& value) {
    BOOL read = FALSE;
    const UINT v = GetDlgItemInt(GetParent(field), GetDlgCtrlID(field), &read, FALSE);
    if (!read)
        return false;
    value = static_cast<int>(std::min<UINT>(v, 100000u));
    return true;
}

// Writes the number unless the field already reads it (keeping the caret
// of a field being typed in).
void setNumberFieldText(HWND field, int n) {
    int shown = 0;
    if (readNumber(field, shown) && shown == n)
        return;
    // The write sends EN_CHANGE before it returns, so callers raise `writingFields_` around this
    // function.
    SetDlgItemInt(GetParent(field), GetDlgCtrlID(field), static_cast<UINT>(n), TRUE);
    // Writing puts the caret first. In the field being typed in the number
    // written is selected, so that the next digit replaces it: an emptied
    // field shows 0, and a 7 typed then makes 7, not 70.
    if (GetFocus() == field)
        SendMessageW(field, EM_SETSEL, 0, GetWindowTextLengthW(field));
}

} // namespace

// The lowest byte of `toRGBA32` is red, as in a COLORREF; only the alpha in the top byte has to
// go.
uint32_t colorToColorRef(const ktColor& color) {
    return color.toRGBA32() & 0xFFFFFFu;
}

ktColorWheel::ktColorWheel() = default;

// The device context gets its first bitmap back before it is deleted, because a bitmap that is
// still selected cannot be deleted.
ktColorWheel::~ktColorWheel() {
    if (backgroundDC_) {
        SelectObject(backgroundDC_, backgroundOld_);
        DeleteDC(backgroundDC_);
    }
    if (backgroundBitmap_)
        DeleteObject(backgroundBitmap_);
    if (fieldFont_)
        DeleteObject(fieldFont_);
}

// Each pixel is the average of 4 x 4 samples, which smooths the edges. Radii are therefore in
// quarter pixels: for n = 132, h is 66, the ring runs from 132 to 264 and the sectors fill the
// inside. `j` counts upwards while rows are written from the top. `n` should be even; an odd one
// leaves the last row and column untouched.
void ktColorWheel::renderWheelPixels(uint32_t* out, int n, uint32_t face) {
    const int h = n / 2;
    const int outer2 = (4 * h) * (4 * h);
    const int inner2 = (2 * h) * (2 * h);
    const uint32_t faceWord = face & 0xFFFFFF;
    for (int j = -h; j < h; ++j) {
        uint32_t* row = out + static_cast<size_t>(h - 1 - j) * static_cast<size_t>(n);
        for (int k = -h; k < h; ++k) {
            int sum[3] = {0, 0, 0};
            for (int q = 4 * j; q < 4 * j + 4; ++q)
                for (int p = 4 * k; p < 4 * k + 4; ++p) {
                    const int r2 = p * p + q * q;
                    uint32_t word = faceWord;
                    if (r2 < outer2) {
                        float a =
                            std::atan2(static_cast<float>(q), static_cast<float>(p)) * kDegrees;
                        // atan2 gives -180 to 180 degrees; the lower half is moved up so that
                        // angles run from 0 to 360, as hues do.
                        if (q < 0)
                            a += 360.0f;
                        // The shift by 30 centres red on 0 degrees: an angle of 350 gives 380,
                        // past 360 and still red, and 20 gives 50, red as well.
                        const float l = a + 30.0f;
                        const int m = static_cast<int>(l) % 60;
                        if (r2 >= inner2)
                            word = pureHueWord(a);
                        else if (inner2 < r2 + 800)
                            word = faceWord; // the gap between ring and sectors
                        else if (m > 2 || (r2 >= inner2 / 4 && m > 1))
                            word = sectorWord(l);
                        // else a separator between two sectors
                    }
                    sum[0] += static_cast<int>((word >> 16) & 0xFF);
                    sum[1] += static_cast<int>((word >> 8) & 0xFF);
                    sum[2] += static_cast<int>(word & 0xFF);
                }
            row[k + h] = 0xFF000000u | static_cast<uint32_t>(sum[0] / 16) << 16 |
                         static_cast<uint32_t>(sum[1] / 16) << 8 |
                         static_cast<uint32_t>(sum[2] / 16);
        }
    }
}

// Pictures are kept for the life of the process, one for each size and face colour. The returned
// reference stays valid while others are added, because a map does not move its elements;
// replacing it with a container that does would break callers. The lock covers lookup and
// rendering. A size of zero or less gives an empty picture.
const std::vector<uint32_t>& ktColorWheel::wheelPicture(int n, uint32_t face) {
    static std::mutex guard;
    static std::map<std::pair<int, uint32_t>, std::vector<uint32_t>> pictures;
    const std::lock_guard<std::mutex> lock(guard);
    const auto key = std::make_pair(n, face & 0xFFFFFFu);
    auto it = pictures.find(key);
    if (it == pictures.end()) {
        std::vector<uint32_t> picture(static_cast<size_t>(std::max(n, 0)) *
                                      static_cast<size_t>(std::max(n, 0)));
        if (n > 0)
            renderWheelPixels(picture.data(), n, face);
        it = pictures.emplace(key, std::move(picture)).first;
    }
    return it->second;
}

// `y` counts up from the bottom edge, hence the turn into a distance from the top. With the disc
// hidden and a height of 110, the point (30, 80) lies 30 below the top and 9 into the triangle;
// 110 - 30 = 80 is at least 9, so it is a hit. The disc is tested first, and its inner circle
// before the outer, since the outer contains it.
int ktColorWheel::hitTest(int x, int y, int height, bool wheelShown) {
    const int top = wheelTop(wheelShown);
    const int fromTop = height - y;
    if (wheelShown) {
        const int d2 = (x - kCentre) * (x - kCentre) + (fromTop - kCentre) * (fromTop - kCentre);
        if (d2 <= 33 * 33)
            return SectorZone;
        if (d2 <= 66 * 66)
            return RingZone;
    }
    const int l = fromTop - top;
    if (x >= 0 && x < kBarWidth && l >= 0 && l < kSquare)
        return GreyZone;
    if (x >= kTriangleLeft && x < kTriangleLeft + kSquare && l >= 0 && l < kSquare &&
        kSquare - l >= x - kTriangleLeft)
        return TriangleZone;
    return NoZone;
}

// Changes `hsv` for a pointer that may have left its zone: the zone chosen at the press stays in
// force, and positions outside are clamped or read by angle only. The one change of zone is from
// the sectors to the ring, which is why `zone` is a reference.
void ktColorWheel::applyPointer(int& zone, int x, int y, int height, bool wheelShown,
                                ktLinear::Point3f& hsv) {
    const int top = wheelTop(wheelShown);
    // The height above the lower end of the bar and triangle: 0 at the bottom, 110 at the top, and
    // beyond either when the pointer is outside.
    const float b = static_cast<float>(y - (height - kSquare - top));
    switch (zone) {
    case SectorZone:
    case RingZone: {
        const float dx = static_cast<float>(x - kCentre);
        const float dy = static_cast<float>(y - (height - kCentre));
        float angle = std::atan2(dy, dx) * kDegrees;
        if (angle < 0.0f)
            angle += 360.0f;
        if (zone == SectorZone) {
            if (dx * dx + dy * dy > 1089.0f) {
                // Out of the sectors into the ring: free hue from now on.
                zone = RingZone;
                hsv.x = angle;
                return;
            }
            // Finds the sector by the angle plus 30. An angle of 100 gives 130, sector 2 and hue
            // 120; 350 gives 380, wraps to 20 and is sector 0, red. Saturation and value become
            // full, because a sector stands for a pure colour.
            float g = angle + 30.0f;
            if (g >= 359.999999f)
                g -= 360.0f;
            int i = 0;
            while (i < 5 && !(g < 60.0f * static_cast<float>(i + 1)))
                ++i;
            hsv = ktLinear::Point3f(60.0f * static_cast<float>(i), 1.0f, 1.0f);
            return;
        }
        // A grey has no hue to turn: the ring gives it the pure hue.
        if (hsv.y == 0.0f) {
            hsv.y = 1.0f;
            hsv.z = 1.0f;
        }
        hsv.x = angle;
        return;
    }
    case GreyZone: {
        // Eleven equal steps from black to white. At a height of 55 the fraction is 0.5, below
        // 6/11, so step 5 gives value 0.5. Heights outside the bar end at step 0 or 10. The hue is
        // kept, so the triangle does not change colour.
        const float f = b / static_cast<float>(kSquare);
        int k = 0;
        while (k < 10 && f >= static_cast<float>(k + 1) / 11.0f)
            ++k;
        hsv.y = 0.0f;
        hsv.z = static_cast<float>(k) / 10.0f;
        return;
    }
    case TriangleZone: {
        // In the triangle, height is value and width is saturation times value, so saturation is
        // width divided by height. A point at 0.5 across and 0.8 up gives saturation 0.625 and
        // value 0.8.
        const float fx = std::clamp(static_cast<float>(x - kTriangleLeft) / kSquare, 0.0f, 1.0f);
        const float fy = std::clamp(b / kSquare, 0.0f, 1.0f);
        if (fx > fy) {
            // Right of the diagonal, outside the triangle: its long edge.
            hsv.y = 1.0f;
            // The mean of the two is the nearest point on the long edge: 0.8 across and 0.4 up
            // gives value 0.6 at full saturation.
            hsv.z = std::clamp((fx + fy) / 2.0f, 0.0f, 1.0f);
        } else {
            // At the black corner the height is 0 and the division has no answer, so saturation is
            // set to 0.
            hsv.y = std::fabs(fy) <= 0.000001f ? 0.0f : fx / fy;
            hsv.z = fy;
        }
        return;
    }
    default:
        return;
    }
}

int ktColorWheel::clampChannel(int value) {
    return std::clamp(value, 0, 255);
}

// Takes the colour without telling the parent, so a parent may call it from its own handler
// without an echo. Alpha is not kept; `color` reports it as 1.
void ktColorWheel::setColor(const ktColor& c) {
    hsv_ = colorToHSV(c);
    if (hwnd_)
        InvalidateRect(hwnd_, nullptr, TRUE);
}

ktColor ktColorWheel::color() const {
    ktColor c = colorFromHSV(hsv_);
    c.alpha = 1.0f;
    return c;
}

// The flag is shared by every wheel. The fields move with the other parts at the next paint,
// through `updateFields`.
void ktColorWheel::setWheelShown(bool shown) {
    if (shown == gWheelShown)
        return;
    gWheelShown = shown;
    if (hwnd_)
        InvalidateRect(hwnd_, nullptr, FALSE);
}

bool ktColorWheel::isWheelShown() {
    return gWheelShown;
}

void ktColorWheel::setLabels(const ktString::IString& red, const ktString::IString& green,
                             const ktString::IString& blue) {
    labels_[0] = red;
    labels_[1] = green;
    labels_[2] = blue;
}

// A control attached to an existing window gets the same set-up as a created one. Both steps
// return early when their work is already done, so running through here twice makes nothing twice.
void ktColorWheel::onAttached() {
    onCreated();
}

void ktColorWheel::onCreated() {
    buildBackground();
    createFields();
}

// The disc and the grey bar are drawn once at the control's full height;
// painting copies the part that shows, so hiding and showing the disc
// never needs a rebuild.
void ktColorWheel::buildBackground() {
    if (backgroundDC_)
        return;
    HDC screen = GetDC(nullptr);
    backgroundDC_ = CreateCompatibleDC(screen);
    // Made compatible with the screen and not with the new memory context, which starts with a
    // monochrome bitmap and would give a monochrome picture.
    backgroundBitmap_ =
        backgroundDC_ ? CreateCompatibleBitmap(screen, kWidth, kBackgroundHeight) : nullptr;
    ReleaseDC(nullptr, screen);
    if (!backgroundDC_ || !backgroundBitmap_) {
        if (backgroundDC_)
            DeleteDC(backgroundDC_);
        // A null context tells `drawInto` to leave out the copy, so the control still works, only
        // without disc and grey bar.
        backgroundDC_ = nullptr;
        return;
    }
    backgroundOld_ = SelectObject(backgroundDC_, backgroundBitmap_);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    RECT all{0, 0, kWidth, kBackgroundHeight};
    HBRUSH faceBrush = CreateSolidBrush(face);
    FillRect(backgroundDC_, &all, faceBrush);
    DeleteObject(faceBrush);

    const std::vector<uint32_t>& disc = wheelPicture(kWidth, swapToRgb(face));
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = kWidth;
    // A negative height declares the top row first, the order in which `renderWheelPixels` writes.
    info.bmiHeader.biHeight = -kWidth;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(backgroundDC_, 0, 0, kWidth, kWidth, 0, 0, 0, kWidth, disc.data(), &info,
                      DIB_RGB_COLORS);

    // Cells run from white at the top to black at the bottom, in the same eleven steps that
    // `applyPointer` picks: cell 3 has value 0.7.
    for (int i = 0; i <= 10; ++i) {
        const float v = 1.0f - static_cast<float>(i) / 10.0f;
        const COLORREF grey = colorToColorRef(colorFromHSV(ktLinear::Point3f(0.0f, 0.0f, v)));
        RECT cell{0, kWheelHeight + 10 * i, kBarWidth, kWheelHeight + 10 * i + 10};
        HBRUSH brush = CreateSolidBrush(grey);
        FillRect(backgroundDC_, &cell, brush);
        DeleteObject(brush);
    }
}

// The ids 1 to 3 are what `onCommand` expects. The positions are a first guess that `updateFields`
// replaces at the first paint. The font belongs to this object and must outlive the fields that
// use it.
void ktColorWheel::createFields() {
    if (!hwnd_ || fields_[0])
        return;
    LOGFONTW font{};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
    font.lfWeight = FW_NORMAL;
    fieldFont_ = CreateFontIndirectW(&font);
    const int top = wheelTop(gWheelShown);
    for (int i = 0; i < 3; ++i) {
        fields_[i] = CreateWindowExW(0, u"EDIT", u"0", WS_CHILD | WS_VISIBLE | ES_NUMBER | ES_RIGHT,
                                     103, top + 60 + 16 * i, kFieldWidth, kFieldHeight, hwnd_,
                                     reinterpret_cast<HMENU>(static_cast<intptr_t>(i + 1)),
                                     module(), nullptr);
        if (fields_[i] && fieldFont_)
            SendMessageW(fields_[i], WM_SETFONT, reinterpret_cast<WPARAM>(fieldFont_), FALSE);
    }
}

void ktColorWheel::onDestroy() {
    for (HWND& field : fields_) {
        if (field && IsWindow(field))
            DestroyWindow(field);
        // Cleared so that later calls see no field instead of a dead handle.
        field = nullptr;
    }
    TpWin32Window::onDestroy();
}

// SendMessageW runs the parent's handler before it returns, and the handler may ask for `color`;
// `hsv_` must therefore be up to date before this is called.
void ktColorWheel::notifyParent(int code) {
    if (HWND parent = hwnd_ ? GetParent(hwnd_) : nullptr)
        SendMessageW(parent, WM_APP + 10, 0, code);
}

// Phase 0 is the press, 1 a move, 2 the release. A press outside every zone takes no capture, and
// moves and releases without the capture are ignored. The release position is applied too, so the
// final colour is the one under the pen when it lifts.
void ktColorWheel::track(const TpPenEvent& event, int phase) {
    const int x = roundPointer(event.x);
    const int y = roundPointer(event.y);
    const int h = height_ > 0 ? height_ : kSquare + wheelTop(gWheelShown);
    if (phase == 0) {
        // Typing into a field and then clicking the wheel keeps what was
        // typed: the fields are read first.
        HWND focus = GetFocus();
        if (focus && (focus == fields_[0] || focus == fields_[1] || focus == fields_[2]))
            applyNumberFields();
        dragZone_ = hitTest(x, y, h, gWheelShown);
        if (dragZone_ == NoZone)
            return;
        capture();
    } else if (!hasCapture()) {
        return;
    }
    applyPointer(dragZone_, x, y, h, gWheelShown, hsv_);
    if (hwnd_) {
        InvalidateRect(hwnd_, nullptr, FALSE);
        UpdateWindow(hwnd_);
    }
    if (phase == 2) {
        // The drag is over before the parent hears of the chosen colour, so its handler finds the
        // wheel idle.
        releaseCapture();
        dragZone_ = NoZone;
        notifyParent(kChosen);
    } else {
        notifyParent(kChanging);
    }
}

void ktColorWheel::onPenDown(const TpPenEvent& event) {
    track(event, 0);
}

void ktColorWheel::onPenDrag(const TpPenEvent& event) {
    track(event, 1);
}

void ktColorWheel::onPenUp(const TpPenEvent& event) {
    track(event, 2);
}

// Typing applies at once, and leaving a field applies again to catch what is still open. The
// second time usually finds no difference from the current colour and sends nothing.
void ktColorWheel::onCommand(int32_t id, int32_t code) {
    if (id < 1 || id > 3)
        return;
    if (code == EN_KILLFOCUS) {
        applyNumberFields();
    } else if (code == EN_CHANGE) {
        // Only typing counts; the wheel writing its own numbers does not,
        // even into the field that has the focus: taken as an edit, each
        // such write would read the fields and write them again.
        if (writingFields_)
            return;
        HWND focus = GetFocus();
        if (focus && (focus == fields_[0] || focus == fields_[1] || focus == fields_[2]))
            applyNumberFields();
    }
}

// Reads all three fields and takes them as a colour only if they differ from the present one.
// Otherwise `hsv_` is left alone, which keeps the hue of a grey or black that three bytes cannot
// express. A typed 300 differs, is held at 255, written back and then used; text that is no number
// counts as 0.
void ktColorWheel::applyNumberFields() {
    const uint32_t ref = colorToColorRef(color());
    const int current[3] = {static_cast<int>(ref & 0xFF), static_cast<int>((ref >> 8) & 0xFF),
                            static_cast<int>((ref >> 16) & 0xFF)};
    int values[3] = {0, 0, 0};
    bool differs = false;
    for (int i = 0; i < 3; ++i) {
        if (!fields_[i])
            return;
        (void)readNumber(fields_[i], values[i]);
        differs = differs || values[i] != current[i];
    }
    // The former state is restored instead of cleared, so a call made during another write does
    // not end that write's protection.
    const bool wasWriting = writingFields_;
    writingFields_ = true;
    if (differs) {
        for (int i = 0; i < 3; ++i) {
            values[i] = clampChannel(values[i]);
            setNumberFieldText(fields_[i], values[i]);
        }
    }
    // An emptied field shows 0; one that already reads 0 is left alone.
    for (int i = 0; i < 3; ++i)
        if (values[i] == 0)
            setNumberFieldText(fields_[i], 0);
    // Lowered before the parent is told, since the flag covers only the writes themselves.
    writingFields_ = wasWriting;
    if (differs) {
        ktColor typed;
        typed.setBytes(values[0], values[1], values[2], 255);
        hsv_ = colorToHSV(typed);
        if (hwnd_)
            InvalidateRect(hwnd_, nullptr, FALSE);
        notifyParent(kChosen);
    }
}

// Places labels and fields by the size of the digit 0, so they follow the system font. With a
// digit 6 wide and 13 high, the fields start at 99 + 4 = 103 and the rows end at 74, 90 and 106
// below `top`. The numbers come from `hsv_` at every paint, and a field that already shows its
// number is not rewritten.
void ktColorWheel::updateFields(HDC dc, int top) {
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    SIZE zero{};
    GetTextExtentPoint32W(dc, u"0", 1, &zero);
    const int step = zero.cy + 3;
    const int x = 123 - 4 * zero.cx;
    const int y0 = top + 106;
    const uint32_t ref = colorToColorRef(color());
    const int channel[3] = {static_cast<int>(ref & 0xFF), static_cast<int>((ref >> 8) & 0xFF),
                            static_cast<int>((ref >> 16) & 0xFF)};
    static const char16_t* const kDefaults[3] = {u"R:", u"G:", u"B:"};
    for (int i = 0; i < 3; ++i) {
        const int y = y0 - (2 - i) * step;
        const char16_t* text = labels_[i].length() ? labels_[i].asWChar() : kDefaults[i];
        RECT r{0, y - zero.cy, x, y};
        DrawTextW(dc, text, -1, &r, DT_RIGHT | DT_BOTTOM | DT_SINGLELINE | DT_NOPREFIX);
        if (fields_[i]) {
            MoveWindow(fields_[i], x + 4, y - kFieldHeight, kFieldWidth, kFieldHeight, FALSE);
            const bool wasWriting = writingFields_;
            writingFields_ = true;
            setNumberFieldText(fields_[i], channel[i]);
            writingFields_ = wasWriting;
        }
    }
    SelectObject(dc, oldFont);
}

// Besides drawing, this moves the real field windows and sets their text through `updateFields`,
// even when `dc` is an off-screen one.
void ktColorWheel::drawInto(HDC dc, int width, int height) {
    const bool shown = gWheelShown;
    const int top = wheelTop(shown);
    RECT all{0, 0, width, height};
    HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    FillRect(dc, &all, face);
    DeleteObject(face);
    if (backgroundDC_)
        BitBlt(dc, 0, 0, kWidth, kSquare + top, backgroundDC_, 0, shown ? 0 : kWheelHeight,
               SRCCOPY);

    const float hue = hsv_.x;
    if (shown) {
        // The hue marker: a black line across the ring at the hue's angle.
        const float s = std::sin(hue / kDegrees);
        // The cosine from the sine, negative in the left half. Rounding can bring the square of
        // the sine just above 1, and the max keeps the root's argument from going negative.
        float c = std::sqrt(std::max(0.0f, 1.0f - s * s));
        if (hue > 90.0f && hue < 270.0f)
            c = -c;
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
        HGDIOBJ old = SelectObject(dc, pen);
        MoveToEx(dc, static_cast<int>(kCentre + 65.0f * c), static_cast<int>(kCentre - 65.0f * s),
                 nullptr);
        LineTo(dc, static_cast<int>(kCentre + 32.5f * c), static_cast<int>(kCentre - 32.5f * s));
        SelectObject(dc, old);
        DeleteObject(pen);
    }

    // The saturation/value triangle of the hue: white, pure hue, black.
    const uint32_t pure = colorToColorRef(colorFromHSV(ktLinear::Point3f(hue, 1.0f, 1.0f)));
    TRIVERTEX v[3];
    v[0].x = kTriangleLeft;
    v[0].y = top;
    v[0].Red = v[0].Green = v[0].Blue = 0xFF00;
    v[1].x = kTriangleLeft + kSquare;
    v[1].y = top;
    // GradientFill takes 16-bit channels with the byte in the upper half. In `pure`, a COLORREF,
    // red has to move up by 8, green already lies there, and blue comes down by 8.
    v[1].Red = static_cast<COLOR16>((pure & 0xFF) << 8);
    v[1].Green = static_cast<COLOR16>(pure & 0xFF00);
    v[1].Blue = static_cast<COLOR16>((pure >> 8) & 0xFF00);
    v[2].x = kTriangleLeft;
    v[2].y = top + kSquare;
    for (TRIVERTEX& vertex : v)
        vertex.Alpha = 0xFF00;
    GRADIENT_TRIANGLE mesh{0, 1, 2};
    GradientFill(dc, v, 3, &mesh, 1, GRADIENT_FILL_TRIANGLE);

    // The marker: a cross-hair of black lines with white beside them.
    const int mx = kTriangleLeft + static_cast<int>(109.0f * hsv_.y * hsv_.z);
    const int my = top + static_cast<int>(109.0f * (1.0f - hsv_.z));
    HPEN black = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HPEN white = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HGDIOBJ old = SelectObject(dc, black);
    MoveToEx(dc, mx, top, nullptr);
    LineTo(dc, mx, top + 109);
    MoveToEx(dc, kTriangleLeft, my, nullptr);
    LineTo(dc, kTriangleLeft + 109, my);
    SelectObject(dc, white);
    MoveToEx(dc, mx + 1, top, nullptr);
    LineTo(dc, mx + 1, top + 109);
    MoveToEx(dc, kTriangleLeft, my + 1, nullptr);
    LineTo(dc, kTriangleLeft + 109, my + 1);
    // Pens can be deleted only when no device context has them selected.
    SelectObject(dc, old);
    DeleteObject(black);
    DeleteObject(white);

    updateFields(dc, top);
}

void ktColorWheel::onPaint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd_, &ps);
    RECT client;
    GetClientRect(hwnd_, &client);
    const int w = client.right, h = client.bottom;
    // An empty client area draws nothing, but BeginPaint and EndPaint still run as a pair, so the
    // window is no longer marked for painting.
    if (w > 0 && h > 0) {
        // Drawn off-screen and copied in one go, so the markers never
        // flicker over the disc.
        HDC memory = CreateCompatibleDC(dc);
        HBITMAP bitmap = CreateCompatibleBitmap(dc, w, h);
        if (memory && bitmap) {
            HGDIOBJ old = SelectObject(memory, bitmap);
            drawInto(memory, w, h);
            BitBlt(dc, 0, 0, w, h, memory, 0, 0, SRCCOPY);
            // Taken out of the context first; otherwise the DeleteObject below could not free the
            // bitmap, and every paint would leak one.
            SelectObject(memory, old);
        } else {
            drawInto(dc, w, h);
        }
        if (bitmap)
            DeleteObject(bitmap);
        if (memory)
            DeleteDC(memory);
    }
    EndPaint(hwnd_, &ps);
}
