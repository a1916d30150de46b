#pragma once

#include "Components/Base/Values/ktPersistentDataIO.h"

class TpBrushPresetLibrary;
class TpBrushParameters;

/// The brush preset XML store, "brushPresets.xml" in the per-user data
/// folder, and the brush set and single-brush files of the same format:
///
///     <brushPresets version="1.3">
///       <groups>
///         <group name=".." displayName=".." collapsed="false" maxCount="36">
///           <brush name="Pencil"> body of the current set
///             <default> body of the default set </default>
///           </brush> ...
///         </group> ...
///       </groups>
///       <quickGroup> <cmdId value="0"/> ... </quickGroup>
///     </brushPresets>
///
/// A brush set file holds one `group` under `brushPresets`, a single-brush
/// file one `brush`. Files of version "1.2" and "1.3" are read alike; any
/// other version is refused whole. Reading adds to the library what the
/// file holds, up to the first error; `importing` makes every group a new
/// one and every preset a new user preset (brush set files), loading
/// reuses groups by name and keeps the ids (the user's own library).
///
/// Every file is written under a temporary name and moved over the old one
/// only when complete, so a full disk or a crash never costs the user the
/// file they had.
/// Short-lived: make one, place it, load or save, drop it.
/// Threads: UI thread.
class TpBrushPresetIO : public ktPersistentDataIO {
public:
    explicit TpBrushPresetIO(bool importing);
    ~TpBrushPresetIO() override;

    /// The generic registry calls do nothing: the library has calls of its
    /// own.
    bool save(ktPersistentDataMap& registry) override;
    bool load(ktPersistentDataMap& registry) override;

    /// Reads this store's file into the library, never as an import. False
    /// for an empty file name, when no reader can be made, or when the file
    /// is not read to its end (what was read before stays).
    bool load(TpBrushPresetLibrary& library);
    /// Reads the file at `path` as this store's `importing` says.
    bool loadFrom(TpBrushPresetLibrary& library, const ktString::IString& path);
    /// Writes the whole library to this store's file; false, with the old
    /// file untouched, when it cannot be written completely.
    bool saveLibrary(const TpBrushPresetLibrary& library);
    /// A brush set file of one group (an empty `brushPresets` for a bad
    /// index).
    bool saveGroup(const TpBrushPresetLibrary& library, int32_t groupIndex,
                   const ktString::IString& path);
    /// A single-brush file.
    bool saveBrush(const ktString::IString& name, const TpBrushParameters& parameters,
                   const TpBrushParameters& defaults, const ktString::IString& path);

    /// The start-up's reading of the user's library. The file is read when
    /// it exists; when it is missing, is not read to its end or gives no
    /// quick group, the factory groups and quick group are added after what
    /// was read; otherwise a missing "Basic" group is put back. A file that
    /// exists but was not read to its end (damaged, or of another version)
    /// is first copied beside itself as "brushPresets.xml.damaged", so that
    /// saving the library at exit cannot cost the user its content. False
    /// only when such a file could not be kept aside: the caller must not
    /// save over it then. A file read whole and kept as read leaves the
    /// library without unsaved changes.
    bool loadOrBuildDefaults(TpBrushPresetLibrary& library);

    bool importing() const { return importing_; }

private:
    bool readFile(TpBrushPresetLibrary& library, const ktString::IString& path, bool importing);

    bool importing_;
};
