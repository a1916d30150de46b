/*
 * Saves the action manager's recording as XML or as a ZIP archive, and reads one back. Both
 * directions pass through a ktActionXMLDataFile object: a save fills it with the manager's action
 * pointers for writeXML, a load lets the SAX handler fill it and passes the finished list to
 * replaceRecording. An archive takes the same XML route by way of a WorkFolder, packed after
 * writing or unpacked before reading. A save only borrows the actions and must empty the list
 * before the object goes; a load owns them until the manager takes them.
 */
#include "Application/Actions/ktActionXMLDataFile.h"

#include "Application/Actions/ktAction.h"
#include "Application/Actions/ktActionEvent.h"
#include "Application/Actions/ktActionManager.h"
#include "Application/Actions/ktActionXMLDataFileContentHandler.h"

#include "Components/Base/OS/ktOSFile.h"
#include "Components/Base/OS/ktOSFileUtilities.h"
#include "Components/Base/OS/ktOSFilename.h"
#include "Components/Base/OS/ktZIPFile.h"
#include "Components/Base/Values/ktAtomicFile.h"
#include "Components/Base/Values/ktDictionary.h"
#include "Components/Base/Values/ktValueXML.h"
#include "Components/Base/Values/ktXMLConversions.h"
#include "Components/Base/Values/ktXMLSAXErrorHandler.h"
#include "Components/Base/Values/ktXMLSAXLocator.h"
#include "Components/Base/Values/ktXMLSAXXMLReader.h"
#include "Components/Base/Values/ktXMLXMLWriter.h"

#include <algorithm>
#include <memory>

using ktString::IString;

