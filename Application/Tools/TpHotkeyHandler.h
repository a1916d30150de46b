#pragma once

#include <cstdint>

/// The keyboard hotkey interpreter: the shell's keyboard router turns
/// single keys into small integer ids and hands them here. Held ids (1 to
/// 15) act while their key is down, one-shot ids (16 to 45) once on key
/// down. What each id does belongs to the tools built on this base; the
/// base keeps which hold is active.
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

    /// A one-shot hotkey (ids 16 to 45).
    virtual void trigger(int32_t id);
    /// A held key went down (ids 1 to 15): a hold still active is ended
    /// first; ids above 15 and a busy canvas are ignored.
    virtual void beginHold(int32_t id);
    /// A held key came up: its hold ends.
    virtual void endHold(int32_t id);
    /// Ends an active hold; true unless no hold was active or the hold was
    /// id 1 or one of 6 to 11.
    virtual bool cancelHold();
    /// True while a stroke, a drag or another interaction of the canvas is
    /// under way; hotkeys then wait.
    virtual bool isCanvasBusy() const;

    bool isHolding() const { return holding_; }
    /// The held id while holding, else -1.
    int32_t heldId() const { return heldId_; }

private:
    bool holding_ = false;
    int32_t heldId_ = -1;
};
