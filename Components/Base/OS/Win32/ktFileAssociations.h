#pragma once

#include "Components/Base/Utility/ktStringContainers.h"
#include "Components/Base/Utility/ktString.h"

#include <cstdint>

/// The program's file-type association table: which extensions the program
/// can handle, under which ProgID, and to which ProgID an extension goes
/// back when the program gives it up. Applying the table writes the default
/// value of each extension's key in the classes view of the registry store.
///
/// Associating an extension remembers the ProgID it had before (a value of
/// the extension's key named by `previousProgIdValueName`); giving it up
/// restores that ProgID, or the row's fixed hand-back ProgID when nothing
/// was remembered.
///
/// Rows keep the order they were added in; extensions are compared exactly.
/// Owned by the application's association object; UI thread only.
class ktFileAssociations {
public:
    /// Result codes of `setRegistered` and `registerAll`.
    enum : int32_t {
        Done = 0,
        ProgIdMissing = 2, ///< the program's ProgID has no key (not installed for the type)
        NotInTable = 3,
        KeyFailed = 5, ///< the extension's key cannot be opened, created or written
    };

    /// Name of the value, in an extension's key, that keeps the ProgID the
    /// extension had before the program took it.
    static constexpr const char16_t* previousProgIdValueName = u"Quillmere.PreviousProgID";

    void clear();
    /// Appends a row; an extension already present only gets its ProgID
    /// replaced.
    void add(const ktString::IString& extension, const ktString::IString& progId,
             const ktString::IString& restoreProgId);
    /// 0 and the ProgID when the extension is in the table, 3 otherwise.
    int32_t progIdFor(const ktString::IString& extension, ktString::IString& progId) const;
    /// The extension's key has, as its default value, a string equal to the
    /// table's ProgID.
    bool isRegistered(const ktString::IString& extension) const;
    /// The extension is in the table and its key opens for writing values.
    bool keyExists(const ktString::IString& extension) const;
    /// Associates the extension with the program (on) or gives it back (off);
    /// 0 also when it already was in the wanted state (nothing is written).
    int32_t setRegistered(const ktString::IString& extension, bool on);
    int32_t setAssociation(const ktString::IString& extension, bool on) {
        return setRegistered(extension, on);
    }
    /// `setRegistered` for each entry in key order; the first non-zero code
    /// stops it and is the result.
    int32_t registerAll(const ktIStringTreeMap<bool>& wanted);

    int32_t count() const { return extensions_.size(); }

private:
    int32_t find(const ktString::IString& extension) const;

    ktIStringArray extensions_;
    ktIStringArray progIds_;
    ktIStringArray restoreProgIds_;
};
