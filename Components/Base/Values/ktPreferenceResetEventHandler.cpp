/*
 * Keeps one list of handlers that it does not own and calls them in two passes when preferences
 * are reset.
 */
#include "Components/Base/Values/ktPreferenceResetEventHandler.h"

#include "Components/Base/Utility/ktDynArray.h"

namespace {

// Built on first use, so a handler constructed during static initialisation can already register.
ktDynArrayOf<ktPreferenceResetEventHandler*>& handlers() {
    static ktDynArrayOf<ktPreferenceResetEventHandler*> list;
    return list;
}

} // namespace

void ktPreferenceResetEventHandler::onPreferencesReset(int32_t) {}

void ktPreferenceResetEventHandler::onPreferencesResetDone(int32_t) {}

void addPreferenceResetHandler(ktPreferenceResetEventHandler* handler) {
    if (handler)
        handlers().pushBack(handler);
}

void removePreferenceResetHandler(ktPreferenceResetEventHandler* handler) {
    auto& list = handlers();
    for (int32_t i = 0; i < list.size(); ++i) {
        if (list[i] == handler) {
            list.erase(list.begin() + i);
            // Stops after one entry, so a handler added twice remains registered once.
            return;
        }
    }
}

void notifyPreferenceReset(int32_t kinds) {
    auto& list = handlers();
    // The index and the fresh size allow for the list changing during a call; a handler appended
    // here is still reached in this pass.
    for (int32_t i = 0; i < list.size(); ++i)
        list[i]->onPreferencesReset(kinds);
    for (int32_t i = 0; i < list.size(); ++i)
        list[i]->onPreferencesResetDone(kinds);
}
