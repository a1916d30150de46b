/*
 * Implements one reference-counted brush preset: releasing and copying it, choosing the name, kind
 * and icon to show for it, and writing it as XML. A preset carries two parameter sets; the name,
 * kind and icon come from the current one, while the default set matters to setting, copying and
 * writing. Shown text goes through the resource manager with its English wording as the key. The
 * choices are chains of fallbacks in which the first match wins, so the order of the tests is part
 * of the behaviour.
 */
#include "Application/Presets/TpBrushPreset.h"

#include "Application/Shell/TpBrushPresetIconManager.h"
#include "Components/Base/OS/ktResourceManager.h"
#include "Components/Base/Values/TpBrushPresetBody.h"
#include "Components/Base/Values/ktXMLXMLWriter.h"

using ktString::IString;

namespace {

constexpr int32_t kPresetDoItYourself = 23;

IString localizedPresetText(const IString& english) {
    return ktResourceManager::instance()->localizedString(english);
}

// With no icon manager the answer is false, which sends iconNames on to its next source.
bool iconManagerShows(const IString& fileName) {
    TpBrushPresetIconManager* icons = TpBrushPresetIconManager::instance();
    return icons && icons->hasIcon(fileName);
}

} // namespace

TpBrushPreset::TpBrushPreset() = default;
TpBrushPreset::~TpBrushPreset() = default;

void TpBrushPreset::release() {
    // Each release must pair with a retain. A fresh preset starts at 0, so an unpaired release
    // takes it to -1 and the test for 0 does not delete it.
    if (--references_ == 0)
        delete this;
}

void TpBrushPreset::setParameters(const TpBrushParameters& p) {
    parameters = p;
    defaultParameters = p;
}

void TpBrushPreset::setParameterPair(const TpBrushParameters& current,
                                     const TpBrushParameters& defaults) {
    parameters = current;
    defaultParameters = defaults;
}

TpBrushPreset* TpBrushPreset::clone() const {
    // The copy keeps the cmdId in its parameters, so it has the same id as its source until the
    // caller changes it. Its reference count is not copied and starts at 0.
    auto* copy = new TpBrushPreset;
    copy->parameters = parameters;
    copy->defaultParameters = defaultParameters;
    copy->iconName = iconName;
    copy->name = name;
    return copy;
}

IString TpBrushPreset::displayName() const {
    if (!parameters.personalizedName.isEmpty())
        return parameters.personalizedName;
    if (!name.isEmpty())
        return localizedPresetText(name);
    if (parameters.mediaType == kPresetDoItYourself)
        return localizedPresetText(IString(u"Do-It-Yourself Brush"));
    return localizedPresetText(parameters.mediaTypeKey());
}

IString TpBrushPreset::typeName() const {
    // The tests overlap, so their order decides: media type 9 with smear set gives "Smear",
    // because smear is tested before the eraser types.
    const TpBrushParameters& p = parameters;
    const char16_t* text = u"Standard";
    // The media types of their own come first; a marker-blended eraser is
    // a marker.
    if (p.mediaType == 10)
        text = u"Flood Fill";
    else if (p.mediaType == 11)
        text = u"Flood Fill All Visible Layers";
    else if (p.mediaType == 12)
        text = u"Blur";
    else if (p.mediaType == 13)
        text = u"Sharpen";
    else if (p.useMarkerBlend)
        text = u"Marker";
    else if (p.smear)
        text = u"Smear";
    else if (p.eraser || p.mediaType == 6 || p.mediaType == 9)
        text = u"Eraser";
    else if (p.stampBlendStyle == 2)
        text = u"Smudge";
    else if (p.stampBlendStyle == 3)
        text = u"Synthetic Paint";
    else if (p.stampBlendStyle == 4)
        text = u"Colorless Blender";
    return localizedPresetText(IString(text));
}

void TpBrushPreset::iconNames(IString& normal, IString& hover, IString& pressed) const {
    const TpBrushParameters& p = parameters;
    if (!p.personalizedIcon.isEmpty()) {
        // The outputs are filled before the icon manager is asked, and only the normal state is
        // checked. When that icon cannot be shown, a later source that applies overwrites all
        // three names.
        TpBrushPresetIconManager::iconStateFileNames(p.personalizedIcon, normal, hover, pressed);
        if (iconManagerShows(normal))
            return;
    }
    if (p.useTextureIcon && !p.customBrushName.isEmpty()) {
        TpBrushPresetIconManager::iconStateFileNamesForPath(p.customBrushName, normal, hover,
                                                            pressed);
        if (iconManagerShows(normal))
            return;
    }
    // The preset's own icon name is taken without asking the icon manager, so the media type is
    // reached only when this name is empty.
    if (!iconName.isEmpty()) {
        TpBrushPresetIconManager::iconStateFileNames(iconName, normal, hover, pressed);
        return;
    }
    if (p.mediaType >= 0 && p.mediaType <= 23)
        TpBrushPresetIconManager::iconStateFileNamesForParameters(p, normal, hover, pressed);
}

bool TpBrushPreset::writeParameters(ktXML::XMLWriter& writer, const TpBrushParameters& p) {
    return writeBrushParameters(writer, p);
}

bool TpBrushPreset::writeXml(ktXML::XMLWriter& writer) const {
    // The chain stops at the first failed write. The current set sits directly inside `brush`, and
    // the two closing calls end `default` first and then `brush`.
    return writer.startElement(u"brush") && writer.attribute(u"name", name) &&
           writeParameters(writer, parameters) && writer.startElement(u"default") &&
           writeParameters(writer, defaultParameters) && writer.endElement() && writer.endElement();
}
