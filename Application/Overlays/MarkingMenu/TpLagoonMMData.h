#pragma once

#include "Application/Overlays/MarkingMenu/TpMMDefinition.h"

#include "Components/Base/Values/ktPersistentData.h"

/// One saved lagoon marking menu: the record of the marking-menu file under
/// the menu's name, holding its definition. The saved menus are a
/// process-wide map from name to record ("MM0" < ... < "MM6"), filled from
/// the file or with the factory menus. UI thread only.
class TpLagoonMMData : public ktPersistentData {
public:
    explicit TpLagoonMMData(const ktString::IString& name) : ktPersistentData(name) {}

    TpMMDefinition definition;
};

/// The saved menus, made empty on first use and kept to the end.
ktPersistentDataMap& savedMarkingMenus();
/// The definition saved under the name; a default one is saved there first
/// when there is none.
TpMMDefinition& savedMarkingMenu(const ktString::IString& name);
/// Saves a copy of the definition under the name, unless one is saved
/// there already (the first one of a name wins).
void storeMarkingMenu(const ktString::IString& name, const TpMMDefinition& definition);
/// Deletes every saved menu.
void clearSavedMarkingMenus();
