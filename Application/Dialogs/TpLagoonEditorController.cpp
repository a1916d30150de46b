/*
 * Edits the lagoon's marking menus by passing nearly all work to one owned TpPreferencesLagoon,
 * which holds the selected spot, hit regions, icon overlays and candidates. Clicks become region
 * ids that select a spot and then an item of its menu, and later calls act on that selection.
 * Commands reach the tool's menus at once, while a chosen icon stays in the overlays until apply
 * copies the names into the saved definitions. A reset does write those definitions directly,
 * which is why their image names are noted at construction and can be put back.
 */
#include "Application/Dialogs/TpLagoonEditorController.h"

#include "Application/Overlays/Lagoon/TpLagoonCompositor.h"
#include "Application/Overlays/Lagoon/TpMMLagoonOverlay.h"
#include "Application/Overlays/MarkingMenu/TpLagoonMMData.h"
#include "Application/Overlays/MarkingMenu/TpMM.h"
#include "Application/Overlays/MarkingMenu/TpMarkingMenu.h"
#include "Application/Overlays/MarkingMenu/Win32/ktWinMarkMenu.h"

#include <cmath>
#include <string>

using ktString::IString;

namespace {

IString menuDefinitionName(int32_t index) {
    return IString(("MM" + std::to_string(index)).c_str(), ktString::UTF8);
}

// Halves round upward on both sides of zero, so 2.5 becomes 3 and -2.5 becomes -2. A plain cast
// would cut toward zero and make the pixel around the origin twice as wide.
int32_t roundPosition(float value) {
    return static_cast<int32_t>(std::floor(value + 0.5f));
}

} // namespace

TpLagoonEditorController::TpLagoonEditorController(TpPreferencesLagoon::ToolSource source)
    : lagoon_(std::make_unique<TpPreferencesLagoon>(source ? source : &TpMM::instance)) {
    // Taken before any edit can happen, so restoreDefinitions has names to put back even when
    // nothing else was called.
    keepDefinitions();
}

TpLagoonEditorController::~TpLagoonEditorController() = default;

ilImage* TpLagoonEditorController::lagoonImage(float scale) {
    return lagoon_->render(scale);
}

ilImageRef TpLagoonEditorController::candidateImage(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(lagoon_->candidates.size()))
        return ilImageRef();
    return lagoon_->candidates[static_cast<size_t>(index)]->image();
}

ktMarkMenu* TpLagoonEditorController::currentMarkMenu() const {
    return lagoon_->currentMarkMenu();
}

bool TpLagoonEditorController::replaceMenuIcon(int32_t candidateIndex) {
    return lagoon_->replaceMenuOverlay(lagoon_->selectedMenu, candidateIndex);
}

bool TpLagoonEditorController::selectMenuAt(float x, float y) {
    const int32_t id = lagoon_->menuRegions.hitTest(roundPosition(x), roundPosition(y));
    TpMM* tool = lagoon_->tool();
    // The region id doubles as the tool's menu index. A hit on a spot without a menu leaves the
    // selection as it was.
    if (id < 0 || !tool || !tool->menuAt(id))
        return false;
    lagoon_->selectMenu(id);
    return true;
}

// The hit id goes to selectItem unchecked, so true means that the selected spot has a menu, not
// that an item lies under the point.
bool TpLagoonEditorController::selectItemAt(float x, float y) {
    const int32_t id = lagoon_->itemRegions.hitTest(roundPosition(x), roundPosition(y));
    TpMM* tool = lagoon_->tool();
    if (!tool || !tool->menuAt(lagoon_->selectedMenu))
        return false;
    lagoon_->selectItem(id);
    return true;
}

int32_t TpLagoonEditorController::selectedItem() const {
    ktMarkMenu* menu = currentMarkMenu();
    if (!menu || !menu->currentItem())
        return -1;
    for (int32_t i = 0; i < menu->itemCount(); ++i)
        if (menu->itemAt(i) == menu->currentItem())
            return i;
    return -1;
}

int32_t TpLagoonEditorController::selectedCommand() const {
    ktMarkMenu* menu = currentMarkMenu();
    return menu && menu->currentItem() ? menu->currentItem()->data : 0;
}

