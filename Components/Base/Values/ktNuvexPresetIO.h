#pragma once

#include "Components/Base/Values/ktPersistentDataIO.h"

/// The marker-colour presets file "nuvexPresets.xml": the root
/// `nuvexPresets` (version "1.2") with one `nuvex` element (attributes
/// `name`, `baseColorName`, `group`) per enabled preset that has a base
/// colour name, holding a `color` element (`r`, `g`, `b`, `a` as 0-255) and
/// an `object` element (`cmdId`, `enable`).
///
/// Reading compares element names without regard to case and ignores
/// unknown elements; each `nuvex` becomes (or updates) the preset of its
/// name when its end tag is read. Presets are kept in the registry given
/// to `load` and `save`.
/// Threads: the UI thread.
class ktNuvexPresetIO : public ktPersistentDataIO {
public:
    ktNuvexPresetIO();
    ~ktNuvexPresetIO() override;

    /// False when the file could not be written completely (the old file
    /// then stays as it was).
    bool save(ktPersistentDataMap& registry) override;
    /// False for a missing or ill-formed file, keeping the presets read
    /// before the error.
    bool load(ktPersistentDataMap& registry) override;
};
