#pragma once

#include "Application/FileIO/ktDocumentFileIO.h"

/// The plug-in of IFF pictures ("IFF", extensions ".iff", ".ilbm" and
/// ".lbm"), read only; a picture is a document of one layer.
class ktIffFileIO : public ktDocumentFileIO {
public:
    ktIffFileIO();
};