void TpLagoonEditorController::assignCommand(int32_t commandId) {
    ktMarkMenu* menu = currentMarkMenu();
    ktMarkItem* item = menu ? menu->currentItem() : nullptr;
    if (!item)
        return;
    // The command is stored twice: in the drawn item, which selectedCommand reads, and in the
    // tool's own menu, where the item's position is the key. Both must change together or the
    // editor and the tool would disagree.
    item->setData(commandId);
    TpMM* tool = lagoon_->tool();
    if (TpMarkingMenu* marking = tool ? tool->menuAt(lagoon_->selectedMenu) : nullptr)
        marking->setCommandId(item->position.position, commandId);
    lagoon_->rebuildItemRegions();
}

// Without a tool the definitions stay as they are, but the overlays are still rebuilt. The names
// kept for restoreDefinitions are not touched, so a reset can be undone until keepDefinitions is
// called.
void TpLagoonEditorController::resetToDefaults() {
    TpMM* tool = lagoon_->tool();
    for (int32_t i = 0; i < 7; ++i) {
        if (!tool)
            break;
        TpMMDefinition defaults;
        tool->fillDefaultDefinition(i, defaults);
        TpMMDefinition& live = savedMarkingMenu(menuDefinitionName(i));
        // Names the defaults don't supply stay empty: with two overlay images, the third and
        // fourth arguments are empty strings.
        IString names[4];
        for (size_t k = 0; k < 4 && k < defaults.overlayImages.size(); ++k)
            names[k] = defaults.overlayImages[k];
        live.setOverlayImages(names[0], names[1], names[2], names[3]);
    }
    lagoon_->clearMenuOverlays();
    lagoon_->buildMenuOverlays();
    if (tool)
        tool->applyDefaultsToMenus();
    lagoon_->selectMenu(lagoon_->selectedMenu);
    if (lagoon_->compositor)
        lagoon_->compositor->setDirty();
}

const std::map<int32_t, TpPreferencesLagoon::Command>& TpLagoonEditorController::commandList() {
    lagoon_->orderCommandList();
    return lagoon_->commands;
}

void TpLagoonEditorController::apply() {
    // Bounded by the overlay count too, since fewer overlays than spots may exist; definitions
    // beyond the last overlay keep their names.
    for (int32_t i = 0; i < TpPreferencesLagoon::kSpotCount &&
                        i < static_cast<int32_t>(lagoon_->menuOverlays.size());
         ++i) {
        const TpMMLagoonOverlay* overlay = lagoon_->menuOverlays[static_cast<size_t>(i)];
        savedMarkingMenu(menuDefinitionName(i))
            .setOverlayImages(overlay->imageName(0), overlay->imageName(1), overlay->imageName(2),
                              overlay->imageName(3));
    }
}

// On false, x, y and r are left unwritten. Regions store the squared radius, so 1000 gives a root
// of about 31.6 and a radius of 32.
bool TpLagoonEditorController::spotCircle(int32_t index, int32_t& x, int32_t& y, int32_t& r) const {
    for (const ktHotRegion::Region& region : lagoon_->menuRegions.regions())
        if (region.id == index && region.circle) {
            x = region.x;
            y = region.y;
            r = static_cast<int32_t>(std::lround(std::sqrt(double(region.radiusSquared))));
            return true;
        }
    return false;
}

IString TpLagoonEditorController::spotIconName(int32_t index) const {
    if (index < 0 || index >= static_cast<int32_t>(lagoon_->menuOverlays.size()))
        return IString();
    return lagoon_->menuOverlays[static_cast<size_t>(index)]->imageName(0);
}

void TpLagoonEditorController::keepDefinitions() {
    for (int32_t i = 0; i < 7; ++i)
        keptImages_[static_cast<size_t>(i)] = savedMarkingMenu(menuDefinitionName(i)).overlayImages;
}

// Brings back the overlay names only; commands set through assignCommand live in the tool's menus
// and are not affected.
void TpLagoonEditorController::restoreDefinitions() {
    for (int32_t i = 0; i < 7; ++i)
        savedMarkingMenu(menuDefinitionName(i)).overlayImages = keptImages_[static_cast<size_t>(i)];
}
