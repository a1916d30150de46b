#pragma once

#include <cstdint>

class TpSketchToolManager;

/// The keyboard hotkey interpreter: the shell's keyboard router turns
/// single keys into small integer types and hands them here. Held types
/// act while their key is down: 1 Alt lends the eye dropper, 2 Space the
/// pan/zoom tool, 3 V the layer-transform tool, 4 B, 13 O and 14 / arm the
/// brush resize pad, 5 D makes strokes diagonal lines, 6 to 11 (the digits
/// 1 to 6) choose a marking menu for the next pen down. Command types (16
/// to 45) act once on key down: view turns, brush size steps, layer
/// changes, catalogue commands, panels, the guides' keys, Escape and Enter.
///
/// Nothing acts while a tool is in the middle of an operation
/// (`isToolBusy`). Tool switches go through the tool manager, catalogue
/// commands through `toolServices().executeCommand`, and what belongs to
/// the view, the panes and the pads through the other service entries (an
/// absent entry does nothing).
///
/// One instance exists, made on first use by the factory the platform's
/// shell installs (its Windows subclass), else as this base.
/// Threads: UI thread.
class TpHotkeyHandler {
public:
    TpHotkeyHandler() = default;
    virtual ~TpHotkeyHandler();
    TpHotkeyHandler(const TpHotkeyHandler&) = delete;
    TpHotkeyHandler& operator=(const TpHotkeyHandler&) = delete;

    /// The process-wide handler, made on the first call.
    static TpHotkeyHandler* instance();
    /// Installs the maker of the instance (the platform's subclass); it is
    /// used only while no instance exists.
    static void setFactory(TpHotkeyHandler* (*make)());
    /// Makes the handler the process-wide one (the caller keeps it alive
    /// while it is; null lets the next `instance` make one again).
    static void setInstance(TpHotkeyHandler* handler);
    /// The tool manager the hotkeys act on; null (the default) means the
    /// process-wide one. Tests set a manager of their own.
    static void setToolManager(TpSketchToolManager* tools);

    /// A command type (16 to 45) on key down; while a hold is active it
    /// only cancels the hold.
    virtual void commandKey(int32_t type);
    /// A held key went down (types 1 to 15). An active hold is cancelled
    /// first, and when that cancellation answers true the new key is
    /// ignored; a busy tool also ignores it.
    virtual void holdBegin(int32_t type);
    /// A held key came up. A lent tool that is busy stays lent until the
    /// key goes down and up again or the hold is cancelled.
    virtual void holdEnd(int32_t type);
    /// Ends an active hold without waiting for its key: the lent tool ends
    /// and the held key's key-up action runs. False when no hold was active
    /// or the hold was Alt or a marking-menu key (those give way to another
    /// key); true for the others (the key that cancelled them is dropped).
    virtual bool cancelHold();
    /// True while the paint core is busy, a stroke is under way, a
    /// selection tool is being dragged, or the eye dropper, the layer
    /// transform or the pan/zoom tool is in the middle of its operation.
    virtual bool isToolBusy() const;

    bool isHolding() const { return holding_; }
    /// The held type while holding, else -1.
    int32_t heldType() const { return heldType_; }

protected:
    /// The manager the hotkeys act on (null when there is none).
    static TpSketchToolManager* tools();

private:
    /// The key-down and key-up actions of the held types 4 to 11, 13, 14.
    void heldKeyDown(int32_t type);
    void heldKeyUp(int32_t type);
    /// The command table (types 16 to 45 but 43).
    void runCommand(int32_t type);

    bool holding_ = false;
    int32_t heldType_ = -1;
};

/// True while the diagonal-line key (held type 5) is down: a stroke begun
/// meanwhile is a straight line that may also run along a diagonal.
bool diagonalLineKeyHeld();
void setDiagonalLineKeyHeld(bool held);
