#pragma once

#include "Components/Base/Values/ktPersistentDataIO.h"

/// The marking-menu file "LagoonMMDefinition.xml": writes the saved menus
/// (version "1.1", one `MM` element per defined menu in name order) and
/// reads them back into the map, keeping any menu already saved under a
/// name. Saving replaces the file only once it is written whole.
/// Short-lived; UI thread only.
class TpLagoonMMIO : public ktPersistentDataIO {
public:
    TpLagoonMMIO();

    bool save(ktPersistentDataMap& menus) override;
    bool load(ktPersistentDataMap& menus) override;
};
