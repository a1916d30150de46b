/*
 * Draws the lagoon preview of the Preferences dialog and keeps track of which menu and item are
 * selected in it. `render` is the way in for drawing: it throws the picture away when the scale
 * changes, and `build` then makes the compositor, the candidate icons and the menu overlays and
 * selects the menu again. A non-null `compositor` stands for everything being built, so `build`
 * and `teardown` both test it first. Selecting a menu refreshes the item regions from the live
 * marking menu of the tool. `orderCommandList` works apart from the picture and fills the rows of
 * the command list.
 */
#include "Application/Dialogs/TpPreferencesLagoon.h"

#include "Application/Overlays/Lagoon/TpLagoonCompositor.h"
#include "Application/Overlays/Lagoon/TpMMLagoonOverlay.h"
#include "Application/Overlays/MarkingMenu/TpLagoonMMData.h"
#include "Application/Overlays/MarkingMenu/TpMM.h"
#include "Application/Overlays/MarkingMenu/TpMMCommandCatalogue.h"
#include "Application/Overlays/MarkingMenu/TpMarkingMenu.h"
#include "Application/Overlays/MarkingMenu/Win32/ktWinMarkMenu.h"

#include "Components/Base/OS/ScopedResourceScale.h"
#include "Components/Base/OS/ktResourceManager.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

#include <cmath>
#include <cstdio>
#include <string>

using ktString::IString;

// Blanks inside the parentheses are part of the text.
const char16_t* const kLagoonEditorLayout =
    u"Hotspot[MM0]=(55, 131,26);Hotspot[MM1]=(96, 111, 35);Hotspot[MM2]=(131,87);"
    u"Hotspot[MM3]=(159,56);Hotspot[MM4]=(179,18);Hotspot[MM5]=(6,  141,20);"
    u"Hotspot[CurColor]=(17, 60,15);Hotspot[CurTool]=(16, 87,15);"
    u"Hotspot[Notification]=(16, 16,15);Hotspot[UndoButton]=(104,16,15);"
    u"Hotspot[RedoButton]=(128,16,13)";

// The position in this table is the `candidateIndex` of `replaceMenuOverlay`, because
// `buildCandidates` creates the overlays in the same order.
const char16_t* const TpPreferencesLagoon::kCandidateStems[kCandidateCount] = {
    u"ToolsMM",    u"BrushesMM",  u"ColoursMM",  u"EditMM",     u"FileMM",
    u"Generic1MM", u"Generic2MM", u"Generic3MM", u"Generic4MM", u"Generic5MM",
};

