// The brush's mode indicator in the lagoon: a built-in picture per media
// type, or the preset's icon composed onto the indicator frame.
#include "Application/BrushTool/TpBrushPresetSource.h"
#include "Application/BrushTool/TpBrushSelection.h"
#include "Application/Shell/TpBrushPresetIconManager.h"
#include "Application/Tools/TpToolServices.h"
#include "Components/Base/OS/ScopedResourceScale.h"
#include "Components/Base/OS/ktResourceManager.h"
#include "Components/PaintCore/Memory/PixelLayout.h"
#include "Components/PaintCore/Memory/ScaledImage.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"

#include <algorithm>
#include <vector>

using ktString::IString;

namespace {

// This media type shows the preset's icon even when no personalized icon is set.
constexpr int32_t kIndicatorDoItYourself = 23;

// Rows are packed without padding, so pixel (x, y) starts at (y * width + x) * 4: with width 10,
// pixel (3, 2) is at byte 92.
struct IndicatorPixels {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> bytes; // 4 channels, row 0 first
};

// False for an empty image or a failed read; out may then hold a size without valid pixels, so
// callers must drop it.
bool readIndicatorPixels(ilImage* image, IndicatorPixels& out) {
    out.width = image->getWidth();
    out.height = image->getHeight();
    if (out.width <= 0 || out.height <= 0)
        return false;
    out.bytes.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 4, 0);
    const PixelLayout four(DataType::UChar, DimensionOrder::Interleaved, 4);
    return image->readRegion(0, 0, 0, out.width, out.height, 1, out.bytes.data(), 0, 0, 0,
                             out.width, out.height, 1, &four) == 0;
}

ilImageRef indicatorImageOf(const IndicatorPixels& pixels) {
    auto* image = new ilDKMemoryImg(ilSize(pixels.width, pixels.height, 1, 4), DataType::UChar,
                                    DimensionOrder::Interleaved);
    ilImageRef held(image);
    image->validate();
    auto* bytes = static_cast<uint8_t*>(image->getBuffer());
    if (!bytes)
        return ilImageRef();
    std::copy(pixels.bytes.begin(), pixels.bytes.end(), bytes);
    return held;
}

} // namespace

// Without a source the type is 0, and 0, like every other type without a case, gets the pencil
// picture.
IString modeIndicatorImageName(int32_t presetId) {
    TpBrushPresetSource* source = brushPresetSource();
    const int32_t type = source ? source->getParameters(presetId).mediaType : 0;
    switch (type) {
    case 1:
        return IString(u"modeIndicator_pen.png");
    case 2:
        return IString(u"modeIndicator_brush.png");
    case 3:
        return IString(u"modeIndicator_airbrush.png");
    case 4:
        return IString(u"modeIndicator_marker.png");
    case 5:
    case 20:
    case 21:
        return IString(u"modeIndicator_smear.png");
    case 6:
        return IString(u"modeIndicator_hardEraser.png");
    case 7:
        return IString(u"modeIndicator_chisel.png");
    case 8:
        return IString(u"modeIndicator_felt.png");
    case 9:
        return IString(u"modeIndicator_softEraser.png");
    case 10:
        return IString(u"modeIndicator_floodFill.png");
    case 11:
        return IString(u"modeIndicator_floodFillAll.png");
    case 12:
        return IString(u"modeIndicator_brushBlur.png");
    case 13:
        return IString(u"modeIndicator_brushSharpen.png");
    case 14:
        return IString(u"modeIndicator_nuvex_oval.png");
    case 15:
        return IString(u"modeIndicator_nuvex_square_fine.png");
    case 16:
        return IString(u"modeIndicator_nuvex_square_medium.png");
    case 17:
        return IString(u"modeIndicator_nuvex_wide.png");
    case 18:
        return IString(u"modeIndicator_nuvex_threadpoint.png");
    case 19:
        return IString(u"modeIndicator_nuvex_threadpointSP.png");
    case 23:
        return IString(u"modeIndicator_customBrush.png");
    default:
        return IString(u"modeIndicator_pencil.png");
    }
}

