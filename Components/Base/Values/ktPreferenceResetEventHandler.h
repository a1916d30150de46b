#pragma once

#include <cstdint>

/// Mix-in base of the objects that react to a reset of the preferences to
/// their factory defaults. A reset calls every registered handler twice:
/// first `onPreferencesReset` (reset your own preferences, with
/// `resetUserPreference`, for the bits of the mask you own), then, once
/// every handler has done that, `onPreferencesResetDone` (rebuild what
/// depends on them). Handlers add themselves when built and remove
/// themselves when destroyed.
/// Threads: the UI thread.
class ktPreferenceResetEventHandler {
public:
    virtual void onPreferencesReset(int32_t kinds);
    virtual void onPreferencesResetDone(int32_t kinds);

protected:
    ktPreferenceResetEventHandler() = default;
    ~ktPreferenceResetEventHandler() = default;
};

/// Appends the handler to the list (a null handler is ignored).
void addPreferenceResetHandler(ktPreferenceResetEventHandler* handler);
/// Removes the first entry equal to the handler; nothing when absent.
void removePreferenceResetHandler(ktPreferenceResetEventHandler* handler);
/// The two passes over the handlers in the order they were added; the list
/// is read again before each call, so a handler may remove itself. The
/// mask belongs to the caller.
void notifyPreferenceReset(int32_t kinds);
