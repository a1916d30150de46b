#pragma once

#include "Application/Tools/TpTool.h"

#include "Components/Base/Values/ktPreferenceResetEventHandler.h"

#include <cstdint>
#include <vector>

class TpMarkingMenu;
class TpMMDefinition;
class TpLagoonMarkingMenuMgr;
class TpSketchToolManager;
struct TpMMPresetCommand;
class ktColor;

/// The marking-menu tool (tool 1, "TpMM"): owns the seven lagoon marking
/// menus built from the saved definitions "MM0" ... "MM6", keeps the
/// definitions, the menu file and the live menus in step, and runs command
/// ids (`executeCommand`): the one entry through which marking menus, the
/// lagoon, the panes, hotkeys and the main window run catalogue commands.
/// It has no pen handling of its own. Built with the tool manager and
/// deleted with it. UI thread only.
class TpMM : public TpTool, public ktPreferenceResetEventHandler {
public:
    explicit TpMM(TpSketchToolManager* manager);
    ~TpMM() override;

    int id() const override { return 1; }
    const char* name() const override { return "TpMM"; }

    /// The menu of a lagoon index, or null.
    TpMarkingMenu* menuAt(int32_t index) const;
    int32_t menuCount() const { return static_cast<int32_t>(menus_.size()); }
    /// Opens the menu of the index under the pointer and runs the command
    /// picked; nothing for an index without a menu.
    void openMenuUnderPointer(int32_t index);
    /// Disables the items whose main-menu command cannot run now.
    void updateMenuItemStates(TpMarkingMenu* menu);
    /// Runs a command id; ids below 1 do nothing, nor does a command asked
    /// for while one runs.
    void executeCommand(int32_t commandId);
    /// False for the commands that leave the tools' pending edits alone.
    static bool commitsPendingEdits(int32_t key);
    void applyColor(const ktColor& color);
    void setLagoonMode(bool isNub, bool isFullScreen, bool isLeftHanded);

    /// Builds the menus again from the saved definitions; with reload, the
    /// file is read again first.
    void rebuildMenus(bool reload);
    void storeMenusInDefinitions();
    void applyDefaultsToMenus();
    void fillDefaultDefinition(int32_t index, TpMMDefinition& definition) const;
    /// The menu of that index as the program ships it (name, tooltip,
    /// hot-spot pictures, commands): what stands in for a menu the saved
    /// definitions lack, for the menus and the lagoon alike.
    static void fillFactoryDefinition(int32_t index, TpMMDefinition& definition);
    void onPreferencesReset(int32_t kinds) override;
    void refreshCommand(const TpMMPresetCommand& command);
    bool menusContainCommand(int32_t commandId) const;
    void replacePresetCommandsWithPencil();

    /// The command entry the program installs for the tool services: the
    /// dispatcher of tool 1 of the process's tool manager.
    static void executeCommandOfTool(int32_t commandId);
    /// The tool of the process's tool manager, or null.
    static TpMM* instance();

private:
    void deleteMenus();
    void prepareDefinitions(bool reload);
    void storeDefaultDefinitions();
    void dispatch(int32_t id, int32_t key);
    TpSketchToolManager& tools() const { return *tools_; }

    TpSketchToolManager* tools_;
    std::vector<TpMarkingMenu*> menus_;
    std::vector<int32_t> positions_{4, 2, 0, 14, 12, 10, 8, 6};
    bool busy_ = false;
    TpLagoonMarkingMenuMgr* manager_;
};
