#pragma once

#include "Components/Base/OS/ktOSFileTransport.h"

#include <cstdio>

namespace ktOS {

/// The transport of native paths, over C streams. Made only by
/// `LocalFileTransportFactory`.
class LocalFileTransport : public FileTransport {
public:
    /// The path text is kept as given, not normalised.
    explicit LocalFileTransport(const ktString::IString& path);
    ~LocalFileTransport() override;

    ktUtil::Error read(void* buffer, std::size_t size, std::size_t* count) override;
    ktUtil::Error write(const void* buffer, std::size_t size, std::size_t* count) override;
    ktUtil::Error open(int mode) override;
    ktUtil::Error openTemporary(int mode) override;
    ktUtil::Error close() override;
    ktUtil::Error makeDirectory() override;
    ktUtil::Error makeTemporaryDirectory() override;
    ktUtil::Error makeDirectories() override;
    ktUtil::Error list(ktIStringArray& out, bool fullPaths) override;
    ktUtil::Error renameTo(FileTransport* target) override;
    ktUtil::Error remove() override;
    bool isDirectory() override;
    bool isOpen() override { return file_ != nullptr; }
    ktString::IString path() override { return pathText_; }
    ktString::IString directoryPart() override;
    ktString::IString namePart() override;
    char16_t separator() override;
    ktString::IString typeName() override;
    ktUtil::Error stat(FileInfo& info) override;
    ktUtil::Error queryOwner(FileInfo& info) override;
    bool isSymbolicLink() override;
    ktUtil::Error moveOver(FileTransport* target) override;

private:
    // The directory that temporary files and directories go into, and the
    // prefix of their names.
    ktString::IString temporaryBase() const;

    ktString::IString pathText_;
    std::FILE* file_ = nullptr;
    bool typeKnown_ = false;
    bool directoryFlag_ = false;
};

/// The C stream mode text of an open mode ("rb", "wb", "a+b", "rt", ...).
ktString::CString openModeText(int mode);

} // namespace ktOS
