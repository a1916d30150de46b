/*
 * Chooses which transport serves a path. createTransport asks the registered factories in turn and
 * takes the first non-null answer, falling back to the local one; createFile wraps that answer in
 * a File. One static FileFactoryImpl serves the process. Registration belongs before concurrent
 * lookups, since nothing here locks the list.
 */
#include "Components/Base/OS/ktOSFileFactory.h"

#include "Components/Base/OS/ktOSFile.h"
#include "Components/Base/OS/ktOSLocalFileTransportPrivate.h"
#include "Components/Base/Utility/ktDynArray.h"
#include "Components/Base/Utility/ktUtilInitializer.h"

using ktString::IString;

namespace ktOS {

namespace {

class FileFactoryImpl : public FileFactory {
public:
    File* createFile(const IString& path) override {
        FileTransport* transport = createTransport(path);
        return transport ? new File(transport) : nullptr;
    }

    FileTransport* createTransport(const IString& path) override {
        for (FileTransportFactory* factory : registered_)
            if (FileTransport* transport = factory->create(path))
                return transport;
        return local_.create(path);
    }

    void registerTransportFactory(FileTransportFactory* factory) override {
        // Only the pointer is kept, so the factory must outlive its use here.
        registered_.pushBack(factory);
    }

private:
    ktDynArrayOf<FileTransportFactory*> registered_;
    LocalFileTransportFactory local_;
};

// Makes the first use of the factory at start-up, on the main thread, before
// other threads can race for it.
class FileFactoryInitializer : public ktUtil::Initializer {
public:
    ktUtil::Error run() override {
        FileFactory::instance();
        return ktUtil::Error();
    }
};

FileFactoryInitializer fileFactoryInitializer;

} // namespace

FileFactory* FileFactory::instance() {
    static FileFactoryImpl factory;
    return &factory;
}

FileTransport* LocalFileTransportFactory::create(const IString& path) {
    const uint32_t colon = path.find(u':');
    // The whole text before the first colon must equal "file", so "File:/x" and "a:b" reach the
    // last line unchanged.
    if (colon != IString::npos && path.substr(0, colon) == IString(u"file")) {
        IString rest = path.substr(colon + 1);
        uint32_t slashes = 0;
        while (slashes < rest.length() && rest.charAt(slashes) == u'/')
            ++slashes;
        // Of three leading slashes two are erased; "file:notes.txt" has none and becomes the
        // relative path "notes.txt".
        if (slashes > 1)
            rest.erase(0, slashes - 1);
        return new LocalFileTransport(rest);
    }
    return new LocalFileTransport(path);
}

} // namespace ktOS
