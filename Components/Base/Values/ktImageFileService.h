#pragma once

#include "Components/Base/Utility/ktString.h"

#include <cstdint>

class ilImage;
class ilImageRef;
struct ImageFileInfo;

/// Reading and writing whole images as files, for the code below the image
/// file I/O subsystem (the key/value XML stores each image of a value tree
/// as a TIFF side file). The image file manager of that subsystem implements
/// this interface and installs itself at start-up; until one is installed
/// `installed` answers null and images can be neither read nor written.
///
/// Threads: installed once at start-up, before any reader or writer runs;
/// the service itself is used from one thread at a time.
class ktImageFileService {
public:
    virtual ~ktImageFileService();

    /// Reads the image file into `image`. An empty format name lets the
    /// service choose the format by the file; on return it names the format
    /// read. `info` (may be null) receives the file's information. On failure
    /// `image` is left empty; nothing is thrown.
    virtual void readImage(ilImageRef& image, const ktString::IString& fileName,
                           ktString::CString& formatName, ImageFileInfo* info) = 0;
    /// Writes the image in the named format ("TIFF"); true on success. A
    /// failed write leaves no partial file under the name.
    virtual bool writeImage(ilImage* image, const ktString::IString& fileName,
                            const ktString::CString& formatName, int32_t options) = 0;

    /// The service in use, or null.
    static ktImageFileService* installed();
    /// Makes `service` (not owned; may be null) the service in use.
    static void install(ktImageFileService* service);
};