// Crops the icon to its painted box, scales the longer side to side pixels and lays it over a copy
// of the frame. Null or unreadable input gives an empty reference. For example, a painted box of
// 24 by 12 with side 20 is scaled by 20/24 to about 20 by 10.
ilImageRef composeModeIndicator(ilImage* icon, ilImage* frame, int32_t side) {
    IndicatorPixels iconPixels, framePixels;
    if (!icon || !frame || !readIndicatorPixels(icon, iconPixels) ||
        !readIndicatorPixels(frame, framePixels))
        return ilImageRef();
    // Trimmed to the painted pixels; an icon with none has nothing to show
    // (and no size to scale by).
    int32_t left = iconPixels.width, right = -1, bottom = iconPixels.height, top = -1;
    // Byte 3 is alpha. The bounds start inverted (left at the width, right at -1), so an icon with
    // no painted pixel leaves right below left and is caught after the loop.
    for (int32_t y = 0; y < iconPixels.height; ++y)
        for (int32_t x = 0; x < iconPixels.width; ++x)
            if (iconPixels.bytes[(static_cast<size_t>(y) * iconPixels.width + x) * 4 + 3] != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                bottom = std::min(bottom, y);
                top = std::max(top, y);
            }
    if (right < left || top < bottom)
        return ilImageRef();
    IndicatorPixels trimmed;
    trimmed.width = right - left + 1;
    trimmed.height = top - bottom + 1;
    trimmed.bytes.resize(static_cast<size_t>(trimmed.width) * trimmed.height * 4);
    // A cropped row is contiguous in the source, so it is copied whole, from column left of row y
    // + bottom.
    for (int32_t y = 0; y < trimmed.height; ++y)
        std::copy_n(
            &iconPixels.bytes[(static_cast<size_t>(y + bottom) * iconPixels.width + left) * 4],
            static_cast<size_t>(trimmed.width) * 4,
            &trimmed.bytes[static_cast<size_t>(y) * trimmed.width * 4]);
    const ilImageRef trimmedImage = indicatorImageOf(trimmed);
    if (!trimmedImage)
        return ilImageRef();
    // One factor for both axes keeps the proportions; the crop has made both sides at least 1, so
    // the divisor is not zero.
    const float scale =
        static_cast<float>(side) / static_cast<float>(std::max(trimmed.width, trimmed.height));
    ilDKMemoryImg* made = makeScaledImage(trimmedImage.get(), scale, scale);
    ilImageRef scaled(made);
    if (made)
        made->unref(); // the holder keeps the one reference it was given
    IndicatorPixels scaledPixels;
    if (!scaled || !readIndicatorPixels(scaled.get(), scaledPixels))
        return ilImageRef();
    // The scaled icon over the frame, centred (premultiplied "over").
    const int32_t ox = (framePixels.width - scaledPixels.width) / 2;
    const int32_t oy = (framePixels.height - scaledPixels.height) / 2;
    for (int32_t y = 0; y < scaledPixels.height; ++y)
        for (int32_t x = 0; x < scaledPixels.width; ++x) {
            // The offset is negative when the picture is larger than the frame, and the parts
            // outside are skipped. A 40 pixel picture on a 30 pixel frame has ox = -5 and loses 5
            // columns on each side.
            const int32_t fx = ox + x, fy = oy + y;
            if (fx < 0 || fy < 0 || fx >= framePixels.width || fy >= framePixels.height)
                continue;
            const uint8_t* s =
                &scaledPixels.bytes[(static_cast<size_t>(y) * scaledPixels.width + x) * 4];
            uint8_t* d = &framePixels.bytes[(static_cast<size_t>(fy) * framePixels.width + fx) * 4];
            // The added 127 rounds the division. With s = 100, alpha 128 and d = 200, keep is 127
            // and the result is 100 + 25527 / 255 = 200. The limit of 255 catches colour values
            // larger than their alpha.
            const int32_t keep = 255 - s[3];
            for (int c = 0; c < 4; ++c)
                d[c] = static_cast<uint8_t>(std::min(255, s[c] + (d[c] * keep + 127) / 255));
        }
    return indicatorImageOf(framePixels);
}

// Takes the first route that applies: the built-in picture by media type, a ready-made picture
// named after the preset's icon, or the icon composed onto the frame. Nothing happens unless tool
// 0 is current and a source is installed.
void refreshBrushModeIndicator() {
    TpToolServices& services = toolServices();
    if (!services.isCurrentTool || !services.isCurrentTool(0))
        return;
    TpBrushPresetSource* source = brushPresetSource();
    if (!source)
        return;
    const int32_t id = activeBrushId();
    const TpBrushParameters parameters = source->getParameters(id);
    const IString& icon = parameters.personalizedIcon;
    if (parameters.mediaType != kIndicatorDoItYourself && icon.isEmpty()) {
        if (services.showLagoonModeImage)
            services.showLagoonModeImage(modeIndicatorImageName(id));
        return;
    }
    ktResourceManager* resources = ktResourceManager::instance();
    if (!icon.isEmpty()) {
        IString name(u"modeIndicator_");
        // A resource icon name loses its first eight characters; a plain name "star" gives
        // "modeIndicator_star.png". If that picture does not load, the icon is composed below.
        name.append(TpBrushPresetIconManager::isResourceIconName(icon) ? icon.substr(8) : icon);
        name.append(u".png");
        if (resources && resources->loadImage(name)) {
            if (services.showLagoonModeImage)
                services.showLagoonModeImage(name);
            return;
        }
    }
    IString normal, hover, pressed;
    // An unknown id leaves the names empty; only the normal one is used here.
    source->iconNames(id, normal, hover, pressed);
    TpBrushPresetIconManager* icons = TpBrushPresetIconManager::instance();
    ilImageRef composed[2];
    // Pass 0 composes for 20 pixels, pass 1 for 40 with the double resolution frame. Without an
    // icon manager or resources both results stay null.
    for (int scale = 0; scale < 2 && icons && resources; ++scale) {
        ilImageRef picture = icons->loadIcon(scale ? doubleResolutionName(normal) : normal);
        // Without a double resolution icon, the normal one is scaled to 40 pixels instead.
        if (!picture && scale)
            picture = icons->loadIcon(normal);
        const ilImageRef frame = resources->loadImage(
            IString(scale ? u"modeIndicator_outline@2x.png" : u"modeIndicator_outline.png"));
        composed[scale] = composeModeIndicator(picture.get(), frame.get(), scale ? 40 : 20);
    }
    // The hook gets plain pointers; the references in composed end when this function returns.
    if (services.showLagoonModeImages)
        services.showLagoonModeImages(composed[0].get(), composed[1].get());
}
