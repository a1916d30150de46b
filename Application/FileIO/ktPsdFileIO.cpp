/*
 * Registers the ktPsd functions with the document plug-in base as callbacks, adding only the file
 * filter and extensions itself.
 */
#include "Application/FileIO/ktPsdFileIO.h"

#include "Application/FileIO/ktPsdFormat.h"

namespace {

// Adapts `ktPsd::write` to the callback's four parameters: its fifth, the channel compression, has
// a default, which a function pointer cannot carry.
bool writePsd(const ktLayeredDocument& document, const ktString::IString& fileName,
              ktUtil::TaskProgress* progress, ktString::CString& error) {
    return ktPsd::write(document, fileName, progress, error);
}

} // namespace

ktPsdFileIO::ktPsdFileIO()
    : ktDocumentFileIO({"PSD", true, &ktPsd::hasSignature, &ktPsd::read, &writePsd,
                        &ktPsd::readInfo, &ktPsd::readLayers, &ktPsd::readLayerPages}) {
    filterEntries = {"Photoshop Document", "|", "*.psd", "|"};
    extensionPatterns = {"*.psd"};
    extensions = {".psd"};
}
