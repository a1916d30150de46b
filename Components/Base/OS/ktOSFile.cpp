/*
 * Puts common checks in front of a transport and then forwards the call. A missing transport
 * answers FileNotImplemented; operations that open, create, copy, rename or remove are refused
 * while the stream is open, and close is refused while it is not. For a real directory remove
 * calls removeTree, which builds a new File per entry and calls remove on it, so the two recurse
 * through the tree. The destructor deletes the transport, so one passed in must not be deleted
 * elsewhere.
 */
#include "Components/Base/OS/ktOSFile.h"

#include "Components/Base/OS/ktOSFileFactory.h"
#include "Components/Base/OS/ktOSFileTransport.h"

using ktString::IString;
using ktUtil::Error;

namespace ktOS {

namespace {

Error noTransport() {
    return makeError(FileNotImplemented);
}

bool isDotOrDotDot(const IString& name) {
    return name == IString(u".") || name == IString(u"..");
}

} // namespace

File::File(const IString& path) : transport_(FileFactory::instance()->createTransport(path)) {}

File::File(FileTransport* transport) : transport_(transport) {}

File::~File() {
    delete transport_;
}

Error File::read(void* buffer, std::size_t size, std::size_t* count) {
    if (!transport_)
        return noTransport();
    return transport_->read(buffer, size, count);
}

Error File::write(const void* buffer, std::size_t size, std::size_t* count) {
    if (!transport_)
        return noTransport();
    return transport_->write(buffer, size, count);
}

Error File::open(int mode) {
    if (!transport_)
        return noTransport();
    // A second open is refused here, so the transport is not asked to replace a stream in use.
    if (transport_->isOpen())
        return makeError(FileIsOpen);
    return transport_->open(mode);
}

Error File::openTemporary(int mode) {
    if (!transport_)
        return noTransport();
    if (transport_->isOpen())
        return makeError(FileIsOpen);
    return transport_->openTemporary(mode);
}

Error File::copyTo(File& target) {
    if (!transport_ || !target.transport_)
        return noTransport();
    // Only the source is tested here; the base FileTransport::copyTo tests the target as well.
    if (transport_->isOpen())
        return makeError(FileIsOpen);
    return transport_->copyTo(target.transport_);
}

Error File::renameTo(File& target) {
    if (!transport_ || !target.transport_)
        return noTransport();
    if (transport_->isOpen())
        return makeError(FileIsOpen);
    return transport_->renameTo(target.transport_);
}

Error File::makeDirectory() {
    if (!transport_)
        return noTransport();
    if (transport_->isOpen())
        return makeError(FileIsOpen);
    return transport_->makeDirectory();
}

Error File::makeTemporaryDirectory() {
    if (!transport_)
        return noTransport();
    if (transport_->isOpen())
        return makeError(FileIsOpen);
    return transport_->makeTemporaryDirectory();
}

Error File::makeDirectories() {
    if (!transport_)
        return noTransport();
    if (transport_->isOpen())
        return makeError(FileIsOpen);
    return transport_->makeDirectories();
}

Error File::close() {
    if (!transport_)
        return noTransport();
    if (!transport_->isOpen())
        return makeError(FileNotOpen);
    return transport_->close();
}

Error File::list(ktIStringArray& out, bool fullPaths) {
    if (!transport_)
        return noTransport();
    if (!transport_->isDirectory())
        return makeError(FileNotADirectory);
    // Cleared only after the directory check, so a call refused above leaves the caller's array
    // untouched.
    out.clear();
    return transport_->list(out, fullPaths);
}

Error File::remove(int flags) {
    if (!transport_)
        return noTransport();
    if (transport_->isOpen())
        return makeError(FileIsOpen);
    // A link to a directory can also count as a directory, so the link test keeps removeTree from
    // emptying the directory it points at.
    if ((flags & RemovePlain) || !transport_->isDirectory() || transport_->isSymbolicLink())
        return transport_->remove();
    return removeTree();
}

Error File::removeTree() {
    ktIStringArray names;
    Error listed = transport_->list(names, false);
    if (listed.isError())
        return listed;
    IString directory = transport_->path();
    const char16_t separator = transport_->separator();
    // The separator is added only when missing: "/a" and "/a/" both give "/a/b" for the entry b.
    if (directory.isEmpty() || directory.charAt(directory.length() - 1) != separator)
        directory.append(separator);
    for (const IString& name : names) {
        if (isDotOrDotDot(name))
            continue;
        // RemoveRecursive lacks the RemovePlain bit, so a subdirectory goes through removeTree in
        // turn. Errors of entries are dropped; the answer is that of removing the directory
        // itself.
        File entry(directory + name);
        (void)entry.remove(RemoveRecursive);
    }
    return transport_->remove();
}

Error File::stat(FileInfo& info, bool withOwner) {
    // Cleared before the transport check, so a failed call does not leave an earlier result in the
    // record.
    info.clear();
    if (!transport_)
        return noTransport();
    Error result = transport_->stat(info);
    // A failed owner query becomes the answer although the status query itself succeeded.
    if (!result.isError() && withOwner)
        result = transport_->queryOwner(info);
    return result;
}

bool File::isDirectory() {
    return transport_ && transport_->isDirectory();
}

bool File::isOpen() {
    return transport_ && transport_->isOpen();
}

IString File::path() {
    return transport_ ? transport_->path() : IString();
}

IString File::directoryPart() {
    return transport_ ? transport_->directoryPart() : IString();
}

IString File::namePart() {
    return transport_ ? transport_->namePart() : IString();
}

char16_t File::separator() {
    return transport_ ? transport_->separator() : u'/';
}

IString File::typeName() {
    return transport_ ? transport_->typeName() : IString();
}

} // namespace ktOS
