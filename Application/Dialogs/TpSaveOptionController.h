#pragma once

#include "Components/Base/Utility/ktString.h"

#include <cstdint>

class TpSketchWindowController;

namespace ktUI {
class Window;
}

/// Asks the options of a file format before a file of it is written. Only
/// JPEG has options (its quality); every other format goes on at once.
/// Ownership: whoever created it (the program, once).
/// Threads: UI thread.
class TpSaveOptionController {
public:
    explicit TpSaveOptionController(TpSketchWindowController* windowController);
    virtual ~TpSaveOptionController();
    TpSaveOptionController(const TpSaveOptionController&) = delete;
    TpSaveOptionController& operator=(const TpSaveOptionController&) = delete;

    /// True when saving may go on (no options, or OK); false when
    /// cancelled or when there is no window to show the options over. The
    /// options sit on the toolkit window given (a pane running modally),
    /// or on the main window for none.
    virtual bool showOptions(const ktString::IString& formatName, ktUI::Window* over) = 0;
    /// The same over the main window.
    virtual bool showOptions(const ktString::IString& formatName);
    /// Whether the format has options: "JPEG" in any case.
    virtual bool hasOptions(const ktString::IString& formatName) = 0;

    /// The quality level shown for a quality 0..100 (clamped): 0 "Least",
    /// 1-25 "Low", 26-50 "Medium", 51-75 "High", 76-100 "Best".
    static int32_t levelOfQuality(int32_t quality);
    /// The quality a level stands for: 0, 25, 50, 75 or 100.
    static int32_t qualityOfLevel(int32_t level);
    static int32_t clampQuality(int32_t quality);
    static bool isJpeg(const ktString::IString& formatName);

    TpSketchWindowController* windowController() const { return windowController_; }

protected:
    TpSketchWindowController* windowController_;
    /// "Save for iOS Resolution", registered here for the devices' export.
    int32_t* iosResolution_ = nullptr;
};

/// The program's controller over that window controller; null when out
/// of memory. The caller owns it.
TpSaveOptionController* createSaveOptionController(TpSketchWindowController* windowController);
