#include "Application/PaneViews/BrushLibrary/Win32/TpWin32BrushPersistenceHandler.h"

#include "Application/PaneViews/BrushLibrary/TpBrushLibraryHooks.h"
#include "Components/Platform/Dialogs/FileDialogs.h"

#include <vector>

namespace {

HWND brushSetDialogOwner() {
    auto owner = brushLibraryHooks().dialogOwner;
    return owner ? static_cast<HWND>(owner()) : nullptr;
}

// Filters are pairs of zero-ended texts ended by a second zero; written out
// so that the embedded zeros are plain to see.
constexpr char16_t kBrushSetXmlFilter[] = u"XML Files (*.xml)\0*.xml\0\0";
constexpr char16_t kBrushSetZipFilter[] = u"ZIP Files (*.zip)\0*.zip\0\0";

/// Kind 1 is a set's XML alone; every other kind is an archive. The
/// proposed extension follows the kind, so that an archive is not saved
/// under an XML name.
bool isXmlKind(int kind) {
    return kind == 1;
}

bool runBrushSetDialog(ktString::IString& path, int kind, bool saving) {
    std::vector<char16_t> file(4096, u'\0');
    if (saving) {
        const ktString::IString name(u"Custom Brush Set");
        for (uint32_t i = 0; i < name.length() && i + 1 < file.size(); ++i)
            file[i] = name.asWChar()[i];
    }
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = brushSetDialogOwner();
    dialog.lpstrFilter = isXmlKind(kind) ? kBrushSetXmlFilter : kBrushSetZipFilter;
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR |
                   (saving ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST);
    dialog.lpstrDefExt = saving ? (isXmlKind(kind) ? u"xml" : u"zip") : nullptr;
    const BOOL chosen = saving ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog);
    if (!chosen)
        return false;
    path = ktString::IString(file.data());
    return true;
}

} // namespace

TpWin32BrushPersistenceHandler::TpWin32BrushPersistenceHandler() = default;
TpWin32BrushPersistenceHandler::~TpWin32BrushPersistenceHandler() = default;

bool TpWin32BrushPersistenceHandler::chooseImportFile(ktString::IString& path, int kind) {
    return runBrushSetDialog(path, kind, false);
}

bool TpWin32BrushPersistenceHandler::chooseExportFile(ktString::IString& path, int kind) {
    return runBrushSetDialog(path, kind, true);
}
