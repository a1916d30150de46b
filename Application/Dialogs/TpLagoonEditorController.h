#pragma once

#include "Application/Dialogs/TpPreferencesLagoon.h"

#include "Components/PaintCore/Memory/ilImageRef.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class ktMarkMenu;
class TpMM;

/// The logic of the Lagoon page of the preferences: which of the lagoon's
/// six marking-menu spots is being edited, which icon each spot shows (one
/// of ten candidates), which command each item of a spot's marking menu
/// runs, and the list of commands to choose from. Command changes go into
/// the marking-menu tool's live menus at once; icons go into the
/// marking-menu definitions on `apply`. The preferences controller keeps
/// them (OK) or throws them away (Cancel).
///
/// Ownership: owned by the preferences controller. Threads: UI thread.
class TpLagoonEditorController {
public:
    /// The marking-menu tool is `source`'s answer (the process's tool
    /// manager's when null).
    explicit TpLagoonEditorController(TpPreferencesLagoon::ToolSource source = nullptr);
    virtual ~TpLagoonEditorController();
    TpLagoonEditorController(const TpLagoonEditorController&) = delete;
    TpLagoonEditorController& operator=(const TpLagoonEditorController&) = delete;

    /// The preview's picture at that scale (rows bottom first, y upward).
    ilImage* lagoonImage(float scale);
    /// The current picture of candidate icon 0-9, or empty.
    ilImageRef candidateImage(int32_t index);
    /// The drawn menu of the selected spot, or null without the tool.
    ktMarkMenu* currentMarkMenu() const;
    bool replaceMenuIcon(int32_t candidateIndex);
    /// Hit tests in preview pixels (y upward) and in the marking menu's
    /// coordinates (origin at its centre, y upward).
    bool selectMenuAt(float x, float y);
    bool selectItemAt(float x, float y);
    /// The selected item of the selected spot's menu runs that command.
    void assignCommand(int32_t commandId);
    void resetToDefaults();
    /// The command list, id -> label and row; built anew on each call.
    const std::map<int32_t, TpPreferencesLagoon::Command>& commandList();
    /// Writes the six spot icons into the definitions "MM0" to "MM5".
    void apply();

    int32_t selectedMenu() const { return lagoon_->selectedMenu; }
    /// The index of the selected item of the selected spot's menu, or -1.
    int32_t selectedItem() const;
    /// The command of the selected item, or 0.
    int32_t selectedCommand() const;
    /// Where spot `index` lies and its radius in the preview (false for an
    /// unknown spot).
    bool spotCircle(int32_t index, int32_t& x, int32_t& y, int32_t& r) const;
    /// The normal picture name of the spot's icon.
    ktString::IString spotIconName(int32_t index) const;
    TpMM* markingMenuTool() const { return lagoon_->tool(); }

    /// The overlay names of the seven definitions are noted when the editor
    /// is made; `restoreDefinitions` puts them back (Cancel) and
    /// `keepDefinitions` notes the present ones (after a factory reset).
    void restoreDefinitions();
    void keepDefinitions();

private:
    std::unique_ptr<TpPreferencesLagoon> lagoon_;
    std::array<std::vector<ktString::IString>, 7> keptImages_;
};
