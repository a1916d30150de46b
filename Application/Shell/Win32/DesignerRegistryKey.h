#pragma once

#include "Components/Base/Utility/ktString.h"
#include "Components/Base/Utility/ktStringContainers.h"
#include "Components/Platform/Registry/Registry.h"

/// A read-only key of the machine hive, for finding the sibling product's
/// installation. Opening asks to list sub-keys and read values; a key that
/// is not found is looked for again in the 64-bit and then the 32-bit view.
///
/// Ownership: closes its key when destroyed. Threads: UI thread.
class DesignerRegistryKey {
public:
    DesignerRegistryKey() = default;
    ~DesignerRegistryKey();
    DesignerRegistryKey(const DesignerRegistryKey&) = delete;
    DesignerRegistryKey& operator=(const DesignerRegistryKey&) = delete;

    /// Closes any open key and opens the path under the machine hive.
    bool open(const ktString::IString& path);
    void close();
    bool isOpen() const { return open_; }

    /// The string value of that name, "" when it is missing or unreadable
    /// (at most 1024 bytes are read).
    ktString::IString readString(const ktString::IString& name) const;
    /// The names of the sub-keys (at most 1000, names up to 1024
    /// characters); an entry that cannot be read is skipped.
    ktIStringArray subkeyNames() const;
    /// The sub-key whose name reads as the largest number v with
    /// lowest - 1e-8 < v < limit; "" when none. A later name replaces an
    /// earlier one only when its number is strictly larger.
    ktString::IString highestVersionSubkey(double lowest, double limit) const;

private:
    HKEY key_ = nullptr;
    bool open_ = false;
};
