#include "Application/Tools/TpBrushResizeTool.h"

#include "Application/Tools/TpHotkeyHandler.h"
#include "Application/Tools/TpSketchToolManager.h"
#include "Application/Tools/TpToolServices.h"

#include "Components/Base/OS/ktResourceManager.h"
#include "Components/Base/OS/ktTimer.h"
#include "Components/Base/Utility/ktString.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

constexpr int kStatusMilliseconds = 1000;
constexpr float kMinBrushSize = 0.1f;

// Brush types that have an opacity, and their opacity slot.
bool brushHasOpacity(int32_t type) {
    switch (type) {
    case 1:
    case 2:
    case 3:
    case 6:
    case 8:
    case 9:
    case 20:
    case 21:
    case 22:
    case 23:
        return true;
    default:
        return false;
    }
}

int32_t opacitySlot(int32_t type) {
    return type == 23 ? 2 : 1;
}

// The slant slot of the types that have a slant, else -1.
int32_t slantSlot(int32_t type) {
    switch (type) {
    case 4:
    case 7:
        return 1;
    case 16:
    case 17:
        return 2;
    case 23:
        return 5;
    default:
        return -1;
    }
}

float slotValue(int32_t slot) {
    float value = 0.0f;
    if (toolServices().brushParameterValue)
        (void)toolServices().brushParameterValue(slot, value);
    return value;
}

int32_t brushType() {
    return toolServices().currentBrushType ? toolServices().currentBrushType() : -1;
}

ktString::IString localized(const char16_t* text) {
    ktResourceManager* resources = ktResourceManager::instance();
    return resources ? resources->localizedString(ktString::IString(text))
                     : ktString::IString(text);
}

// The localised label with its one number put where its format stands;
// `decimals` is the format's (1 for "%4.1f", 2 for "%4.2f").
ktString::IString formatted(const char16_t* label, const char16_t* token, int decimals,
                            double value) {
    char number[64];
    if (decimals == 2)
        std::snprintf(number, sizeof number, "%4.2f", value);
    else
        std::snprintf(number, sizeof number, "%4.1f", value);
    std::u16string text(localized(label).asWChar());
    const std::u16string wide(number, number + std::char_traits<char>::length(number));
    const size_t at = text.find(token);
    if (at != std::u16string::npos)
        text.replace(at, std::char_traits<char16_t>::length(token), wide);
    return ktString::IString(text.c_str());
}

} // namespace

TpBrushResizeTool::TpBrushResizeTool(ktToolManager* manager) : TpTool(manager) {}

void TpBrushResizeTool::registerTool() {
    TpSketchToolManager::setToolFactory(kId, [](TpSketchToolManager* manager) -> TpTool* {
        return new TpBrushResizeTool(manager);
    });
    toolServices().stepBrushSize = [](bool larger) {
        if (!TpSketchToolManager::exists())
            return;
        if (auto* tool =
                dynamic_cast<TpBrushResizeTool*>(TpSketchToolManager::instance().findTool(kId)))
            tool->stepSize(larger);
    };
}

TpBrushResizeTool::~TpBrushResizeTool() = default;

float TpBrushResizeTool::steppedSize(float size, bool larger) {
    float step = 100.0f;
    if (size < 1.0f)
        step = 0.1f;
    else if (size < 10.0f)
        step = 1.0f;
    else if (size < 50.0f)
        step = 5.0f;
    else if (size < 100.0f)
        step = 10.0f;
    else if (size < 200.0f)
        step = 25.0f;
    else if (size < 300.0f)
        step = 50.0f;
    const float next = larger ? size + step : size - step;
    return std::min(std::max(next, kMinBrushSize), kMaxBrushSize);
}

void TpBrushResizeTool::stepSize(bool larger) {
    directionDecided_ = false;
    sizeMode_ = true;
    opacityMode_ = false;
    const float size = slotValue(0);
    if (toolServices().setBrushParameterValue)
        toolServices().setBrushParameterValue(0, steppedSize(size, larger));
    showStatus(true);
    if (!statusTimer_) {
        statusTimer_ = std::make_unique<ktTimer>(kStatusMilliseconds, nullptr, false);
        statusConnection_ =
            connectCallback(statusTimer_->fired, this, &TpBrushResizeTool::onStatusTimer);
    }
    statusTimer_->start();
}

void TpBrushResizeTool::onStatusTimer() {
    if (statusTimer_)
        statusTimer_->stop();
    showStatus(false);
}

void TpBrushResizeTool::showStatus(bool show) {
    const TpToolServices& services = toolServices();
    if (!show) {
        if (services.hideCanvasStatus)
            services.hideCanvasStatus();
        return;
    }
    const int32_t type = brushType();
    const int32_t held = TpHotkeyHandler::instance()->heldType();
    ktString::IString text;
    if (held == 13 || opacityMode_) {
        const float opacity = brushHasOpacity(type) ? slotValue(opacitySlot(type)) : 1.0f;
        text = opacityChanged_ ? formatted(u"Opacity: %4.2f", u"%4.2f", 2, opacity)
                               : localized(u"Cannot change opacity of this brush");
    } else if (held == 14) {
        const int32_t slot = slantSlot(type);
        text = formatted(u"Slant: %4.1f", u"%4.1f", 1, slot >= 0 ? slotValue(slot) : 0.0f);
    } else if (sizeMode_) {
        text = formatted(u"Size: %4.1f", u"%4.1f", 1, slotValue(0));
    }
    if (services.showCanvasStatus)
        services.showCanvasStatus(text);
}
