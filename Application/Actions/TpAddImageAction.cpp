/*
 * Reads a picture file and hands it to the paste hook as a floating selection. The steps of
 * perform run from the layer check through reading and flattening to the paste, and each failure
 * returns before the paste is tried. The path is the action's only own state, carried through the
 * parameter dictionary for recording and playback.
 */
#include "Application/Actions/TpAddImageAction.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Actions/TpActionParameters.h"
#include "Application/Actions/ktActionManager.h"

#include "Components/Base/OS/ktMessageBox.h"
#include "Components/Base/OS/ktResourceManager.h"
#include "Components/Base/Values/ktDictionary.h"
#include "Components/Base/Values/ktImageFileService.h"
#include "Components/PaintCore/Memory/ilImage.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

using ktString::CString;
using ktString::IString;

namespace {

// Formats whose files hold layers: their picture is the merge of the layers.
bool isLayeredFormat(const CString& format) {
    return format.compareNoCase(CString("PSD")) == 0 || format.compareNoCase(CString("KLV")) == 0;
}

void tellUnreadable(const IString& path) {
    ktResourceManager* resources = ktResourceManager::instance();
    const IString format =
        resources->localizedString(IString(u"Couldn't add the image file \"%S\"."));
    // The path takes the place of %S in the localized text, so a translation has to keep that
    // placeholder.
    IString message;
    message.format(format, path.asWChar());
    const IString detail = resources->localizedString(
        IString(u"This is not a valid image file, its format is not supported, or you may not "
                u"have read permission for it."));
    (void)showMessageBox(message, detail, 0, ktMessageBox::ButtonsOK, ktMessageBox::ResultOK,
                         IString());
}

} // namespace

TpAddImageAction::TpAddImageAction() = default;
TpAddImageAction::TpAddImageAction(const IString& path) : filePath(path) {}
TpAddImageAction::~TpAddImageAction() = default;

bool TpAddImageAction::perform() {
    const TpActionHooks& hooks = actionHooks();
    // Tested before the file is read, so a hidden or locked layer fails without any decoding or
    // message.
    if (!hooks.isCurrentLayerEditable || !hooks.isCurrentLayerEditable())
        return false;

    ilImageRef image;
    CString format;
    // Without an installed reader the image stays empty and the case is handled like an unreadable
    // file.
    if (ktImageFileService* reader = ktImageFileService::installed())
        reader->readImage(image, filePath, format, nullptr);
    if (!image) {
        if (!ktActionManager::instance().isPlaying())
            tellUnreadable(filePath);
        return false;
    }

    if (isLayeredFormat(format)) {
        ilImageRef flat;
        // The first read is needed even for layered files, since it supplies the format and the
        // size to which the merged picture is cut.
        if (!hooks.flattenLayeredFile ||
            !hooks.flattenLayeredFile(filePath, format, image->getWidth(), image->getHeight(),
                                      flat) ||
            !flat)
            return false;
        image = flat;
    }
    return hooks.pasteFloatingImage && hooks.pasteFloatingImage(image.get());
}

ktDictionary* TpAddImageAction::getParameters() {
    ktDictionary* parameters = TpActionParameters::startDictionary(ktAction::getParameters());
    TpActionParameters::writeString(*parameters, u"filePath", filePath);
    return parameters;
}

void TpAddImageAction::setParameters(ktDictionary* parameters) {
    ktAction::setParameters(parameters);
    // The dictionary must not be null here; makeCatalogueAction makes this call only when it has
    // one. Without the key the path becomes empty.
    TpActionParameters::readString(*parameters, u"filePath", filePath);
}
