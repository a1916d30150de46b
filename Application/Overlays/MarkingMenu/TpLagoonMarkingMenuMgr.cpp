/*
 * Supplies the names, titles and overlay image names of the factory menus from fixed tables. Both
 * tables are indexed by menu and must keep seven entries in the same order, matching the 0-6 range
 * checks.
 */
#include "Application/Overlays/MarkingMenu/TpLagoonMarkingMenuMgr.h"

#include <string>

ktString::IString TpLagoonMarkingMenuMgr::menuName(int32_t index) const {
    return ktString::IString(("MM" + std::to_string(index)).c_str(), ktString::UTF8);
}

ktString::IString TpLagoonMarkingMenuMgr::menuTitle(int32_t index) const {
    static const char16_t* const kTitles[] = {
        u"Tools | Views",      u"Brushes",           u"Colors", u"Edit", u"Files",
        u"Interface Controls", u"Interface Controls"};
    if (index < 0 || index > 6)
        return ktString::IString();
    // Indexes 5 and 6 share a title, so a title does not identify a menu.
    return kTitles[index];
}

void TpLagoonMarkingMenuMgr::overlayImages(int32_t index, ktString::IString& normal,
                                           ktString::IString& disabled,
                                           ktString::IString& rolledOver,
                                           ktString::IString& pressed) const {
    static const char16_t* const kStems[] = {u"ToolsMM", u"BrushesMM", u"ColoursMM", u"EditMM",
                                             u"FileMM",  u"NubMM",     u"NubMMRight"};
    if (index < 0 || index > 6)
        return;
    const ktString::IString stem(kStems[index]);
    // Index 2 gives "ColoursMM.png", "ColoursMM_over.png" and "ColoursMM_pressed.png"; the
    // disabled state reuses the normal image.
    normal = ktString::IString(stem).append(u".png");
    disabled = normal;
    rolledOver = ktString::IString(stem).append(u"_over.png");
    pressed = ktString::IString(stem).append(u"_pressed.png");
}
