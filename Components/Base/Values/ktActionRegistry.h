#pragma once

#include "Components/Base/Utility/ktDynArray.h"
#include "Components/Base/Utility/ktStringContainers.h"

class ktAction;
class ktActionEvent;
class ktDictionary;

/// Builds a new action from its recorded parameters (may be null) and its
/// recorded events; null when none could be made. Each action class
/// supplies its own.
using ktActionFactory = ktAction* (*)(ktDictionary* parameters,
                                      ktDynArrayOf<ktActionEvent*>& events);

/// The process-wide map from action names to their factories, so that a
/// recorded action can be rebuilt from its name alone. Names are plain
/// 8-bit texts compared byte by byte (case matters).
///
/// Every action class registers itself during static initialisation through
/// a `ktActionFactoryRegistrar`, so the registry sits here, below the
/// actions subsystem: the registrars are constructed before the program's
/// entry function runs, in whatever order the static initialisers of the
/// libraries run, and the first registration builds the registry.
///
/// Threads: registration runs on the thread that starts the program; later
/// lookups come from the UI thread. No lock is taken.
class ktActionRegistry {
public:
    /// The registry, built on the first call and destroyed at exit.
    static ktActionRegistry& instance();

    /// Stores the factory under the name, replacing the factory of an
    /// earlier registration of the same name; answers the stored slot.
    ktActionFactory* registerFactory(const ktString::CString& name, ktActionFactory factory);
    /// The factory registered under the name, or null.
    ktActionFactory find(const ktString::CString& name) const;
    /// Null when the name is not registered (or its factory is null), else
    /// whatever the factory returns.
    ktAction* create(const ktString::CString& name, ktDictionary* parameters,
                     ktDynArrayOf<ktActionEvent*>& events) const;

    int32_t count() const { return factories_.size(); }
    /// The registered names in byte order.
    ktCStringArray names() const;

    ktActionRegistry(const ktActionRegistry&) = delete;
    ktActionRegistry& operator=(const ktActionRegistry&) = delete;

private:
    ktActionRegistry();
    ~ktActionRegistry();

    ktCStringTreeMap<ktActionFactory> factories_;
};
