#pragma once

#include "Components/Base/Utility/ktString.h"

namespace ktOS {

class File;
class FileTransport;

/// Makes the transport of a path, or declines with null.
class FileTransportFactory {
public:
    virtual ~FileTransportFactory() = default;
    virtual FileTransport* create(const ktString::IString& path) = 0;
};

/// Factory of the local transport, which serves native paths and paths of
/// the scheme "file". It never declines.
class LocalFileTransportFactory : public FileTransportFactory {
public:
    /// "file:" followed by a path (exact case) is served for the path, with
    /// any run of leading slashes reduced to one, so "file:///tmp/x" is
    /// "/tmp/x"; any other text is served as it stands.
    FileTransport* create(const ktString::IString& path) override;
};

/// The process-wide choice of transports: registered transport factories
/// are asked in registration order, and the local factory serves what none
/// of them takes.
///
/// Lifetime: created on first use (a start-up initialiser makes that first
/// use on the main thread) and destroyed at exit. Registered factories are
/// not owned.
class FileFactory {
public:
    static FileFactory* instance();

    virtual ~FileFactory() = default;
    /// A new `File` around the transport for the path, or null.
    virtual File* createFile(const ktString::IString& path) = 0;
    /// A new transport for the path, or null.
    virtual FileTransport* createTransport(const ktString::IString& path) = 0;
    virtual void registerTransportFactory(FileTransportFactory* factory) = 0;
};

} // namespace ktOS
