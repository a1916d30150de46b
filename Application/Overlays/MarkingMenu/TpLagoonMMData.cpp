/*
 * Keeps the process-wide map of saved menus, which owns its records. Lookup creates what is
 * missing, while storing leaves an existing menu alone.
 */
#include "Application/Overlays/MarkingMenu/TpLagoonMMData.h"

ktPersistentDataMap& savedMarkingMenus() {
    static ktPersistentDataMap* menus = new ktPersistentDataMap;
    return *menus;
}

TpMMDefinition& savedMarkingMenu(const ktString::IString& name) {
    ktPersistentDataMap& menus = savedMarkingMenus();
    auto it = menus.find(name);
    if (it != menus.end())
        if (auto* data = dynamic_cast<TpLagoonMMData*>(it.value()))
            return data->definition;
    // A record of another type under this name is deleted and replaced.
    if (it != menus.end())
        delete it.value();
    auto* data = new TpLagoonMMData(name);
    menus[name] = data;
    return data->definition;
}

void storeMarkingMenu(const ktString::IString& name, const TpMMDefinition& definition) {
    ktPersistentDataMap& menus = savedMarkingMenus();
    auto it = menus.find(name);
    // An empty definition created by `savedMarkingMenu` counts as saved too, so it also blocks
    // storing.
    if (it != menus.end() && dynamic_cast<TpLagoonMMData*>(it.value()))
        return;
    if (it != menus.end())
        delete it.value();
    auto* data = new TpLagoonMMData(name);
    data->definition = definition;
    menus[name] = data;
}

void clearSavedMarkingMenus() {
    persistentDataMapDestroy(savedMarkingMenus());
}
