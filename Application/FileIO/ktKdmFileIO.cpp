/*
 * Hands the KDM signature, read, write and information functions to the shared document plug-in as
 * its callbacks.
 */
#include "Application/FileIO/ktKdmFileIO.h"

#include "Application/FileIO/ktKdmFormat.h"

ktKdmFileIO::ktKdmFileIO()
    : ktDocumentFileIO(
          {"KDM", true, &ktKdm::hasSignature, &ktKdm::read, &ktKdm::write, &ktKdm::readInfo}) {
    filterEntries = {"KDM Document", "|", "*.kdm", "|"};
    extensionPatterns = {"*.kdm"};
    extensions = {".kdm"};
}
