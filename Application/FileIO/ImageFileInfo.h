#pragma once

#include "Components/Base/Utility/ktString.h"

#include <cstdint>

/// What an image file says about its picture besides the pixels, in TIFF
/// terms: the size and layer count of the document, the descriptive texts
/// (UTF-8) and the resolution. Documents hand it to the format writers and
/// the readers fill it; a text that a file does not carry stays empty.
/// Threads: a value; one thread at a time.
struct ImageFileInfo {
    int32_t width = 0;
    int32_t height = 0;
    /// Layers of the document (1 for a flat picture).
    int32_t layerCount = 0;

    ktString::CString artist;
    ktString::CString description;
    /// "YYYY:MM:DD HH:MM:SS" in TIFF files; kept as it comes elsewhere.
    ktString::CString dateTime;
    ktString::CString copyright;
    ktString::CString make;
    ktString::CString model;
    ktString::CString documentName;
    ktString::CString pageName;

    /// Pixels per resolution unit; 0 when the file names none.
    float xResolution = 0.0f;
    float yResolution = 0.0f;
    /// TIFF's codes: 1 no absolute unit, 2 inch, 3 centimetre.
    int32_t resolutionUnit = 2;
};