namespace {

// Saving and loading share this name: saveRecording writes the XML under it in the work folder,
// and loadRecording looks for it there after unpacking. With another name here, archives saved
// earlier would be refused.
const char16_t kRecordingEntry[] = u"recording.xml";

enum class FileKind { XML, ZIP, Other };

// Looks at the name alone, so it also serves a save whose target does not exist yet. "take.ZIP"
// gives ZIP; another extension gives Other, which both callers refuse.
FileKind kindOf(const IString& path) {
    const IString extension = ktOS::Filename(path).extension();
    if (ktXML::equalsIgnoreCase(extension, u"xml"))
        return FileKind::XML;
    if (ktXML::equalsIgnoreCase(extension, u"zip"))
        return FileKind::ZIP;
    return FileKind::Other;
}

IString fromUTF8(const char* text) {
    return IString(text, ktString::UTF8);
}

/// A fresh private folder in the program's temporary folder, removed with
/// everything in it when the object goes.
class WorkFolder {
public:
    WorkFolder() = default;
    // The path stays empty until make succeeds, so an object without a folder removes nothing.
    ~WorkFolder() {
        if (!path_.isEmpty())
            (void)ktOS::File(path_).remove(0);
    }
    // A copy would remove the same folder, possibly while the other object still uses it.
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    bool make() {
        const ktOS::Filename base = ktOS::tempDirectory();
        if (base.string().isEmpty())
            return false;
        ktOS::File folder(ktOS::joinPath(base.string(), IString(u"RUT")));
        if (folder.makeTemporaryDirectory().isError())
            return false;
        // Set last: the destructor removes whatever path_ names, so it must not name a folder that
        // this object did not create.
        path_ = folder.path();
        return true;
    }
    const IString& path() const { return path_; }

private:
    IString path_;
};

/// Writes the value as the one element inside a "properties" element and
/// releases the caller's reference.
bool writeProperties(ktXML::XMLWriter& writer, ktValueXML::SideFileContext& context,
                     ktDictionary* values) {
    // The chain stops at the first failure, but the unref below runs either way. Callers can
    // therefore return at once, and must not touch the values again.
    const bool ok = writer.startElement(u"properties") &&
                    ktValueXML::writeValue(writer, context, values) && writer.endElement();
    values->unref();
    return ok;
}

bool writeEvent(ktXML::XMLWriter& writer, ktValueXML::SideFileContext& context,
                const ktActionEvent& event) {
    // Type and type id are written even for an event without values, so
    // that the file can be read back.
    if (!writer.startElement(u"event") || !writer.textElement(u"type", fromUTF8(event.name())) ||
        !writer.textElement(u"typeid", ktXML::formatUInt(event.typeId())))
        return false;
    if (ktDictionary* values = event.getValues()) {
        if (!writeProperties(writer, context, values))
            return false;
    }
    return writer.endElement();
}

// Null parameters and an empty event list leave out their elements. The reader builds the action
// only at its end tag, so it does not depend on the order of the elements written here.
bool writeAction(ktXML::XMLWriter& writer, ktValueXML::SideFileContext& context, ktAction& action) {
    if (!writer.startElement(u"action") ||
        !writer.textElement(u"type", fromUTF8(action.getName())) ||
        !writer.textElement(u"start", ktXML::formatFloat(action.startTime(), 6)))
        return false;
    if (ktDictionary* parameters = action.getParameters()) {
        if (!writeProperties(writer, context, parameters))
            return false;
    }
    if (!action.events().empty()) {
        if (!writer.startElement(u"events"))
            return false;
        for (const ktActionEvent* event : action.events()) {
            if (!writeEvent(writer, context, *event))
                return false;
        }
        if (!writer.endElement())
            return false;
    }
    return writer.endElement();
}

/// Writes the file's XML to the path, by way of a temporary file that
/// replaces the target only when everything was written (side files
/// included).
bool writeXML(const IString& path, ktActionXMLDataFile& file) {
    ktAtomicFile target;
    if (!target.begin(path, true))
        return false;
    ktValueXML::SideFileContext context;
    // Side files go to the folder of the XML. For an archive that is the work folder, where
    // writeArchive picks them up together with recording.xml.
    context.folder = ktOS::Filename(path).directory();
    ktXML::XMLWriter writer;
    bool ok = writer.attach(target.stream()) && writer.writeDeclaration() &&
              writer.startElement(u"recording") && writer.attribute(u"version", u"1.2") &&
              writer.textElement(u"duration", ktXML::formatFloat(file.duration(), 6)) &&
              writer.startElement(u"actions");
    for (ktAction* action : file.actions()) {
        if (!ok)
            break;
        ok = writeAction(writer, context, *action);
    }
    // The call stands left of && so that it runs even after a failure; with ok first, the short
    // circuit would skip it. The same holds for detach, which lets go of the target's stream
    // before the commit.
    ok = writer.endAllElements() && ok;
    ok = writer.detach() && ok;
    return ok && target.commit();
}

/// Adds every file of the folder (not its sub-folders) to a new archive at
/// the path, by way of a temporary file beside it.
bool writeArchive(const IString& path, const IString& folder) {
    ktIStringArray entries;
    if (ktOS::File(folder).list(entries, true).isError())
        return false;
    // Makes the order of the archive's entries independent of the order in which the folder was
    // listed.
    std::sort(entries.begin(), entries.end());
    ktAtomicFile target;
    if (!target.begin(path, false))
        return false;
    // The archive writes to the temporary file by its path, while target handles the replacement.
    // Being declared after target, the archive object is destroyed first on an early return.
    std::unique_ptr<ktZIPFile> archive(ktZIPFile::open(fromUTF8(target.temporaryPath().asChar())));
    if (!archive || !archive->create())
        return false;
    bool ok = true;
    for (const IString& entry : entries) {
        ktOS::FileInfo info;
        if (ktOS::getFileInfo(entry, info).isError() || !info.isFile)
            continue;
        if (!archive->addFile(entry)) {
            ok = false;
            break;
        }
    }
    // Closing comes before the commit, so that the archive is finished when it takes the target's
    // place.
    ok = archive->close() && ok;
    return ok && target.commit();
}

/// Keeps the parser's first complaint instead of printing it, so that a
/// file that is not well-formed is refused with the reason and its line
/// ("line 8: the element <action> is ended by </actions>").
class ParseErrors : public ktXML::SAXErrorHandler {
public:
    bool error(const ktXML::SAXLocator& where, const IString& message) override {
        keep(where, message);
        return false;
    }
    void fatalError(const ktXML::SAXLocator& where, const IString& message) override {
        keep(where, message);
    }
    bool warning(const ktXML::SAXLocator&, const IString&) override { return true; }
    const IString& first() const { return first_; }

private:
    void keep(const ktXML::SAXLocator& where, const IString& message) {
        if (!first_.isEmpty())
            return;
        first_ = message;
        // Without a line number above 0 the bare message stays. The argument is taken from message
        // and not from first_, because first_ is being overwritten by this call.
        if (where.getLineNumber() > 0)
            (void)first_.format(u"line %d: %S", int(where.getLineNumber()), message.asWChar());
    }
    IString first_;
};

// Returns false so that a caller can give the reason and leave in one statement.
bool refuse(IString* message, const char16_t* reason) {
    if (message)
        *message = IString(reason);
    return false;
}

// The manager is touched only after the parse succeeded. Until then the local file object owns the
// actions read, so a failed parse deletes them on return; after replaceRecording its list is empty
// and nothing is left to delete.
bool readXML(const IString& path, IString* message) {
    std::unique_ptr<ktXML::SAXXMLReader> reader(ktXML::createSAXXMLReader());
    if (!reader)
        return false;
    ktActionXMLDataFile file(path);
    ktActionXMLDataFile::ContentHandler handler(file, ktOS::Filename(path).directory());
    ParseErrors errors;
    reader->contentHandler = &handler;
    reader->errorHandler = &errors;
    if (!reader->parse(path)) {
        if (message)
            *message = handler.message().isEmpty() ? errors.first() : handler.message();
        return false;
    }
    ktActionManager::instance().replaceRecording(file.actions(), file.duration());
    return true;
}

} // namespace

