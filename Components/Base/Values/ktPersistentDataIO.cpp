/*
 * Supplies the steps that all settings files share: choosing the folder, writing a complete
 * document and parsing one. A subclass sets the file name, then its save and load pass a callback
 * or a content handler to the protected helpers. The folder has to be set before saving or
 * loading, because both use the path as it stands at that moment.
 */
#include "Components/Base/Values/ktPersistentDataIO.h"

#include "Components/Base/OS/Win32/ktWinSpecialFolders.h"
#include "Components/Base/Values/ktAtomicFile.h"
#include "Components/Base/Values/ktPersistentDataContentHandler.h"
#include "Components/Base/Values/ktXMLSAXErrorHandler.h"
#include "Components/Base/Values/ktXMLSAXXMLReader.h"
#include "Components/Base/Values/ktXMLXMLWriter.h"
#include "Components/Platform/Shell/ShellFolders.h"

#include <memory>

using ktString::IString;

ktPersistentDataIO::ktPersistentDataIO() : file_(IString(u"persistentData.xml")) {}

ktPersistentDataIO::~ktPersistentDataIO() = default;

bool ktPersistentDataIO::placeInAppData(const ktOS::Filename& subFolder) {
    char16_t folder[MAX_PATH];
    if (!getSpecialFolderPath(CSIDL_APPDATA, subFolder.string().asWChar(), folder, true))
        return false;
    setFolder(ktOS::Filename(IString(folder)));
    return true;
}

void ktPersistentDataIO::setFolder(const ktOS::Filename& folder) {
    IString path(folder.string());
    path.append(ktOS::pathSeparator());
    // Only the file name is taken from the old path, so a second call replaces the folder instead
    // of nesting it.
    path.append(file_.fileName());
    file_.setPath(path);
}

bool ktPersistentDataIO::writeDocument(const IString& rootName, const IString& version,
                                       const std::function<bool(ktXML::XMLWriter&)>& writeEntries) {
    if (file_.string().isEmpty())
        return false;
    // The writer works on a stream of a new file beside the target; only
    // when every write and the flush succeeded does it replace the target.
    ktAtomicFile target;
    if (!target.begin(file_.string(), true))
        return false;
    bool ok;
    {
        // The inner block ends the writer's life before the target is committed or abandoned, so
        // it can't touch the stream afterwards.
        ktXML::XMLWriter writer;
        ok = writer.attach(target.stream());
        ok = ok && writer.writeDeclaration();
        ok = ok && writer.startElement(rootName);
        ok = ok && writer.attribute(u"version", version);
        ok = ok && writeEntries(writer);
        // From here the call stands before the test, unlike above: the elements are closed and the
        // writer detached even after a failure, while an earlier false still carries through.
        ok = writer.endElement() && ok;
        ok = writer.endAllElements() && ok;
        ok = writer.detach() && ok;
    }
    if (!ok) {
        target.abandon();
        return false;
    }
    return target.commit();
}

bool ktPersistentDataIO::readDocument(ktPersistentDataContentHandler& handler) {
    if (file_.string().isEmpty())
        return false;
    std::unique_ptr<ktXML::SAXXMLReader> reader(ktXML::createSAXXMLReader());
    if (!reader)
        return false;
    ktXML::SAXErrorHandler errors(nullptr);
    reader->errorHandler = &errors;
    reader->contentHandler = &handler;
    bool ok = reader->parse(file_.string());
    // The error handler is a local declared after the reader and so is destroyed before it;
    // clearing both pointers keeps the reader from holding a dead one.
    reader->contentHandler = nullptr;
    reader->errorHandler = nullptr;
    return ok;
}
