#pragma once

#include "Components/Base/OS/ktResourceManager.h"
#include "Components/Base/OS/ktStringTable.h"
#include "Components/Base/Utility/ktString.h"
#include "Components/Base/Utility/ktStringContainers.h"
#include "Components/Platform/Base/Base.h"
#include "Components/Platform/Dialogs/Dialogs.h"
#include "Components/Platform/GDI/DibTypes.h"

#include <cstdint>

namespace Gdiplus {
class Bitmap;
}

/// The resource manager over the platform's resource packs: an optional
/// language pack, searched first, and the program's own pack, searched
/// second. Pictures are decoded by the image codec service. String tables
/// are the "DATA" resources named "<table>.strings"; each is read and parsed
/// once, at its first use, and cached until another language pack is loaded.
///
/// Reach it through `ktResourceManager::instance` and `fromInstance`.
/// Threads: UI thread only.
class ktWinResourceManager : public ktResourceManager {
public:
    ktWinResourceManager() = default;
    /// Frees the language pack and deletes the cached tables.
    ~ktWinResourceManager() override;

    ilImageRef loadImage(const ktString::IString& name) override;
    ktString::IString loadText(const ktString::IString& name) override;
    ktString::IString localizedString(const ktString::IString& key) override;
    ktString::IString localizedString(const ktString::IString& key,
                                      const ktString::IString& defaultText) override;
    ktString::IString localize(const ktString::IString& key,
                               const ktString::IString& table) override;
    ktString::IString localize(const ktString::IString& key, const ktString::IString& table,
                               const ktString::IString& defaultText) override;

    /// The process-wide manager as this class (a checked downcast).
    static ktWinResourceManager* fromInstance() {
        return dynamic_cast<ktWinResourceManager*>(ktResourceManager::instance());
    }

    /// Finds a resource in the language pack, then in the program. Name and
    /// type are texts or integer identifiers (MAKEINTRESOURCEW). False at
    /// once for a null name or type; on a miss the module is set to null.
    bool findResource(LPCWSTR name, LPCWSTR type, HMODULE* module, HRSRC* resource);
    /// The bytes of the "DATA" resource of that name from the language pack
    /// or the program, valid while that pack is loaded; false when missing.
    bool loadData(const ktString::IString& name, const void** data, uint32_t* size);
    /// The picture of the "DATA" resource of that name (language pack first)
    /// drawn into a new 32-bit ARGB bitmap of its size, which the caller
    /// deletes; null when the resource is missing or does not decode.
    Gdiplus::Bitmap* loadDataImage(const ktString::IString& name);
    /// The same picture as a 32-bit bottom-up DIB section drawn over
    /// transparent black (so premultiplied), which the caller deletes with
    /// DeleteObject; null when the resource is missing or does not decode.
    HBITMAP loadDataHBITMAP(const ktString::IString& name);
    /// The dialog template of that identifier (language pack first), with
    /// its size in bytes when asked; null when neither pack has it.
    const void* loadDialogTemplate(int id, uint32_t* size = nullptr);
    /// The cursor or accelerator table of that name from the language pack
    /// when it has one, else from the program; null when neither has it.
    /// Cursors are shared; an accelerator table is the caller's to destroy.
    HCURSOR loadCursor(LPCWSTR name);
    HACCEL loadAccelerators(LPCWSTR name);
    /// The menu of that name from the language pack when it has one, else
    /// from the program; null when neither has it. The caller destroys it.
    HMENU loadMenu(LPCWSTR name);
    /// A modeless dialog from the template of that identifier (language
    /// pack first), with the program's module as its instance; null when
    /// the template is missing or the dialog cannot be made.
    HWND createDialog(int id, HWND parent, DLGPROC proc, LPARAM param);
    /// Runs a modal dialog from the same templates and answers its
    /// EndDialog value; -1 when the template is found nowhere.
    int showDialog(int id, HWND parent, DLGPROC proc, LPARAM param);

    /// Frees the current language pack, drops every cached table and loads
    /// the pack at the path; false when it cannot be loaded (the program's
    /// own resources then answer).
    bool loadResourceLibrary(const ktString::IString& path);
    /// Frees the language pack; the cached tables are kept.
    void unloadResourceLibrary();
    bool hasResourceLibrary() const { return resourceLibrary_ != nullptr; }

    /// The cached table of that name, read and parsed on first use; an
    /// unreadable or malformed table is cached empty. Never null.
    ktStringTable* stringTable(const ktString::IString& name);
    /// True with the text when the table has the key.
    bool lookupString(const ktString::IString& table, const ktString::IString& key,
                      ktString::IString& text);
    void clearStringTables();

    /// The program's module. Null (the default) also means the program; the
    /// application stores its module handle here at start-up.
    HINSTANCE hinstance = nullptr;

private:
    HMODULE resourceLibrary_ = nullptr;
    ktIStringTreeMap<ktStringTable*> stringTables_;
};

/// The text of a resource's bytes as `loadText` decodes it.
ktString::IString ktDecodeResourceText(const void* data, uint32_t size);