ktActionXMLDataFile& ktActionXMLDataFile::instance() {
    static ktActionXMLDataFile saver;
    return saver;
}

ktActionXMLDataFile::ktActionXMLDataFile(const IString& fileName) : fileName_(fileName) {}

ktActionXMLDataFile::~ktActionXMLDataFile() {
    for (ktAction* action : actions_)
        delete action;
}

bool ktActionXMLDataFile::saveRecording(const IString& path) {
    const FileKind kind = kindOf(path);
    if (kind == FileKind::Other)
        return false;

    // The file object lends the manager's actions for the write.
    ktActionXMLDataFile file(path);
    file.setDuration(ktActionManager::instance().duration());
    // Copies the pointers, not the actions: until the clear below, two lists name the same
    // objects.
    file.actions() = ktActionManager::instance().recordedActions();
    bool ok = false;
    if (kind == FileKind::XML) {
        ok = writeXML(path, file);
    } else {
        WorkFolder work;
        ok = work.make() && writeXML(ktOS::joinPath(work.path(), kRecordingEntry), file) &&
             writeArchive(path, work.path());
    }
    // Must run before the file object goes, since its destructor would delete actions that the
    // manager still owns. No return may be added between the lending and this line.
    file.actions().clear();
    return ok;
}

bool ktActionXMLDataFile::loadRecording(const IString& path, IString* message) {
    switch (kindOf(path)) {
    case FileKind::XML:
        return readXML(path, message);
    case FileKind::ZIP: {
        // Declared before the archive, so the archive object goes first and the folder lasts until
        // readXML has returned.
        WorkFolder work;
        if (!work.make())
            return false;
        std::unique_ptr<ktZIPFile> archive(ktZIPFile::open(path));
        if (!archive)
            return refuse(message, u"the archive cannot be unpacked");
        // The declared sizes first: a few bytes must not fill the work
        // folder with gigabytes before the recording is refused.
        ktZIPFile::Limits limits;
        // The limit for one file equals the limit for all together, 512 << 20 = 536,870,912 bytes,
        // so a single file may use the whole allowance. The refusal text below repeats both
        // figures in words and has to change with the constants.
        limits.maxEntries = kRecordingArchiveMaxEntries;
        limits.maxEntryBytes = kRecordingArchiveMaxBytes;
        limits.maxTotalBytes = kRecordingArchiveMaxBytes;
        if (!archive->fitsLimits(limits))
            return refuse(message, u"the archive unpacks to more than a recording may hold "
                                   u"(512 MB in 10,000 files)");
        if (!archive->extractAll(work.path(), limits))
            return refuse(message, u"the archive cannot be unpacked");
        // Only the top of the unpacked folder is searched; a recording.xml in a sub-folder does
        // not count.
        const IString recording = ktOS::joinPath(work.path(), kRecordingEntry);
        if (!ktOS::exists(recording.asWChar()))
            return refuse(message, u"the archive holds no recording.xml");
        return readXML(recording, message);
    }
    // The message is left untouched here, so the caller gets false without a reason.
    case FileKind::Other:
        break;
    }
    return false;
}
