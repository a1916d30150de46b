#pragma once

#include "Components/Base/Utility/ktString.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

/// One tool button: its id (-2 for a separator), the command it runs
/// through the marking-menu tool (-1 none), its localized tool tip, the
/// stem of its picture names and its behaviour flags.
struct TpToolButton {
    int buttonId = -2;
    int commandId = -1;
    ktString::IString tooltip;
    ktString::IString iconName;
    int flags = 0;
};

/// The one list of tool buttons the tool pane shows, in its order with the
/// separators between groups: undo and redo; the selection, canvas and
/// layer tools; the five guides; the six shape modes; the four editor
/// buttons. Built on first use (tool tips localized then), unchanged
/// afterwards, destroyed at exit.
/// Threads: UI thread only.
class TpToolButtonTable {
public:
    enum Flag : int {
        ToolButtonDisableable = 0x01,
        ToolButtonMomentary = 0x02,
        ToolButtonStaysChecked = 0x04,
        ToolButtonRunsCommand = 0x08,
        ToolButtonShapeMode = 0x10,
        ToolButtonTool = 0x20,
        ToolButtonGuide = 0x40,
    };
    /// Free-hand drawing: the shape mode without a shape.
    static constexpr int kFreeButtonId = 12;
    static constexpr int kSeparatorId = -2;

    TpToolButtonTable();

    /// Entries, separators included (27).
    int count() const { return int(order_.size()); }
    int buttonIdAt(int position) const { return order_[size_t(position)]->buttonId; }
    ktString::IString tooltipAt(int position) const { return order_[size_t(position)]->tooltip; }
    /// The four picture names of the entry: normal, rollover, pressed and
    /// disabled (empty for a separator; disabled only for disableable
    /// buttons, whose pressed picture is the rollover one; a momentary
    /// button's pressed picture is its normal one).
    void imageNamesAt(int position, ktString::IString& normal, ktString::IString& rollover,
                      ktString::IString& pressed, ktString::IString& disabled) const;
    /// 0 for an id without a button.
    int flags(int buttonId) const;
    /// -1 for an id without a button.
    int commandOf(int buttonId) const;

    /// The button showing a tool of the tool manager (0, 6 and 7 share
    /// Free; 602, the add-text-layer command, has the text button); -1 for
    /// a tool without one. The symmetry tool (15) has two buttons of its
    /// own and answers -1 here.
    static int buttonForTool(int32_t toolId);
    /// Shows a tool's state on its `button` through `setSelected` and keeps
    /// Free in step: switched on, a tool or a shape mode other than Free
    /// unselects Free and a guide selects it; switched off, a tool or a
    /// guide selects Free again. Nothing happens for Free while `busy`: the
    /// press being handled sets Free itself.
    void showToolState(int button, bool active, bool busy,
                       const std::function<void(int, bool)>& setSelected) const;

private:
    void addButton(int buttonId, int flags, int commandId, const char* iconName,
                   const char16_t* tooltip);

    std::map<int, std::shared_ptr<TpToolButton>> byId_;
    std::vector<std::shared_ptr<TpToolButton>> order_;
};

/// The table, built on the first call.
const TpToolButtonTable& getToolButtonTable();
