/*
 * Keeps one map from action names to factory functions and builds actions through it.
 * Registrations fill the map, and a creation request looks the name up and calls the stored
 * function.
 */
#include "Components/Base/Values/ktActionRegistry.h"

ktActionRegistry::ktActionRegistry() = default;
ktActionRegistry::~ktActionRegistry() = default;

ktActionRegistry& ktActionRegistry::instance() {
    // Built on first use, which may come from any library's static
    // initialiser; destroyed at exit after everything constructed later.
    static ktActionRegistry registry;
    return registry;
}

ktActionFactory* ktActionRegistry::registerFactory(const ktString::CString& name,
                                                   ktActionFactory factory) {
    // Indexing inserts a missing name, so the same assignment serves a first registration and a
    // replacement; repeating a name leaves the count unchanged.
    ktActionFactory& slot = factories_[name];
    slot = factory;
    return &slot;
}

ktActionFactory ktActionRegistry::find(const ktString::CString& name) const {
    auto it = factories_.find(name);
    return it == factories_.end() ? nullptr : it.value();
}

ktAction* ktActionRegistry::create(const ktString::CString& name, ktDictionary* parameters,
                                   ktDynArrayOf<ktActionEvent*>& events) const {
    // An unknown name and a name stored with a null factory both arrive here as null, so one test
    // covers them.
    ktActionFactory factory = find(name);
    return factory ? factory(parameters, events) : nullptr;
}

ktCStringArray ktActionRegistry::names() const {
    ktCStringArray result;
    for (auto it = factories_.begin(); it != factories_.end(); ++it)
        result.pushBack(it.key());
    return result;
}
