/*
 * Runs the Windows open and save dialogs from settings stored in the object beforehand: suggested
 * path, folder, title, filter and default extension. show() turns them into an OPENFILENAMEW,
 * using filterIndexFor to preselect a file type if none was set, and after a confirmed choice
 * writes the path back to fileName_. That path is then the suggestion for the next call.
 */
#include "Components/Base/OS/Win32/ktWinFileDialog.h"

#include <string>

#include "Components/Platform/Dialogs/FileDialogs.h"
#include "Components/Platform/Shell/ShellPath.h"

using ktString::IString;

namespace {

constexpr DWORD kFileUnits = 260; // with the terminator

char16_t lowerAscii(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? char16_t(c - u'A' + u'a') : c;
}

} // namespace

ktWinFileDialog::ktWinFileDialog(HWND owner) : owner_(owner) {}

void ktWinFileDialog::setDefaultExtension(const IString& extension) {
    const char16_t* text = extension.asWChar();
    // Drops one leading dot, since the dialog expects the extension without it.
    defaultExtension_ = IString(text[0] == u'.' ? text + 1 : text);
}

// Returns a 1-based position, as nFilterIndex counts, or 0 for no match. With
// "Images|*.png;*.tif|All|*.*||", ".tiff" gives 1 through "*.tif", while "bmp" gives 0 because
// "*.*" is compared literally. An empty extension matches nothing.
int ktWinFileDialog::filterIndexFor(const IString& filter, const IString& extension) {
    std::u16string wanted(extension.asWChar());
    if (!wanted.empty() && wanted[0] == u'.')
        wanted.erase(0, 1);
    // Fields alternate: a name, then its patterns separated by ";".
    std::u16string text(filter.asWChar());
    int index = 0;
    size_t pos = 0;
    bool isPatterns = false;
    while (pos <= text.size()) {
        size_t bar = text.find(u'|', pos);
        std::u16string field = text.substr(pos, bar == std::u16string::npos ? bar : bar - pos);
        pos = bar == std::u16string::npos ? text.size() + 1 : bar + 1;
        if (!isPatterns) {
            if (field.empty())
                break; // the closing "||"
            ++index;
            isPatterns = true;
            continue;
        }
        isPatterns = false;
        size_t start = 0;
        while (start <= field.size()) {
            size_t semi = field.find(u';', start);
            std::u16string pattern =
                field.substr(start, semi == std::u16string::npos ? semi : semi - start);
            start = semi == std::u16string::npos ? field.size() + 1 : semi + 1;
            if (pattern.size() < 3 || pattern[0] != u'*' || pattern[1] != u'.')
                continue;
            const std::u16string ext = pattern.substr(2);
            // Over the pattern's own length: "tif" matches "tiff", and a
            // wanted text shorter than the pattern never matches.
            bool same = ext.size() <= wanted.size();
            for (size_t i = 0; same && i < ext.size(); ++i)
                same = lowerAscii(ext[i]) == lowerAscii(wanted[i]);
            if (same)
                return index;
        }
    }
    return 0;
}

bool ktWinFileDialog::show(bool open) {
    OPENFILENAMEW ofn;
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner_;

    // A suggested path that does not fit the buffer starts the dialog in
    // its folder with only its name.
    std::u16string folder(initialFolder_.asWChar());
    std::u16string name(fileName_.asWChar());
    if (name.size() >= kFileUnits) {
        size_t slash = name.find_last_of(u"/\\");
        if (slash != std::u16string::npos) {
            if (folder.empty())
                folder = name.substr(0, slash);
            name = name.substr(slash + 1);
        }
        if (name.size() >= kFileUnits)
            name.clear();
    }
    // The name is at most 259 units here and copy() adds no terminator, so the zeroed array
    // supplies it.
    char16_t file[kFileUnits] = {};
    name.copy(file, name.size());
    ofn.lpstrFile = file;
    ofn.nMaxFile = kFileUnits;
    if (!folder.empty())
        ofn.lpstrInitialDir = folder.c_str();
    if (!defaultExtension_.isEmpty())
        ofn.lpstrDefExt = defaultExtension_.asWChar();
    if (!title_.isEmpty())
        ofn.lpstrTitle = title_.asWChar();

    const IString filter = filter_.isEmpty() ? IString(u"All Files (*.*)|*.*||") : filter_;
    int index = filterIndex_;
    if (index == 0) {
        // PathFindExtensionW returns the end of the string when there is no extension; *ext is
        // then 0 and the default extension decides.
        const char16_t* ext = PathFindExtensionW(fileName_.asWChar());
        index = filterIndexFor(filter, *ext ? IString(ext) : defaultExtension_);
    }
    // The dialog wants zero-separated fields: "Text|*.txt||" becomes Text, 0, *.txt, 0, 0. The
    // list must live until the dialog returns, because ofn only points to it.
    std::u16string list(filter.asWChar());
    for (char16_t& c : list)
        if (c == u'|')
            c = 0;
    list.push_back(0); // a double zero ends the list whatever the text ends with
    ofn.lpstrFilter = list.c_str();
    ofn.nFilterIndex = DWORD(index);

    ofn.Flags = OFN_PATHMUSTEXIST | (showReadOnly_ ? 0 : OFN_HIDEREADONLY) |
                (open ? OFN_FILEMUSTEXIST : OFN_OVERWRITEPROMPT);
    const BOOL ok = open ? GetOpenFileNameW(&ofn) : GetSaveFileNameW(&ofn);
    // Cancelling or failing leaves fileName_ and readOnlyChosen_ as they were.
    if (!ok)
        return false;
    fileName_ = IString(file);
    // The dialog reports the read-only box by rewriting Flags; a save keeps the answer from the
    // last open.
    if (open)
        readOnlyChosen_ = (ofn.Flags & OFN_READONLY) != 0;
    return true;
}
