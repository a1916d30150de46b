/*
 * Builds a menu definition with placeholder texts and replaces its image and command lists as a
 * whole. Both lists stay empty until their setters have run, so they must not be indexed before
 * that.
 */
#include "Application/Overlays/MarkingMenu/TpMMDefinition.h"

namespace {
constexpr const char16_t* kNoName = u"MM: no name";
}

TpMMDefinition::TpMMDefinition() : name(kNoName), tooltip(u"MM: no tooltip") {}

void TpMMDefinition::setOverlayImages(const ktString::IString& normal,
                                      const ktString::IString& disabled,
                                      const ktString::IString& rolledOver,
                                      const ktString::IString& pressed) {
    overlayImages = {normal, disabled, rolledOver, pressed};
}

void TpMMDefinition::setCommands(int32_t id1, int32_t id2, int32_t id3, int32_t id4, int32_t id5,
                                 int32_t id6, int32_t id7, int32_t id8) {
    commands = {id1, id2, id3, id4, id5, id6, id7, id8};
}

bool TpMMDefinition::isDefined() const {
    // Only the name decides; title, images and commands may be set and the definition still counts
    // as undefined.
    return !(name == ktString::IString(kNoName));
}
