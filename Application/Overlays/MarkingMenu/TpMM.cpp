/*
 * Builds the seven live marking menus from the saved definitions and carries changes between the
 * two. Definitions come from the saved map, the menu file or the factory tables, and
 * `rebuildMenus` turns them into menu objects that this tool owns. Live menus and saved
 * definitions are separate copies: some methods change one side alone, and
 * `storeMenusInDefinitions` copies the shown commands back. Command ids picked from a menu go to
 * `executeCommand`.
 */
#include "Application/Overlays/MarkingMenu/TpMM.h"

#include "Application/Overlays/MarkingMenu/TpLagoonMMData.h"
#include "Application/Overlays/MarkingMenu/TpLagoonMarkingMenuMgrAtlas.h"
#include "Application/Overlays/MarkingMenu/TpMMCommand.h"
#include "Application/Overlays/MarkingMenu/TpMMCommandCatalogue.h"
#include "Application/Overlays/MarkingMenu/TpMMHooks.h"
#include "Application/Overlays/MarkingMenu/TpMarkingMenu.h"
#include "Application/Overlays/MarkingMenu/Win32/ktWinMarkMenu.h"
#include "Application/Tools/TpMMPresetCommand.h"
#include "Application/Tools/TpSketchToolManager.h"

#include "Components/Platform/Window/Input.h"

#include <string>

namespace {

constexpr int32_t kMenuCount = 7;
constexpr int32_t kPencilCommand = 514;

// Has to give the same string as the manager's `menuName`, since this is the map key and the other
// becomes the definition's name.
ktString::IString savedName(int32_t index) {
    return ktString::IString(("MM" + std::to_string(index)).c_str(), ktString::UTF8);
}

// The ids in the order a definition keeps them (north-west first, reading
// order), as shown by a menu.
void idsShownBy(const TpMarkingMenu& menu, int32_t ids[8]) {
    // Menu positions run counter-clockwise from east at 0, in even steps: 4 is north, 8 west, 12
    // south. North-west, the first id of a definition, is therefore position 6.
    static const int32_t kReadingOrder[8] = {6, 4, 2, 8, 0, 10, 12, 14};
    for (int32_t i = 0; i < 8; ++i)
        ids[i] = menu.markMenu().dataAtPosition(kReadingOrder[i]);
}

} // namespace

TpMM::TpMM(TpSketchToolManager* manager)
    : TpTool(manager), tools_(manager), manager_(new TpLagoonMarkingMenuMgrAtlas) {
    // Needs `manager_`, which the initializer list has already set.
    rebuildMenus(false);
    addPreferenceResetHandler(this);
}

TpMM::~TpMM() {
    // Unregistered first, so no reset can reach the tool while its menus and manager are being
    // deleted.
    removePreferenceResetHandler(this);
    deleteMenus();
    delete manager_;
}

TpMM* TpMM::instance() {
    if (!TpSketchToolManager::exists())
        return nullptr;
    // The cast also gives null when tool 1 is of another type.
    return dynamic_cast<TpMM*>(TpSketchToolManager::instance().findTool(1));
}

void TpMM::executeCommandOfTool(int32_t commandId) {
    if (TpMM* tool = instance())
        tool->executeCommand(commandId);
}

TpMarkingMenu* TpMM::menuAt(int32_t index) const {
    if (index < 0 || index >= menuCount())
        return nullptr;
    return menus_[static_cast<size_t>(index)];
}

void TpMM::openMenuUnderPointer(int32_t index) {
    TpMarkingMenu* menu = menuAt(index);
    if (!menu || !menu->enabled)
        return;
    // The item states are brought up to date before the menu is shown.
    updateMenuItemStates(menu);
    POINT pointer{};
    GetCursorPos(&pointer);
    const int32_t id =
        menu->markMenu().popup(static_cast<float>(pointer.x), static_cast<float>(pointer.y), true);
    // A pick outside every item answers -1, which runs nothing.
    if (id != 0)
        executeCommand(id);
}

void TpMM::deleteMenus() {
    for (TpMarkingMenu* menu : menus_)
        delete menu;
    // Emptying the list lets a rebuild start again at index 0 and leaves no pointers to deleted
    // menus.
    menus_.clear();
}

void TpMM::rebuildMenus(bool reload) {
    // Pointers obtained earlier from `menuAt` are invalid from here on.
    deleteMenus();
    prepareDefinitions(reload);
    for (int32_t index = 0; index < kMenuCount; ++index) {
        // The lookup saves a default definition under a missing name, so the pointer is never
        // null.
        const TpMMDefinition* definition = &savedMarkingMenu(savedName(index));
        // A menu missing from the file, or one without its eight commands,
        // shows the factory menu of its index: the menus after it keep their
        // indexes, so every lagoon hot spot opens its own menu.
        TpMMDefinition factory;
        // The check also guards the eight fixed subscripts below. `factory` is declared outside
        // this block because `definition` may point to it until the menu is built.
        if (definition->commands.size() != 8) {
            fillDefaultDefinition(index, factory);
            definition = &factory;
        }
        const std::vector<int32_t>& c = definition->commands;
        menus_.push_back(
            new TpMarkingMenu(nullptr, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]));
    }
}

