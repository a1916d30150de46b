#pragma once

#include "Components/Base/Values/ktPersistentDataIO.h"

/// The preferences file: "userPreferences.xml" in the per-user data folder,
/// one empty element per preference, named by its type, with the
/// attributes `name`, `value` and `default`. The same format serves other
/// small files with registries of their own (renamed with `setFileName`).
///
/// Reading is forgiving: element names are compared without regard to
/// case, unknown elements are ignored, unreadable numbers and booleans read
/// as 0 or false, and an element whose rect, point, colour or date text
/// cannot be read at all is skipped while the rest of the file is read.
/// Preferences in the file that no code declares are kept and written back.
/// Threads: the UI thread.
class ktUserPreferenceIO : public ktPersistentDataIO {
public:
    ktUserPreferenceIO();
    ~ktUserPreferenceIO() override;

    /// The directory of the current path, one separator and the name.
    void setFileName(const ktOS::Filename& name);

    /// Writes the root `userPreferences` (version "1.1") and one element per
    /// preference in name order; false when the file could not be written
    /// completely (the old file then stays as it was).
    bool save(ktPersistentDataMap& registry) override;
    /// Reads the file into the registry: false for a missing or ill-formed
    /// file, keeping what was read before the error. Writes the registry to
    /// the debug channel afterwards when that is enabled.
    bool load(ktPersistentDataMap& registry) override;
};
