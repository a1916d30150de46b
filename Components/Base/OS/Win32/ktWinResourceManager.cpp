/*
 * Serves texts, pictures, dialogs, cursors, menus and accelerators from two modules, asking the
 * language pack before the program. Data, pictures and dialog templates go through findResource,
 * which also reports the module that had the resource; the other kinds repeat the same order with
 * their own load calls. Localized strings take a longer path: localize asks lookupString, which
 * asks stringTable, which on first use loads, decodes and parses a text resource and caches the
 * result. The language pack handle and the cached tables are owned here and change together in
 * loadResourceLibrary.
 */
#include "Components/Base/OS/Win32/ktWinResourceManager.h"

#include "Components/Base/OS/Win32/ktGdiplusImages.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/Window/Accelerators.h"
#include "Components/Platform/Window/Cursors.h"
#include "Components/Platform/Window/Menus.h"

#include <cstring>
#include <vector>

using ktString::IString;

namespace {

const IString kDefaultTable(u"Localizable");
const char16_t kDataType[] = u"DATA";

} // namespace

// The byte order mark chooses the decoding, and bytes without a mark are read as UTF-8. The UTF-32
// test has to come first: its little-endian mark FF FE 00 00 begins with the UTF-16 mark FF FE and
// would otherwise be taken for it.
IString ktDecodeResourceText(const void* data, uint32_t size) {
    const auto* b = static_cast<const uint8_t*>(data);
    if (!b || size == 0)
        return IString();
    // UTF-32 is recognised by its mark and not decoded.
    if (size >= 4 && ((b[0] == 0xFF && b[1] == 0xFE && b[2] == 0 && b[3] == 0) ||
                      (b[0] == 0 && b[1] == 0 && b[2] == 0xFE && b[3] == 0xFF)))
        return IString();
    if (size >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) {
        bool bigEndian = b[0] == 0xFE;
        uint32_t count = (size - 2) / 2; // an odd last byte is ignored
        // One unit more than the text needs, left at zero, because the string is built from a
        // pointer and ends at the first zero. A size of 7 gives (7 - 2) / 2 = 2 units and a vector
        // of 3.
        std::vector<char16_t> units(count + 1, 0);
        for (uint32_t i = 0; i < count; ++i) {
            uint8_t first = b[2 + 2 * i], second = b[3 + 2 * i];
            // The bytes FF FE 41 00 give first = 0x41 and second = 0, joined as 0x0041, "A"; with
            // the mark FE FF the same letter is stored as 00 41.
            units[i] = bigEndian ? char16_t(first << 8 | second) : char16_t(second << 8 | first);
        }
        return IString(units.data()); // a NUL unit ends the text
    }
    uint32_t skip = size >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF ? 3 : 0;
    // The resource bytes carry no terminator of their own, so they are copied and a zero is added
    // before the string is built.
    std::vector<char> bytes(b + skip, b + size);
    bytes.push_back('\0');
    return IString(bytes.data(), ktString::UTF8); // a NUL byte ends the text
}

ktWinResourceManager::~ktWinResourceManager() {
    if (resourceLibrary_)
        FreeLibrary(resourceLibrary_);
    resourceLibrary_ = nullptr;
    clearStringTables();
    // Another manager may have been installed meanwhile; its registration is left alone.
    if (instance_ == this)
        instance_ = nullptr;
}

// The resource handle is meaningful only together with the module it was found in, so callers pass
// that pair on to LoadResource and SizeofResource. A null hinstance makes FindResourceW search the
// program itself.
bool ktWinResourceManager::findResource(LPCWSTR name, LPCWSTR type, HMODULE* module,
                                        HRSRC* resource) {
    *module = nullptr;
    *resource = nullptr;
    if (!name || !type)
        return false;
    if (resourceLibrary_) {
        if (HRSRC r = FindResourceW(resourceLibrary_, name, type)) {
            *module = resourceLibrary_;
            *resource = r;
            return true;
        }
    }
    if (HRSRC r = FindResourceW(hinstance, name, type)) {
        *module = hinstance;
        *resource = r;
        return true;
    }
    return false;
}

bool ktWinResourceManager::loadData(const IString& name, const void** data, uint32_t* size) {
    HMODULE module;
    HRSRC resource;
    *data = nullptr;
    *size = 0;
    if (!findResource(name.asWChar(), kDataType, &module, &resource))
        return false;
    // The pointer handed out refers to the loaded module's own memory, not to a copy: the caller
    // must not free it, nor use it after the pack is unloaded.
    HGLOBAL handle = LoadResource(module, resource);
    *data = LockResource(handle);
    *size = SizeofResource(module, resource);
    return *data != nullptr;
}

IString ktWinResourceManager::loadText(const IString& name) {
    HMODULE module;
    HRSRC resource;
    if (!findResource(name.asWChar(), kDataType, &module, &resource))
        return IString();
    DWORD size = SizeofResource(module, resource);
    if (size == 0)
        return IString();
    HGLOBAL handle = LoadResource(module, resource);
    if (!handle)
        return IString();
    // Decoding builds a separate string, so the text outlives both the resource handle and the
    // language pack.
    IString text = ktDecodeResourceText(LockResource(handle), size);
    FreeResource(handle);
    return text;
}

// Pictures are looked up here, so that the language pack's picture wins and
// a missing one never reaches the codec service; the codecs then read the
// resource from the module it was found in.
ilImageRef ktWinResourceManager::loadImage(const IString& name) {
    HMODULE module;
    HRSRC resource;
    if (!findResource(name.asWChar(), kDataType, &module, &resource))
        return ilImageRef();
    return loadImageFromResourceAsIlImage(name.asWChar(), kDataType, module);
}

