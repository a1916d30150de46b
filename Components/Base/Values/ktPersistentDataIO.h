#pragma once

#include "Components/Base/OS/ktOSFilename.h"
#include "Components/Base/Values/ktPersistentData.h"

#include <functional>

namespace ktXML {
class XMLWriter;
}
class ktPersistentDataContentHandler;

/// The file object of one settings file: it knows the file's name and
/// folder, places the file in the per-user application-data folder, and
/// saves or loads a whole registry. Subclasses give the file name, the
/// layout of the entries and the content handler that reads them.
///
/// Saving writes a new file beside the old one, checks every write and the
/// close, and only then renames it over the old file: a full disk or a crash
/// never leaves a truncated settings file, and `save` answers false.
///
/// Short-lived: build one, place it, save or load, drop it.
/// Threads: one thread at a time.
class ktPersistentDataIO {
public:
    /// The relative file "persistentData.xml".
    ktPersistentDataIO();
    virtual ~ktPersistentDataIO();
    ktPersistentDataIO(const ktPersistentDataIO&) = delete;
    ktPersistentDataIO& operator=(const ktPersistentDataIO&) = delete;

    /// Moves the file into the folder `subFolder` of the user's
    /// application-data folder, creating missing levels. False, with the
    /// file unchanged, when that folder cannot be found or made.
    virtual bool placeInAppData(const ktOS::Filename& subFolder);
    virtual bool save(ktPersistentDataMap& registry) = 0;
    virtual bool load(ktPersistentDataMap& registry) = 0;

    /// The folder's text, one separator and the current file name.
    void setFolder(const ktOS::Filename& folder);
    const ktOS::Filename& file() const { return file_; }

protected:
    /// The shared steps of a save: false for an empty path; the declaration,
    /// the root element with its `version`, the entries written by the
    /// callback, the end; true only when every step, the close and the
    /// replacement of the old file succeeded.
    bool writeDocument(const ktString::IString& rootName, const ktString::IString& version,
                       const std::function<bool(ktXML::XMLWriter&)>& writeEntries);
    /// The shared steps of a load: false for an empty path or when no reader
    /// can be made; else the result of parsing the file with the handler.
    bool readDocument(ktPersistentDataContentHandler& handler);

    ktOS::Filename file_;
};
