#pragma once

#include "Application/FileIO/ktDocumentFileIO.h"

/// The plug-in of layered Photoshop documents ("PSD", extension ".psd").
class ktPsdFileIO : public ktDocumentFileIO {
public:
    ktPsdFileIO();
};