Gdiplus::Bitmap* ktWinResourceManager::loadDataImage(const IString& name) {
    HMODULE module;
    HRSRC resource;
    // Serves as an existence test and to learn the module; the decoder then looks the resource up
    // again by name in that module.
    if (!findResource(name.asWChar(), kDataType, &module, &resource))
        return nullptr;
    return loadImageFromResource(name.asWChar(), kDataType, module);
}

HBITMAP ktWinResourceManager::loadDataHBITMAP(const IString& name) {
    HMODULE module;
    HRSRC resource;
    if (!findResource(name.asWChar(), kDataType, &module, &resource))
        return nullptr;
    return loadResourceHBITMAP(name.asWChar(), kDataType, module);
}

// The identifier travels in the pointer argument through MAKEINTRESOURCEW, which is how integer
// resource names are passed. The size is set to 0 before the search, so a miss leaves 0 there.
const void* ktWinResourceManager::loadDialogTemplate(int id, uint32_t* size) {
    HMODULE module;
    HRSRC resource;
    if (size)
        *size = 0;
    if (!findResource(MAKEINTRESOURCEW(static_cast<DWORD_PTR>(id)), RT_DIALOG, &module, &resource))
        return nullptr;
    if (size)
        *size = SizeofResource(module, resource);
    return LockResource(LoadResource(module, resource));
}

HWND ktWinResourceManager::createDialog(int id, HWND parent, DLGPROC proc, LPARAM param) {
    const void* form = loadDialogTemplate(id);
    if (!form)
        return nullptr;
    // The template may come from the language pack, which is why the dialog is made from memory
    // and not by identifier: the instance stays the program's while only the form is translated.
    return CreateDialogIndirectParamW(hinstance, static_cast<LPCDLGTEMPLATEW>(form), parent, proc,
                                      param);
}

int ktWinResourceManager::showDialog(int id, HWND parent, DLGPROC proc, LPARAM param) {
    const void* form = loadDialogTemplate(id);
    if (!form)
        return -1;
    return static_cast<int>(DialogBoxIndirectParamW(
        hinstance, static_cast<LPCDLGTEMPLATEW>(form), parent, proc, param));
}

HCURSOR ktWinResourceManager::loadCursor(LPCWSTR name) {
    if (resourceLibrary_) {
        if (HCURSOR c = LoadCursorW(resourceLibrary_, name))
            return c;
    }
    // LoadCursorW takes a null instance as a request for a predefined system cursor, so the
    // program's module has to be named explicitly here, unlike in loadAccelerators and loadMenu.
    return LoadCursorW(hinstance ? hinstance : GetModuleHandleW(nullptr), name);
}

HACCEL ktWinResourceManager::loadAccelerators(LPCWSTR name) {
    if (resourceLibrary_) {
        if (HACCEL a = LoadAcceleratorsW(resourceLibrary_, name))
            return a;
    }
    return LoadAcceleratorsW(hinstance, name);
}

HMENU ktWinResourceManager::loadMenu(LPCWSTR name) {
    if (resourceLibrary_) {
        if (HMENU m = LoadMenuW(resourceLibrary_, name))
            return m;
    }
    return LoadMenuW(hinstance, name);
}

bool ktWinResourceManager::loadResourceLibrary(const IString& path) {
    // The old pack goes first, and its tables with it, since they hold strings of the old
    // language. If loading then fails, nothing is restored and the program's own resources answer.
    // Table pointers obtained from stringTable are invalid after this call.
    unloadResourceLibrary();
    clearStringTables();
    // Loaded as a data file, the library is mapped for its resources only and none of its code
    // runs.
    resourceLibrary_ = LoadLibraryExW(path.asWChar(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    return resourceLibrary_ != nullptr;
}

void ktWinResourceManager::unloadResourceLibrary() {
    if (resourceLibrary_)
        FreeLibrary(resourceLibrary_);
    // Reset so that neither a second call nor the destructor frees the handle again.
    resourceLibrary_ = nullptr;
}

// The name is the cache key without its suffix: "Localizable" is cached under that name and read
// from "Localizable.strings". A missing resource yields an empty table that is cached too, so it
// is not searched for again at each lookup. The manager keeps ownership of the returned table.
ktStringTable* ktWinResourceManager::stringTable(const IString& name) {
    auto it = stringTables_.find(name);
    if (it != stringTables_.end())
        return it.value();
    auto* table = new ktStringTable;
    IString resourceName(name);
    resourceName.append(u".strings");
    parseStringsTable(loadText(resourceName), *table);
    stringTables_.insert(name, table);
    return table;
}

// On a miss the caller's text is left untouched. A key whose value is empty counts as found, so
// localize then answers the empty text and not its fallback.
bool ktWinResourceManager::lookupString(const IString& table, const IString& key, IString& text) {
    ktStringTable* t = stringTable(table);
    auto it = t->find(key);
    if (it == t->end())
        return false;
    text = it.value();
    return true;
}

void ktWinResourceManager::clearStringTables() {
    for (auto it = stringTables_.begin(); it != stringTables_.end(); ++it)
        delete it.value();
    stringTables_.clear();
}

IString ktWinResourceManager::localizedString(const IString& key) {
    return localize(key, kDefaultTable);
}

IString ktWinResourceManager::localizedString(const IString& key, const IString& defaultText) {
    return localize(key, kDefaultTable, defaultText);
}

// A missing translation shows up as the key itself, which keeps the gap visible.
IString ktWinResourceManager::localize(const IString& key, const IString& table) {
    IString text;
    return lookupString(table, key, text) ? text : key;
}

IString ktWinResourceManager::localize(const IString& key, const IString& table,
                                       const IString& defaultText) {
    IString text;
    return lookupString(table, key, text) ? text : defaultText;
}
