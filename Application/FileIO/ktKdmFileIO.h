#pragma once

#include "Application/FileIO/ktDocumentFileIO.h"

/// The plug-in of KDM documents ("KDM", extension ".kdm").
class ktKdmFileIO : public ktDocumentFileIO {
public:
    ktKdmFileIO();
};
