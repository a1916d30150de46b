/*
 * Runs the system's open and save dialogs, with filters put together from the image file plugins.
 * Both calls set up a fresh dialog from the stored initial folder, and the save call also from the
 * stored file name. They leave the chosen path in `path_` and report `Chosen` or `Cancelled`. A
 * dismissed dialog leaves the earlier results as they were.
 */
#include "Application/Document/Win32/TpWinSystemFileBrowserControllerImpl.h"

#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/TpSketchWindowController.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/FileIO/ktImageFileManager.h"

#include "Components/Base/OS/Win32/ktWinFileDialog.h"
#include "Components/Base/OS/ktOSFilename.h"
#include "Components/Base/OS/ktResourceManager.h"

#include <set>
#include <string>

using ktString::CString;
using ktString::IString;

namespace {

IString localizedName(const IString& text) {
    return ktResourceManager::instance()->localizedString(text);
}

// A filter entry "name|patterns|" with its name localised.
IString localizedEntry(const CString& entry) {
    const IString text(entry, ktString::UTF8);
    const uint32_t bar = text.find(u'|');
    if (bar == IString::npos)
        return text;
    IString out = localizedName(text.substr(0, bar));
    out += text.substr(bar);
    return out;
}

// Null when the current controller is absent or of another kind, or has no frame; the dialog then
// gets no owner window.
HWND owner() {
    auto* controller =
        dynamic_cast<TpWinSketchWindowController*>(TpSketchWindowController::current());
    return controller ? controller->mainWindow() : nullptr;
}

} // namespace

IString TpWinSystemFileBrowserControllerImpl::openFilter() {
    IString entries;
    // A set, so that an extension shared by several plugins is listed once, in sorted order.
    std::set<std::string> patterns;
    for (const auto& plugin : ktImageFileManager::instance()->plugins()) {
        if (!plugin->canRead())
            continue;
        for (const CString& entry : plugin->filterEntries)
            entries += localizedEntry(entry);
        for (const CString& extension : plugin->extensions)
            patterns.insert(extension.asChar());
    }
    IString filter;
    if (!patterns.empty()) {
        std::string all;
        // Extensions ".png" and ".jpg" give "*.jpg;*.png".
        for (const std::string& pattern : patterns)
            all += (all.empty() ? "*" : ";*") + pattern;
        // The combined entry precedes the single formats. A translation of this text has to keep
        // the %S and both bars, as the whole entry is looked up, not just its name.
        filter.format(localizedName(IString(u"Image Files|%S|")),
                      IString(all.c_str(), ktString::UTF8).asWChar());
    }
    filter += entries;
    filter += localizedName(IString(u"All Files (*.*)|*.*||"));
    return filter;
}

IString TpWinSystemFileBrowserControllerImpl::saveFilter() {
    IString filter;
    for (const auto& plugin : ktImageFileManager::instance()->plugins())
        if (plugin->canWrite() && plugin->enabled)
            for (const CString& entry : plugin->filterEntries)
                filter += localizedEntry(entry);
    // Each entry already ends in a bar, so this one makes the closing pair.
    filter += IString(u"|");
    return filter;
}

IString TpWinSystemFileBrowserControllerImpl::defaultExtension() {
    return IString(TpSketchDocument::preferences().defaultSaveFormatIsTiff ? u"tif" : u"psd");
}

int TpWinSystemFileBrowserControllerImpl::browseForOpen() {
    ktWinFileDialog dialog(owner());
    dialog.setFilter(openFilter());
    dialog.setShowReadOnly(true);
    if (!initialFolder_.isEmpty())
        dialog.setInitialFolder(initialFolder_);
    if (!dialog.show(true))
        return Cancelled;
    path_ = dialog.fileName();
    readOnly_ = dialog.readOnlyChosen();
    // An empty name counts as a cancel, though `path_` has been overwritten by then.
    return path_.isEmpty() ? Cancelled : Chosen;
}

int TpWinSystemFileBrowserControllerImpl::browseForSave(bool copy, TpSaveOptionController*) {
    ktWinFileDialog dialog(owner());
    const IString filter = saveFilter();
    dialog.setFilter(filter);
    if (!initialFolder_.isEmpty())
        dialog.setInitialFolder(initialFolder_);
    // The preferred format stands unless the given name has an extension: "photo.png" is offered
    // as "photo" with its own extension as the default, while "Untitled" falls back to tif or psd.
    IString extension = defaultExtension();
    if (!fileName_.isEmpty()) {
        const ktOS::Filename name(fileName_);
        const IString given(name.extension());
        if (!given.isEmpty())
            extension = given;
        dialog.setFileName(IString(name.baseName()));
    }
    dialog.setDefaultExtension(extension);
    // The index counts entries of this very filter, so it must be worked out from the same string
    // the dialog was given.
    dialog.setFilterIndex(ktWinFileDialog::filterIndexFor(filter, extension));
    if (copy)
        dialog.setTitle(localizedName(IString(u"Save a Copy As")));
    if (!dialog.show(false))
        return Cancelled;
    path_ = dialog.fileName();
    return path_.isEmpty() ? Cancelled : Chosen;
}