// Three cases: without user menus the factory set replaces whatever is saved; an empty map is
// filled with the factory set and passed to the save hook, whatever `reload` says; a filled map is
// read again if `reload` is set.
void TpMM::prepareDefinitions(bool reload) {
    if (!manager_->keepsUserMenus()) {
        clearSavedMarkingMenus();
        storeDefaultDefinitions();
    } else if (savedMarkingMenus().empty()) {
        storeDefaultDefinitions();
        if (markingMenuHooks().saveMarkingMenus)
            markingMenuHooks().saveMarkingMenus();
    } else if (reload) {
        // Cleared before loading, because storing keeps a menu already saved under a name and the
        // old ones would win over the file.
        clearSavedMarkingMenus();
        if (markingMenuHooks().loadMarkingMenus)
            markingMenuHooks().loadMarkingMenus();
    }
}

void TpMM::storeDefaultDefinitions() {
    for (int32_t index = 0; index < kMenuCount; ++index) {
        TpMMDefinition definition;
        fillDefaultDefinition(index, definition);
        storeMarkingMenu(savedName(index), definition);
    }
}

namespace {

void fillDefinitionFrom(const TpLagoonMarkingMenuMgr& manager, int32_t index,
                        TpMMDefinition& definition) {
    definition.setName(manager.menuName(index));
    definition.setTooltip(manager.menuTitle(index));
    ktString::IString normal, disabled, rolledOver, pressed;
    manager.overlayImages(index, normal, disabled, rolledOver, pressed);
    definition.setOverlayImages(normal, disabled, rolledOver, pressed);
    // Zeroed because `defaultCommands` leaves the array untouched for an index outside 0-6.
    int32_t ids[8] = {};
    manager.defaultCommands(index, ids);
    definition.setCommands(ids[0], ids[1], ids[2], ids[3], ids[4], ids[5], ids[6], ids[7]);
}

} // namespace

void TpMM::fillDefaultDefinition(int32_t index, TpMMDefinition& definition) const {
    fillDefinitionFrom(*manager_, index, definition);
}

void TpMM::fillFactoryDefinition(int32_t index, TpMMDefinition& definition) {
    // Uses the Atlas tables directly, so it works without a `TpMM` object and does not depend on
    // `manager_`.
    const TpLagoonMarkingMenuMgrAtlas factory;
    fillDefinitionFrom(factory, index, definition);
}

void TpMM::storeMenusInDefinitions() {
    for (int32_t index = 0; index < menuCount(); ++index) {
        int32_t ids[8];
        idsShownBy(*menus_[static_cast<size_t>(index)], ids);
        // Only the commands are replaced; the name, tooltip and images of the saved definition
        // stay.
        savedMarkingMenu(savedName(index))
            .setCommands(ids[0], ids[1], ids[2], ids[3], ids[4], ids[5], ids[6], ids[7]);
    }
}

// Changes the live menus alone; the saved definitions keep their commands until
// `storeMenusInDefinitions` runs.
void TpMM::applyDefaultsToMenus() {
    for (int32_t index = 0; index < menuCount(); ++index) {
        TpMMDefinition definition;
        fillDefaultDefinition(index, definition);
        const std::vector<int32_t>& c = definition.commands;
        menus_[static_cast<size_t>(index)]->setCommandIds(c[0], c[1], c[2], c[3], c[4], c[5], c[6],
                                                          c[7]);
    }
}

void TpMM::onPreferencesReset(int32_t kinds) {
    // Reacts to bit 4 of the mask: 6 contains it, 3 does not.
    if (!(kinds & 4))
        return;
    for (int32_t index = 0; index < kMenuCount; ++index)
        fillDefaultDefinition(index, savedMarkingMenu(savedName(index)));
}

void TpMM::refreshCommand(const TpMMPresetCommand& command) {
    // The catalogue entry is updated before the positions showing this id are set again.
    TpMMCommandCatalogue::registerPresetCommand(command);
    for (TpMarkingMenu* menu : menus_)
        for (int32_t position : positions_)
            if (menu->markMenu().dataAtPosition(position) == command.commandId)
                menu->setCommandId(position, command.commandId);
}

bool TpMM::menusContainCommand(int32_t commandId) const {
    for (const TpMarkingMenu* menu : menus_)
        for (int32_t position : positions_)
            if (menu->markMenu().itemAtPosition(position) &&
                menu->markMenu().dataAtPosition(position) == commandId)
                return true;
    return false;
}

void TpMM::replacePresetCommandsWithPencil() {
    // Without a pencil command in the catalogue the menus stay as they are.
    const TpMMCommand* pencil = TpMMCommandCatalogue::commandForId(kPencilCommand);
    if (!pencil)
        return;
    for (TpMarkingMenu* menu : menus_)
        for (int32_t position : positions_)
            if (menu->markMenu().dataAtPosition(position) > kMMNoCommand)
                menu->setCommand(position, *pencil);
}

void TpMM::updateMenuItemStates(TpMarkingMenu* menu) {
    const TpMMHooks& hooks = markingMenuHooks();
    // Without main-menu commands to ask about, the items keep their present state.
    if (!menu || !hooks.menuCommands || !hooks.menuCommands())
        return;
    for (int32_t position : positions_) {
        const int32_t id = menu->markMenu().dataAtPosition(position);
        if (id == 0)
            continue;
        bool enabled = true;
        switch (id) {
        case 534:
        case 535:
        case 537:
        case 538:
        case 539:
        case 544:
        case 592:
        case 593:
        case 594:
        case 603:
            // Only these ids depend on the main menu; without a hook to ask they count as enabled,
            // as do all other ids.
            enabled = !hooks.isMenuCommandEnabled || hooks.isMenuCommandEnabled(id);
            break;
        default:
            break;
        }
        menu->setItemEnabled(position, enabled);
    }
}
