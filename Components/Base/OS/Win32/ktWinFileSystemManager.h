#pragma once

#include "Components/Base/OS/ktFileSystemManager.h"

/// The file-system manager of this platform: the documents and pictures
/// folders of the user (XDG user directories), the program's private
/// temporary folder, folder listings and the read-only test. Item-id lists of
/// a shell namespace have no counterpart here: folders are listed directly.
/// Threads: any; no state.
class ktWinFileSystemManager : public ktFileSystemManager {
public:
    ktWinFileSystemManager() = default;
    ~ktWinFileSystemManager() override;

    /// The files directly in the folder, hidden ones (names starting with a
    /// dot) left out, each by its full path, in name order. Sub-folders are
    /// neither listed nor entered. False when the folder cannot be read.
    bool listFiles(const ktString::IString& folder, ktDListOf<ktOS::Filename>& files) override;
    /// The documents folder, created when missing; empty on failure.
    ktString::IString documentsFolder() override;
    /// The pictures folder, else the documents folder, else empty.
    ktString::IString picturesFolder() override;
    /// The folder the program makes its temporary files in.
    ktString::IString temporaryFolder() override;
    /// True when the file exists and nobody has the right to write it (no
    /// write permission bit set): the counterpart of a read-only attribute,
    /// whoever asks.
    bool isReadOnly(const ktString::IString& path) override;
};
