#pragma once

#include "Components/Base/Utility/ktStringContainers.h"
#include "Components/Base/Utility/ktString.h"

namespace ktDebugTools {
class ktDebugOutput;
}

/// A named record of a settings file that can go back to its default. The
/// records of one file live in a registry (`ktPersistentDataMap`) that owns
/// them.
/// Threads: one thread at a time.
class ktPersistentData {
public:
    explicit ktPersistentData(const ktString::IString& name) : name_(name) {}
    ktPersistentData(const ktPersistentData&) = delete;
    ktPersistentData& operator=(const ktPersistentData&) = delete;

    /// Puts the record back to its default; nothing here.
    virtual void resetToDefault();
    virtual ~ktPersistentData();

    const ktString::IString& name() const { return name_; }
    void setName(const ktString::IString& name) { name_ = name; }

private:
    ktString::IString name_;
};

/// A registry of records by name (case-sensitive, UTF-16 unit order). It
/// owns its records: `persistentDataMapDestroy` deletes them. Null entries
/// are allowed.
using ktPersistentDataMap = ktIStringTreeMap<ktPersistentData*>;

/// Deletes every record that is not null, in key order, then releases all
/// nodes and the node pool; the map is empty afterwards.
void persistentDataMapDestroy(ktPersistentDataMap& registry);

/// The debug channel "persistentData", writing to "persistentData.dbg";
/// loads write their dump of a registry to it while it is enabled. Made on
/// first call, destroyed at exit.
ktDebugTools::ktDebugOutput& persistentDataDebugOutput();
