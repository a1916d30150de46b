#pragma once

#include "Application/Actions/ktAction.h"

#include "Components/Base/Values/ktActionRegistry.h"

#include <new>

/// The action catalogue: every recordable user command is one small class
/// derived from `ktAction` or `ktPersistentAction`, registered under a fixed,
/// case-sensitive name with a factory made by `makeCatalogueAction`.
///
/// A catalogue class keeps its parameters as plain fields, each with a key,
/// a kind and a default; the default constructor (used by the factory)
/// stores the defaults, a persistent class's default constructor joins the
/// pending list. Its `getParameters` starts from its base class's dictionary
/// (`TpActionParameters::startDictionary`) and adds its own keys; its
/// `setParameters` calls the base class's first and then reads its own keys
/// with the `TpActionParameters` readers, which leave a number field alone
/// when the key is missing and empty a string field.
///
/// Threads: UI thread only; registration at start-up.

/// The factory of every catalogue class: builds the action with its default
/// constructor, gives it the parameters (when not null) and the events
/// (when there are any). Null when the action cannot be allocated.
template <class Action>
ktAction* makeCatalogueAction(ktDictionary* parameters, ktDynArrayOf<ktActionEvent*>& events) {
    Action* action = new (std::nothrow) Action();
    if (!action)
        return nullptr;
    if (parameters)
        action->setParameters(parameters);
    if (!events.empty())
        action->setEvents(events);
    return action;
}

/// Enters every catalogue class of this layer into `ktActionRegistry` (a
/// second call registers the same factories again). The program calls it
/// once at start-up, before the first recording is loaded.
void registerActionCatalogue();
