#pragma once

#include "Application/Shell/Win32/TpWin32Window.h"

#include "Components/Base/Utility/ktColor.h"
#include "Components/Base/Utility/ktLinearVector.h"
#include "Components/Base/Utility/ktString.h"

#include <cstdint>
#include <vector>

/// The colour picking control of the colour editor: a hue disc (an outer
/// ring of every hue around six fixed sectors for the primary and
/// secondary hues), a grey bar of 11 steps, a saturation/value triangle
/// for the current hue and three number fields for red, green and blue.
/// The disc may be hidden; the bar, triangle and fields stay.
///
/// Geometry in pixels from the control's top-left, y downward, with top =
/// 138 while the disc shows and 0 otherwise: disc centre (66, 66), radii 66
/// and 33; grey bar x 0..17, y top..top+109 (cells of 10); triangle square
/// x 21..130, y top..top+109; control 132 x (110 + top).
///
/// The colour is kept as HSV; every change is reported to the parent with
/// WM_APP+10 (wParam 0, lParam `kChanging` while a drag moves it,
/// `kChosen` when it is final). Ownership: the colour editor window.
/// Threads: UI thread.
class ktColorWheel : public TpWin32Window {
public:
    enum ColorWheelZone {
        NoZone = 0,
        SectorZone = 1,
        RingZone = 2,
        GreyZone = 3,
        TriangleZone = 4
    };
    static constexpr int kWidth = 132;
    static constexpr int kWheelHeight = 138;
    static constexpr int kChanging = 6;
    static constexpr int kChosen = 7;

    ktColorWheel();
    ~ktColorWheel() override;

    void setColor(const ktColor& color);
    /// The colour of the HSV value, alpha 1.
    ktColor color() const;
    const ktLinear::Point3f& hsv() const { return hsv_; }
    /// Shows or hides the disc (process-wide) and repaints.
    void setWheelShown(bool shown);
    static bool isWheelShown();
    void setLabels(const ktString::IString& red, const ktString::IString& green,
                   const ktString::IString& blue);
    HWND numberField(int channel) const { return fields_[channel]; }

    void onAttached() override;
    void onCreated() override;
    void onPenDown(const TpPenEvent& event) override;
    void onPenDrag(const TpPenEvent& event) override;
    void onPenUp(const TpPenEvent& event) override;
    void onCommand(int32_t id, int32_t code) override;
    void onPaint() override;
    void onDestroy() override;
    /// Reads the three fields; when they differ from the colour, the
    /// clamped values become the colour, are written back and reported as
    /// chosen.
    void applyNumberFields();
    /// Draws the control as it shows into a device context whose origin is
    /// the control's top-left.
    void drawInto(HDC dc, int width, int height);

    // The control's arithmetic, free of any window.

    /// The disc's picture of n x n pixels (n even), each the average of
    /// 4 x 4 samples: row-major from the top row, 0xFFRRGGBB words. `face`
    /// (0xRRGGBB) fills what lies outside the disc and between its parts.
    static void renderWheelPixels(uint32_t* out, int n, uint32_t face);
    /// The same picture, made once per size and face colour for the
    /// process and kept: every editor window after the first copies it.
    /// Threads: any.
    static const std::vector<uint32_t>& wheelPicture(int n, uint32_t face);
    /// The zone under a point of a control of height `height` (x from the
    /// left, y upward from the bottom, whole pixels).
    static int hitTest(int x, int y, int height, bool wheelShown);
    /// The colour that a pointer at (x, y) chooses in a drag that began in
    /// `zone`; a drag from the sector disc out into the ring becomes a ring
    /// drag (`zone` changes).
    static void applyPointer(int& zone, int x, int y, int height, bool wheelShown,
                             ktLinear::Point3f& hsv);
    /// A number typed into a field as the channel takes it: 0..255.
    static int clampChannel(int value);

private:
    void buildBackground();
    void createFields();
    void track(const TpPenEvent& event, int phase);
    void notifyParent(int code);
    void updateFields(HDC dc, int top);

    ktLinear::Point3f hsv_{0.0f, 0.0f, 0.0f};
    HDC backgroundDC_ = nullptr;
    HBITMAP backgroundBitmap_ = nullptr;
    HGDIOBJ backgroundOld_ = nullptr;
    HFONT fieldFont_ = nullptr;
    int dragZone_ = NoZone;
    HWND fields_[3] = {nullptr, nullptr, nullptr};
    /// True while the control writes the fields itself: their change
    /// notices are then not the user's typing.
    bool writingFields_ = false;
    ktString::IString labels_[3];
};

/// COLORREF layout of a colour (red in bits 0-7), its alpha dropped.
uint32_t colorToColorRef(const ktColor& color);
