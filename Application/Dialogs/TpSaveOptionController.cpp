/*
 * Maps JPEG quality to the five levels and back, and ties the controller to its window controller
 * and one user preference.
 */
#include "Application/Dialogs/TpSaveOptionController.h"

#include "Components/Base/Values/ktUserPreference.h"

#include <algorithm>

using ktString::IString;

TpSaveOptionController::TpSaveOptionController(TpSketchWindowController* windowController)
    : windowController_(windowController),
      iosResolution_(&userPreferenceInt(IString(u"Save for iOS Resolution"), 4)) {}

TpSaveOptionController::~TpSaveOptionController() = default;

bool TpSaveOptionController::showOptions(const IString& formatName) {
    return showOptions(formatName, nullptr);
}

int32_t TpSaveOptionController::clampQuality(int32_t quality) {
    return std::clamp(quality, 0, 100);
}

int32_t TpSaveOptionController::levelOfQuality(int32_t quality) {
    const int32_t q = clampQuality(quality);
    // Zero is tested apart because (0 - 1) / 25 truncates to 0 and would give level 1. A quality
    // of 76 gives 75 / 25 + 1 = 4.
    return q == 0 ? 0 : (q - 1) / 25 + 1;
}

int32_t TpSaveOptionController::qualityOfLevel(int32_t level) {
    return std::clamp(level, 0, 4) * 25;
}

bool TpSaveOptionController::isJpeg(const IString& formatName) {
    return formatName.compareNoCase(IString(u"JPEG")) == 0;
}
