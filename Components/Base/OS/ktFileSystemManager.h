#pragma once

#include "Components/Base/OS/ktOSFilename.h"
#include "Components/Base/Utility/ktDList.h"
#include "Components/Base/Utility/ktString.h"

/// The portable interface of the process-wide file-system manager: the
/// user's documents, pictures and temporary folders, the files of a folder
/// and the read-only test. The image-file manager uses it to pick default
/// folders, to list the images of a folder and to mark documents opened
/// from read-only files. The one instance is made by `instance` on first use
/// and lives until exit.
/// Threads: no state of its own; `instance` is not guarded against a first
/// call from two threads at once.
class ktFileSystemManager {
public:
    virtual ~ktFileSystemManager();

    /// Empties the list and fills it with the full paths of the files (not
    /// folders, not hidden files) directly in the folder; false when the
    /// folder cannot be read.
    virtual bool listFiles(const ktString::IString& folder, ktDListOf<ktOS::Filename>& files) = 0;
    /// The folders, created when missing; empty when there is none.
    virtual ktString::IString documentsFolder() = 0;
    virtual ktString::IString picturesFolder() = 0;
    virtual ktString::IString temporaryFolder() = 0;
    /// Told the path of every document just saved; answers false and does
    /// nothing here.
    virtual bool noteFileSaved(const ktString::IString& path);
    /// True when the file exists and is marked read-only.
    virtual bool isReadOnly(const ktString::IString& path) = 0;

    /// The process's manager, made on first use; also published in
    /// `ktFileSystemManagerInstance`.
    static ktFileSystemManager* instance();

protected:
    ktFileSystemManager() = default;
};

/// The manager once `ktFileSystemManager::instance` has made it; null
/// before. Callers test it before calling `instance`.
extern ktFileSystemManager* ktFileSystemManagerInstance;
