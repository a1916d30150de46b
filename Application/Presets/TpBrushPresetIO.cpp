/*
 * Reads brush preset files into a library and writes a whole library, one group or one brush to a
 * file. The savers differ only in the content callback they give to writePresetFile, which adds
 * the common frame and replaces the target once all has been written. Both library loads go
 * through readFile, which joins a SAX reader to a content handler for a single parse. At start-up
 * loadOrBuildDefaults chooses between the file's content and the factory set, and its result tells
 * the caller whether the file may be saved over.
 */
#include "Application/Presets/TpBrushPresetIO.h"

#include "Application/Presets/TpBrushPresetContentHandler.h"
#include "Application/Presets/TpBrushPresetLibrary.h"
#include "Components/Base/OS/ktOSFileUtilities.h"
#include "Components/Base/Values/ktAtomicFile.h"
#include "Components/Base/Values/ktXMLSAXErrorHandler.h"
#include "Components/Base/Values/ktXMLSAXXMLReader.h"
#include "Components/Base/Values/ktXMLXMLWriter.h"

#include <functional>
#include <memory>

using ktString::IString;

namespace {

constexpr const char16_t* kPresetFileVersion = u"1.3";

// The declaration, `brushPresets` with its version, the content and the
// end, written to a temporary file beside the target that replaces the
// target only when every step, the flush and the close succeeded.
bool writePresetFile(const IString& path, const std::function<bool(ktXML::XMLWriter&)>& content) {
    if (path.isEmpty())
        return false;
    ktAtomicFile target;
    if (!target.begin(path, true))
        return false;
    bool ok;
    {
        // The inner scope destroys the writer before the target is abandoned or committed, because
        // the writer works on the target's stream.
        ktXML::XMLWriter writer;
        ok = writer.attach(target.stream()) && writer.writeDeclaration() &&
             writer.startElement(u"brushPresets") &&
             writer.attribute(u"version", kPresetFileVersion) && content(writer);
        // The call stands before `&& ok` so that it runs even after a failure; the same holds for
        // the detach below. Elements are closed while the stream is still attached.
        ok = writer.endAllElements() && ok;
        ok = writer.detach() && ok;
    }
    if (!ok) {
        target.abandon();
        return false;
    }
    return target.commit();
}

} // namespace

TpBrushPresetIO::TpBrushPresetIO(bool importing) : importing_(importing) {
    file_ = ktOS::Filename(IString(u"brushPresets.xml"));
}

TpBrushPresetIO::~TpBrushPresetIO() = default;

bool TpBrushPresetIO::save(ktPersistentDataMap&) {
    return false;
}

bool TpBrushPresetIO::load(ktPersistentDataMap&) {
    return false;
}

bool TpBrushPresetIO::load(TpBrushPresetLibrary& library) {
    return readFile(library, file_.string(), false);
}

bool TpBrushPresetIO::loadFrom(TpBrushPresetLibrary& library, const IString& path) {
    return readFile(library, path, importing_);
}

bool TpBrushPresetIO::readFile(TpBrushPresetLibrary& library, const IString& path, bool importing) {
    if (path.isEmpty())
        return false;
    std::unique_ptr<ktXML::SAXXMLReader> reader(ktXML::createSAXXMLReader());
    if (!reader)
        return false;
    ktXML::SAXErrorHandler errors(nullptr);
    TpBrushPresetContentHandler handler(library, importing);
    reader->errorHandler = &errors;
    reader->contentHandler = &handler;
    const bool ok = reader->parse(path);
    // The reader was declared first and so is destroyed after the two handlers. Clearing its
    // pointers keeps it from holding addresses of destroyed objects.
    reader->contentHandler = nullptr;
    reader->errorHandler = nullptr;
    // Nothing is rolled back on failure: groups and presets added before the error stay in the
    // library.
    return ok;
}

bool TpBrushPresetIO::saveLibrary(const TpBrushPresetLibrary& library) {
    return writePresetFile(file_.string(),
                           [&library](ktXML::XMLWriter& w) { return library.writeGroups(w); });
}

bool TpBrushPresetIO::saveGroup(const TpBrushPresetLibrary& library, int32_t groupIndex,
                                const IString& path) {
    return writePresetFile(path, [&](ktXML::XMLWriter& w) {
        // The index is tested here because writeGroup returns false for a bad one, which would
        // abandon the file instead of writing an empty one.
        return !library.isGroupIndex(groupIndex) || library.writeGroup(groupIndex, w);
    });
}

bool TpBrushPresetIO::saveBrush(const IString& name, const TpBrushParameters& parameters,
                                const TpBrushParameters& defaults, const IString& path) {
    return writePresetFile(path, [&](ktXML::XMLWriter& w) {
        // This must keep the same element layout as TpBrushPreset::writeXml, since one content
        // handler reads both.
        return w.startElement(u"brush") && w.attribute(u"name", name) &&
               TpBrushPreset::writeParameters(w, parameters) && w.startElement(u"default") &&
               TpBrushPreset::writeParameters(w, defaults) && w.endElement() && w.endElement();
    });
}

bool TpBrushPresetIO::loadOrBuildDefaults(TpBrushPresetLibrary& library) {
    const IString path = file_.string();
    const bool exists = !path.isEmpty() && ktOS::exists(path.asWChar());
    bool mayBeSaved = true;
    bool readWhole = false;
    if (exists) {
        readWhole = load(library);
        if (!readWhole) {
            // The damaged file is copied, not moved, so the original stays in place even if the
            // copy fails.
            IString aside = path;
            aside.append(u".damaged");
            mayBeSaved = !ktOS::copyFile(path.asWChar(), aside.asWChar(), true).isError();
        }
    }
    // writeGroups puts the quick group last, so a file that breaks off inside its groups yields no
    // quick group entries and gets the factory content as well.
    if (!exists || library.quickGroupCount() == 0) {
        library.buildDefaultLibrary();
        library.buildDefaultQuickGroup();
    } else {
        // The file as read is what the exit would write back, unless the
        // repair below adds to it.
        if (readWhole)
            library.markSaved();
        library.ensureBasicGroup();
    }
    return mayBeSaved;
}
