/*
 * Keeps an ordered list of counted references to presets and gives the group its shown name and
 * its XML form. Positions index that list, and the editing calls refuse or ignore those out of
 * range. Looking up an id finds the first match, since nothing here stops a preset from being
 * listed twice. Adding a preset shares it instead of copying it, so a change to it shows in each
 * group that holds it.
 */
#include "Application/Presets/TpBrushPresetGroup.h"

#include "Components/Base/OS/ktResourceManager.h"
#include "Components/Base/Values/ktXMLConversions.h"
#include "Components/Base/Values/ktXMLXMLWriter.h"

#include <algorithm>
#include <climits>

using ktString::IString;

TpBrushPresetGroup::TpBrushPresetGroup() = default;
TpBrushPresetGroup::~TpBrushPresetGroup() = default;

void TpBrushPresetGroup::append(TpBrushPreset* preset) {
    if (!preset)
        return;
    preset->defaultParameters.cmdId = preset->parameters.cmdId;
    presets_.emplace_back(preset);
}

void TpBrushPresetGroup::insertAt(int32_t pos, TpBrushPreset* preset) {
    // A pos equal to count() is allowed and inserts at the end.
    if (!preset || pos < 0 || pos > count())
        return;
    presets_.insert(presets_.begin() + pos, kt::RefPtr<TpBrushPreset>(preset));
}

bool TpBrushPresetGroup::removeById(int32_t id) {
    // An unknown id gives -1, which removeAt refuses, so no test is needed here.
    return removeAt(indexOfId(id));
}

bool TpBrushPresetGroup::removeAt(int32_t pos) {
    if (pos < 0 || pos >= count())
        return false;
    // Erasing drops the group's reference, which deletes the preset if no one else holds it.
    presets_.erase(presets_.begin() + pos);
    return true;
}

int32_t TpBrushPresetGroup::indexOfId(int32_t id) const {
    for (int32_t i = 0; i < count(); ++i)
        if (presets_[i]->cmdId() == id)
            return i;
    return -1;
}

void TpBrushPresetGroup::moveWithin(int32_t from, int32_t to) {
    if (from == to || from < 0 || to < 0 || from >= count() || to >= count())
        return;
    // The local reference keeps the preset alive between the erase and the insert. `to` is the
    // position in the finished list: moving 0 to 2 in A B C D leaves B C D, then B C A D.
    kt::RefPtr<TpBrushPreset> moving = presets_[from];
    presets_.erase(presets_.begin() + from);
    presets_.insert(presets_.begin() + to, moving);
}

IString TpBrushPresetGroup::displayName() const {
    if (!displayNameText.isEmpty())
        return displayNameText;
    ktResourceManager* resources = ktResourceManager::instance();
    static const IString kPreset(u"Preset ");
    const uint32_t at = name.find(kPreset);
    // Splitting off the number lets one string table entry, "Preset %d", serve all such names.
    // "Preset 7b" is shown as preset 7; a name with no digit there falls through to the plain
    // lookup below.
    if (at != IString::npos && name.length() > kPreset.length()) {
        // The number that follows, read as "%d" reads it: optional sign,
        // then at least one digit.
        const IString rest = name.substr(at + kPreset.length());
        uint32_t i = 0;
        while (i < rest.length() && ktString::isSpaceW(rest.charAt(i)))
            ++i;
        const uint32_t signAt = i;
        if (i < rest.length() && (rest.charAt(i) == u'-' || rest.charAt(i) == u'+'))
            ++i;
        if (i < rest.length() && rest.charAt(i) >= u'0' && rest.charAt(i) <= u'9') {
            int64_t number = 0;
            // Capping at each digit keeps the 64-bit value from overflowing on long digit runs and
            // makes the later cast to int32_t exact: 9999999999 becomes 2147483647.
            for (; i < rest.length() && rest.charAt(i) >= u'0' && rest.charAt(i) <= u'9'; ++i)
                number = std::min<int64_t>(number * 10 + (rest.charAt(i) - u'0'), INT32_MAX);
            // Without a sign, signAt is the position of the first digit, so this test fails and
            // the number stays positive.
            if (rest.charAt(signAt) == u'-')
                number = -number;
            IString text;
            text.format(resources->localizedString(IString(u"Preset %d")),
                        static_cast<int32_t>(number));
            return text;
        }
    }
    return resources->localizedString(name);
}

bool TpBrushPresetGroup::writeXml(ktXML::XMLWriter& writer) const {
    bool ok = writer.startElement(u"group") && writer.attribute(u"name", name) &&
              writer.attribute(u"displayName", displayNameText) &&
              writer.attribute(u"collapsed", ktXML::formatBool(collapsed)) &&
              writer.attribute(u"maxCount", ktXML::formatInt(maxCount));
    // Stops at the first member that fails and leaves the group element open; writePresetFile
    // closes what is open and then abandons the file.
    for (int32_t i = 0; ok && i < count(); ++i)
        ok = presets_[i]->writeXml(writer);
    return ok && writer.endElement();
}
