#pragma once

#include "Components/Base/Utility/ktString.h"

#include <cstdint>

class TpSketchWindowController;

/// The rules of the Canvas Size dialog: a new width and height for the
/// canvas without scaling its pixels, in pixels, inches, cm, mm or percent
/// of the current side, within the size limits, and the anchor that says on
/// which sides canvas is added or cut. It only collects and checks numbers;
/// the caller performs the resize.
///
/// The window side derives from it and fills in the display operations.
/// Threads: UI thread.
class TpCanvasSizeController {
public:
    /// Size units shared by the size dialogs; any other code reads as pixels.
    static constexpr int32_t kUnitPixels = 0;
    static constexpr int32_t kUnitInches = 1;
    static constexpr int32_t kUnitCm = 2;
    static constexpr int32_t kUnitMm = 3;
    static constexpr int32_t kUnitPercent = 4;

    static constexpr int32_t kMinSide = 16;
    static constexpr int32_t kMaxSide = 30000;
    static constexpr int64_t kMaxPixels = 40960000;

    TpCanvasSizeController() = default;
    virtual ~TpCanvasSizeController();
    TpCanvasSizeController(const TpCanvasSizeController&) = delete;
    TpCanvasSizeController& operator=(const TpCanvasSizeController&) = delete;

    /// Runs the dialog modally; true when it ended with OK.
    virtual bool runDialog(TpSketchWindowController* window) = 0;
    /// The new size back to the current one in pixels, the anchor centred.
    virtual void reset();
    /// Reads and commits both fields; true when neither needed correcting.
    virtual bool onOk();
    virtual void onCancel();
    virtual void onHelp();
    /// A field's value given up (focus left it): corrects a size out of the
    /// limits and says so; true when an error was shown.
    virtual bool widthCommitted(float value);
    /// A field's value while it is typed: taken when it is within the
    /// limits, never corrected.
    virtual void widthChanged(float value);
    virtual void widthUnitChanged(int32_t unit);
    virtual bool heightCommitted(float value);
    virtual void heightChanged(float value);
    virtual void heightUnitChanged(int32_t unit);
    virtual void anchorChanged(int32_t x, int32_t y);

    virtual void showCurrentSize(const ktString::IString& width, const ktString::IString& height,
                                 const ktString::IString& memory) = 0;
    virtual void showNewSize(float width, int32_t widthUnit, float height, int32_t heightUnit) = 0;
    virtual void readNewSize(float& width, int32_t& widthUnit, float& height,
                             int32_t& heightUnit) = 0;
    virtual void showNewMemorySize(const ktString::IString& text) = 0;
    /// Nine keypad codes, row by row from the top left: 0 the anchor, 5
    /// blank, otherwise the arrow's direction.
    virtual void showAnchorArrows(const int32_t codes[9]) = 0;
    /// A warning box; the window side shows a balloon on the field instead.
    virtual void showWidthError(const ktString::IString& title, const ktString::IString& text);
    virtual void showHeightError(const ktString::IString& title, const ktString::IString& text);

    /// Pixels per inch of any resolution unit (0 pixels/inch, 1 pixels/cm,
    /// 2 pixels/mm).
    void setResolution(float value, int32_t resolutionUnit);

    float toPixels(float value, int32_t unit, int32_t currentSide) const;
    float fromPixels(float pixels, int32_t currentSide, int32_t unit) const;
    /// "1024 pixels", "2.5 inches", "150%"; empty for an unknown unit.
    ktString::IString formatValueInUnit(float value, int32_t unit) const;
    /// Brings the new size within the limits. A total over the limit is
    /// taken off the side just edited. True when nothing had to change.
    bool validateSize(bool widthEdited, bool heightEdited);
    /// The largest width the current new height allows, and the other way.
    int32_t maxWidth() const;
    int32_t maxHeight() const;

    int32_t currentWidth = 0;
    int32_t currentHeight = 0;
    float resolution = 100.0f;
    float newWidth = 0.0f;
    float newHeight = 0.0f;
    int32_t widthUnit = kUnitPixels;
    int32_t heightUnit = kUnitPixels;
    int32_t anchorX = 0;
    int32_t anchorY = 0;
    bool cancelled = false;

protected:
    void updateCurrentSize();
    void updateNewSize();
    void updateMemorySize();
    void updateAnchorArrows();
    /// "A value between <min> and <max> is required. ..." in the unit.
    ktString::IString rangeMessage(int32_t currentSide, int32_t unit, int32_t limit) const;

private:
    bool sideCommitted(bool width, float value);
    void sideChanged(bool width, float value);
};
