/*
 * Sets up the IFF plug-in: the base class gets ktIlbmPicture's signature test and reader, and the
 * members its file patterns.
 */
#include "Application/FileIO/ktIffFileIO.h"

#include "Application/FileIO/ktIlbmPicture.h"

ktIffFileIO::ktIffFileIO()
    : ktDocumentFileIO(
          {"IFF", false, &ktIlbmPicture::hasSignature, &ktIlbmPicture::read, nullptr, nullptr}) {
    filterEntries = {"IFF Image", "|", "*.iff;*.ilbm;*.lbm", "|"};
    extensionPatterns = {"*.iff", "*.ilbm", "*.lbm"};
    extensions = {".iff", ".ilbm", ".lbm"};
}