namespace {

// Changes only a to z and leaves other bytes alone, so UTF-8 sequences survive and the result does
// not depend on the locale.
std::string upperAscii(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

IString upperCased(const char16_t* text) {
    std::u16string out(text);
    for (char16_t& c : out)
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
    return IString(out.c_str());
}

IString definitionName(int32_t index) {
    return IString(("MM" + std::to_string(index)).c_str(), ktString::UTF8);
}

// Halves go towards positive infinity: 2.5 gives 3 and -2.5 gives -2.
int32_t roundHalfUp(float value) {
    return static_cast<int32_t>(std::floor(value + 0.5f));
}

// The section headers of the command list, in their order.
struct Header {
    int32_t id;
    const char16_t* label;
};
constexpr Header kHeaders[] = {
    {683, u"File:"},   {684, u"Edit:"},   {685, u"Image:"},
    {686, u"View:"},   {687, u"Layers:"}, {688, u"Brushes, Fills, Tools:"},
    {689, u"Colors:"}, {690, u"Lagoon:"}, {691, u"DIY Brushes:"},
};

// Has to cover the ids in `kHeaders`, which run from 683 to 691 without a gap.
bool isHeader(int32_t id) {
    return id >= 683 && id <= 691;
}

} // namespace

// The name is upper-cased here but the layout text is not, so the caller must pass text already in
// upper case. On failure the three outputs keep their values.
bool parseHotspot(const IString& layoutText, const IString& name, int32_t& x, int32_t& y,
                  int32_t& r) {
    const std::string pattern = upperAscii("HOTSPOT[" + std::string(name.asUTF8()) + "]=");
    const std::string text = layoutText.asUTF8();
    const size_t at = text.find(pattern);
    if (at == std::string::npos)
        return false;
    const size_t equals = text.find('=', at);
    unsigned values[3] = {0, 0, 0};
    // `%u` skips blanks in front of a number, so "(6,  141,20)" reads as 6, 141 and 20. A blank
    // before a comma would end the scan.
    const int read =
        std::sscanf(text.c_str() + equals + 1, "(%u,%u,%u)", &values[0], &values[1], &values[2]);
    if (read < 2)
        return false;
    x = static_cast<int32_t>(values[0]);
    y = static_cast<int32_t>(values[1]);
    // The radius may be left out: "(131,87)" yields two numbers and takes the radius 25.
    r = read == 3 ? static_cast<int32_t>(values[2]) : 25;
    return true;
}

// `selectItem` needs only the tool's menus, not the picture, so it can run before `build`, which
// itself ends by selecting the menu and its first item again.
TpPreferencesLagoon::TpPreferencesLagoon(ToolSource tools) : tools_(tools) {
    selectItem(0);
    build();
}

TpPreferencesLagoon::~TpPreferencesLagoon() {
    teardown();
}

void TpPreferencesLagoon::build() {
    if (compositor)
        return;
    // Must stay in scope for the image loads below, since the choice made from `scale` holds for
    // the lifetime of this object.
    ScopedResourceScale resolution(scale > 1.0f);
    ktResourceManager* resources = ktResourceManager::instance();
    ilImageRef background = resources->loadImage(IString(u"SketchLagoon.png"));
    ilImageRef leftBackground = resources->loadImage(IString(u"SketchLagoon_L.png"));
    ilImageRef nub = resources->loadImage(IString(u"Nub.png"));
    ilImageRef leftNub = resources->loadImage(IString(u"Nub_L.png"));
    compositor = new TpLagoonCompositor(background.get(), leftBackground.get(), nub.get(),
                                        leftNub.get(), 0, nullptr);
    // The compositor comes first because the menu overlays are added to it, and `selectMenu` comes
    // last because it sets their states. `selectedMenu` outlives a teardown, so the same menu is
    // selected after a change of scale.
    buildCandidates();
    buildMenuOverlays();
    selectMenu(selectedMenu);
}

// Candidates are never added to the compositor; they only supply image names to
// `replaceMenuOverlay`. The plain picture fills the first two slots, so "ToolsMM" gives
// ToolsMM.png twice, then ToolsMM_over.png and ToolsMM_pressed.png.
void TpPreferencesLagoon::buildCandidates() {
    ScopedResourceScale resolution(scale > 1.0f);
    for (const char16_t* stem : kCandidateStems) {
        const IString normal = IString(stem).append(u".png");
        candidates.push_back(new TpMMLagoonOverlay(0, 0, normal, normal,
                                                   IString(stem).append(u"_over.png"),
                                                   IString(stem).append(u"_pressed.png")));
    }
}

void TpPreferencesLagoon::buildMenuOverlays() {
    ScopedResourceScale resolution(scale > 1.0f);
    for (int32_t i = 0; i < kSpotCount; ++i) {
        const TpMMDefinition& definition = savedMarkingMenu(definitionName(i));
        IString names[4];
        // A definition with fewer than four pictures leaves the remaining names empty, and extra
        // ones are ignored.
        for (size_t k = 0; k < 4 && k < definition.overlayImages.size(); ++k)
            names[k] = definition.overlayImages[k];
        menuOverlays.push_back(new TpMMLagoonOverlay(0, 0, names[0], names[1], names[2], names[3]));
    }
    for (TpMMLagoonOverlay* overlay : menuOverlays)
        compositor->addOverlay(overlay);
    // Upper case is what `parseHotspot` searches for; the layout's own "Hotspot" would not match.
    const IString text = upperCased(kLagoonEditorLayout);
    for (int32_t i = 0; i < kSpotCount; ++i)
        (void)placeMenu(text, definitionName(i), i);
}

// The overlay is moved to scaled coordinates while the circle keeps the layout's own units. At
// scale 1.5, MM0 at (55, 131) is placed at (83, 197), but its region stays at (55, 131) with
// radius 26. The overlay is found by name and the circle is filed under `index`, so the two
// arguments must mean the same menu.
bool TpPreferencesLagoon::placeMenu(const IString& layoutText, const IString& name, int32_t index) {
    int32_t x = 0, y = 0, r = 0;
    if (!parseHotspot(layoutText, name, x, y, r))
        return false;
    for (int32_t i = 0; i < kSpotCount && i < static_cast<int32_t>(menuOverlays.size()); ++i)
        if (name.compareNoCase(definitionName(i)) == 0)
            menuOverlays[static_cast<size_t>(i)]->setPosition(
                roundHalfUp(static_cast<float>(x) * scale),
                roundHalfUp(static_cast<float>(y) * scale));
    menuRegions.addCircle(index, x, y, r);
    return true;
}

void TpPreferencesLagoon::clearMenuOverlays() {
    for (TpMMLagoonOverlay* overlay : menuOverlays) {
        // Each overlay leaves the compositor before it is deleted, so the compositor is not left
        // with a pointer to freed memory.
        if (compositor)
            compositor->removeOverlay(overlay);
        delete overlay;
    }
    menuOverlays.clear();
    menuRegions.clear();
}

void TpPreferencesLagoon::teardown() {
    if (!compositor)
        return;
    for (TpMMLagoonOverlay* candidate : candidates)
        delete candidate;
    candidates.clear();
    // Runs while the compositor still exists, because the overlays have to be removed from it.
    clearMenuOverlays();
    delete compositor;
    compositor = nullptr;
}

// Pictures and positions both depend on the scale, so a new one means building from scratch. The
// icons are then read from the saved definitions, so an icon swapped by `replaceMenuOverlay` lasts
// only if the definitions hold it too. The image comes from the compositor, which the next change
// of scale deletes.
ilImage* TpPreferencesLagoon::render(float newScale) {
    if (newScale != scale)
        teardown();
    scale = newScale;
    build();
    return compositor ? compositor->image() : nullptr;
}

// Null when there is no tool or it has no menu at the selected index; the callers here treat that
// as nothing to do.
ktMarkMenu* TpPreferencesLagoon::currentMarkMenu() const {
    TpMM* mm = tool();
    TpMarkingMenu* menu = mm ? mm->menuAt(selectedMenu) : nullptr;
    return menu ? &menu->markMenu() : nullptr;
}

// An index outside the overlays is still stored, but then no overlay is shown pressed.
void TpPreferencesLagoon::selectMenu(int32_t index) {
    for (TpMMLagoonOverlay* overlay : menuOverlays)
        overlay->setState(TpLagoonOverlay::kNormal);
    if (index >= 0 && index < static_cast<int32_t>(menuOverlays.size()))
        menuOverlays[static_cast<size_t>(index)]->setState(TpLagoonOverlay::kPressed);
    selectedMenu = index;
    rebuildItemRegions();
    selectItem(0);
}

void TpPreferencesLagoon::rebuildItemRegions() {
    // Cleared before the null check, so that the regions of the previous menu do not linger when
    // the new one cannot be found.
    itemRegions.clear();
    ktMarkMenu* menu = currentMarkMenu();
    if (!menu)
        return;
    for (int32_t i = 0; i < menu->itemCount(); ++i) {
        ktMarkItem* item = menu->itemAt(i);
        const ktMarkPosition centre = item->centre();
        const float w = item->width();
        const float h = item->height();
        // Items are described by their centre, regions by their corner: a centre of 50 with a
        // width of 25 gives a left edge of 37.5, rounded to 38.
        itemRegions.addRect(i, roundHalfUp(centre.x() - w / 2.0f),
                            roundHalfUp(centre.y() - h / 2.0f), roundHalfUp(w), roundHalfUp(h));
    }
}

void TpPreferencesLagoon::selectItem(int32_t index) {
    ktMarkMenu* menu = currentMarkMenu();
    if (!menu)
        return;
    for (int32_t i = 0; i < menu->itemCount(); ++i)
        menu->itemAt(i)->setState(ktMarkItem::kNormal);
    menu->setHighlightIndex(index);
}

// False is kept for spot 5, whose icon cannot be changed. An index out of range changes nothing
// yet returns true, so true alone does not tell that a swap took place.
bool TpPreferencesLagoon::replaceMenuOverlay(int32_t spot, int32_t candidateIndex) {
    if (spot == 5)
        return false;
    if (spot < 0 || spot >= static_cast<int32_t>(menuOverlays.size()) || candidateIndex < 0 ||
        candidateIndex >= static_cast<int32_t>(candidates.size()))
        return true;
    ScopedResourceScale resolution(scale > 1.0f);
    TpMMLagoonOverlay* candidate = candidates[static_cast<size_t>(candidateIndex)];
    TpMMLagoonOverlay* old = menuOverlays[static_cast<size_t>(spot)];
    // A new overlay is made from the candidate's image names at the old position, which leaves the
    // candidate free to be used for other spots.
    auto* replacement =
        new TpMMLagoonOverlay(old->x(), old->y(), candidate->imageName(0), candidate->imageName(1),
                              candidate->imageName(2), candidate->imageName(3));
    // The compositor switches to the replacement before the old overlay is deleted, and the vector
    // is updated afterwards, so neither keeps the old pointer.
    compositor->replaceOverlay(old, replacement);
    delete old;
    menuOverlays[static_cast<size_t>(spot)] = replacement;
    replacement->setState(TpLagoonOverlay::kPressed);
    return true;
}

// Rebuilds `commands` in steps: take the catalogue, drop what is not offered, add the headers,
// number the rows, then indent the labels. Starting from an empty map keeps the indent from piling
// up over repeated calls.
void TpPreferencesLagoon::orderCommandList() {
    commands.clear();
    std::map<int32_t, TpMMCommandCatalogue::Listed> listed;
    TpMMCommandCatalogue::build();
    TpMMCommandCatalogue::listCommands(listed);
    for (const auto& [id, entry] : listed)
        commands[id] = Command{entry.label, entry.ordinal};
    // Commands that belong to other places (the brush pane's, the layer
    // labels', the layer blend modes') are not offered.
    for (int32_t id : {575, 577, 579, 581, 586, 588, 622})
        commands.erase(id);
    for (int32_t id = 524; id <= 531; ++id)
        commands.erase(id);
    for (int32_t id = 613; id <= 621; ++id)
        commands.erase(id);
    for (int32_t id = 639; id <= 654; ++id)
        commands.erase(id);
    // The section headers, with their own texts (the catalogue knows only
    // the last one, under another text).
    ktResourceManager* resources = ktResourceManager::instance();
    for (const Header& header : kHeaders)
        commands[header.id] = Command{resources->localizedString(IString(header.label)), 0};

    // This is a wish list, not a list of what exists: ids without an entry in `commands` are
    // skipped when the rows are numbered, so an id can be named here even if the catalogue lacks
    // it.
    std::vector<int32_t> order = {683, 541, 542, 543, 544, 587, 585, 684, 532, 533, 538,
                                  535, 536, 537, 534, 506, 503, 507, 508, 685, 539, 540};
    for (int32_t id = 545; id <= 555; ++id)
        order.push_back(id);
    for (int32_t id : {686, 502, 501, 500, 687, 504, 590, 592, 591, 594, 593})
        order.push_back(id);
    for (int32_t id = 595; id <= 603; ++id)
        order.push_back(id);
    order.push_back(589);
    order.push_back(688);
    std::vector<int32_t> brushes;
    // The brushes come from the catalogue and follow header 688 directly, ahead of the fixed tool
    // commands of that section.
    TpMMCommandCatalogue::listBrushCommands(brushes);
    order.insert(order.end(), brushes.begin(), brushes.end());
    for (int32_t id : {513, 505, 604, 605, 637, 606, 607, 612, 638})
        order.push_back(id);
    for (int32_t id = 608; id <= 611; ++id)
        order.push_back(id);
    for (int32_t id : {689, 559, 556, 558, 557, 564, 562, 561, 560, 563})
        order.push_back(id);
    for (int32_t id = 565; id <= 573; ++id)
        order.push_back(id);
    order.push_back(584);
    for (int32_t id = 629; id <= 636; ++id)
        order.push_back(id);
    for (int32_t id : {690, 574, 576, 578, 580, 582, 583, 691})
        order.push_back(id);
    // Ids above 9999 are appended last, which puts them under header 691, the final one in the
    // order.
    for (const auto& [id, command] : commands)
        if (id > 9999)
            order.push_back(id);

    std::map<int32_t, bool> placed;
    int32_t position = 0;
    for (int32_t id : order) {
        auto it = commands.find(id);
        // An id named twice keeps its first row. Skipped ids use up no number, so the positions
        // run on without gaps: 683 gets 0, and 541 gets 1 if it is present.
        if (it == commands.end() || placed[id])
            continue;
        it->second.position = position++;
        placed[id] = true;
    }
    // What the order does not name comes last, by id, so that no two
    // entries share a row.
    for (auto& [id, command] : commands)
        if (!placed[id])
            command.position = position++;
    for (auto& [id, command] : commands)
        if (!isHeader(id) && ((id >= 500 && id <= 682) || id > 9999))
            command.label = IString(u"     ").append(command.label);
}
