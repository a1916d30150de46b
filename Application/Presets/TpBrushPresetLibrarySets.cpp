/*
 * Writes brush presets out to files and reads them back in, as plain XML or as a zip holding the
 * XML and the textures it names. An exported zip is assembled under a temporary name and committed
 * as the last step, and with sandbox access the result is staged in the sandbox before it is
 * copied to the path asked for. An import appends the new groups to the library, copies their
 * textures under new names, and deletes the appended groups if that fails. The imports build on
 * each other: importIntoGroup calls importGroupsAfter, which calls importGroups.
 */
#include "Application/Presets/TpBrushPresetLibrary.h"

#include "Application/Presets/TpBrushPresetIO.h"
#include "Application/Shell/TpBrushPresetIconManager.h"
#include "Application/Shell/TpCustomBrushManager.h"
#include "Application/Shell/Win32/TpWinSandboxService.h"
#include "Components/Base/OS/ktOSFile.h"
#include "Components/Base/OS/ktOSFileUtilities.h"
#include "Components/Base/OS/ktOSFilename.h"
#include "Components/Base/OS/ktOSUuid.h"
#include "Components/Base/OS/ktZIPFile.h"
#include "Components/Base/Values/ktAtomicFile.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

using ktString::IString;

namespace {

// A folder of its own for one export or import, made new (never an existing
// one) in the user's private temporary folder and removed with everything in
// it when the object goes, whatever path the caller leaves by.
class BrushSetWorkFolder {
public:
    // Each way of failing leaves path_ empty, which is what isMade() reports. path_ is set only
    // after the directory was created, so the destructor cannot remove a folder this object did
    // not make.
    BrushSetWorkFolder() {
        const IString temp = ktOS::tempDirectory().string();
        ktOS::Uuid uuid;
        if (temp.isEmpty() || !uuid.generate())
            return;
        const IString path =
            ktOS::joinPath(temp, IString(uuid.toString().asChar(), ktString::UTF8));
        ktOS::File folder(path);
        if (!folder.makeDirectory().isError())
            path_ = path;
    }
    ~BrushSetWorkFolder() {
        if (!path_.isEmpty()) {
            ktOS::File folder(path_);
            (void)folder.remove(0);
        }
    }
    BrushSetWorkFolder(const BrushSetWorkFolder&) = delete;
    BrushSetWorkFolder& operator=(const BrushSetWorkFolder&) = delete;

    bool isMade() const { return !path_.isEmpty(); }
    const IString& path() const { return path_; }

private:
    IString path_;
};

// The text must be longer than the suffix, so a file called just ".xml" is no match and the
// subtraction cannot go below zero. For "set.XML" the lengths are 7 and 4, and the text from 3 on,
// ".XML", is equal without case.
bool endsWithNoCase(const IString& text, const char16_t* suffix) {
    const IString tail(suffix);
    return text.length() > tail.length() &&
           text.substr(text.length() - tail.length()).compareNoCase(tail) == 0;
}

// The XML of an unpacked brush set: "<base name of the archive>.xml", else
// the first file of the folder ending in ".xml".
IString brushSetXmlIn(const IString& folder, const IString& archivePath) {
    // "Inks.zip" gives "Inks.xml", the name an export puts into its zip. Once the archive has been
    // renamed the two differ, and the search through the folder takes over.
    IString named = ktOS::Filename(archivePath).baseName();
    named.append(u".xml");
    const IString path = ktOS::joinPath(folder, named);
    if (ktOS::exists(path.asWChar()))
        return path;
    ktIStringArray entries;
    ktOS::File directory(folder);
    if (directory.list(entries, true).isError())
        return IString();
    // The entry is returned without joining it to the folder, so this relies on list() yielding
    // paths that can be opened as they are.
    for (const IString& entry : entries)
        if (endsWithNoCase(entry, u".xml"))
            return entry;
    return IString();
}

} // namespace

bool TpBrushPresetLibrary::exportGroupTo(int32_t groupIndex, const IString& path) {
    if (!isGroupIndex(groupIndex))
        return false;
    TpSandboxService* sandbox = TpWinSandboxService::instance();
    if (!sandbox || !sandbox->beginSandboxAccess())
        return exportGroup(groupIndex, path);
    const IString staged = sandbox->sandboxPath(path);
    if (!exportGroup(groupIndex, staged))
        return false;
    const bool copied = !ktOS::copyFile(staged.asWChar(), path.asWChar(), true).isError();
    // The staged file goes only after the copy has succeeded, and failing to delete it does not
    // fail the export.
    if (copied)
        (void)ktOS::deleteFile(staged.asWChar());
    return copied;
}

bool TpBrushPresetLibrary::exportGroup(int32_t groupIndex, const IString& path) {
    const TpBrushPresetGroup* g = group(groupIndex);
    if (!g)
        return false;
    // The zip is built in this object's temporary file and takes the target's name only in
    // commit() at the end. The returns in between skip that commit, so a half-written set is not
    // put in place.
    ktAtomicFile target;
    if (!target.begin(path, false))
        return false;
    std::unique_ptr<ktZIPFile> archive(
        ktZIPFile::open(IString(target.temporaryPath().asChar(), ktString::UTF8)));
    if (!archive || !archive->create())
        return false;

    // The XML is written where nobody else can place a file or a link
    // under its name: a folder made new for this export.
    BrushSetWorkFolder work;
    if (!work.isMade())
        return false;
    IString xmlName = ktOS::Filename(path).baseName();
    xmlName.append(u".xml");
    const IString xml = ktOS::joinPath(work.path(), xmlName);
    TpBrushPresetIO writer(false);
    if (!writer.saveGroup(*this, groupIndex, xml) || !archive->addFile(xml))
        return false;

    TpCustomBrushManager* textures = TpCustomBrushManager::instance();
    for (int32_t pos = 0; textures && pos < g->count(); ++pos) {
        const IString& name = g->memberAt(pos)->parameters.customBrushName;
        // The name is joined to the texture folders below, and one with a path in it could lead
        // out of them.
        if (!ktOS::isBareFileName(name))
            continue;
        IString file = ktOS::joinPath(textures->userTextureFolder(), name);
        if (!ktOS::exists(file.asWChar()))
            file = ktOS::joinPath(textures->installedTextureFolder(), name);
        // A texture missing from both folders, or one that another member
        // already put in, is left out; the set is still written.
        if (ktOS::exists(file.asWChar()))
            (void)archive->addFile(file);
    }
    if (!archive->close())
        return false;
    // The archive object works on the temporary file, so it is destroyed before the commit; on
    // Windows an open handle can keep a file from being renamed.
    archive.reset();
    return target.commit();
}

namespace {

// The texture of that name: the user's copy, else the installed one; empty
// when neither exists or the name is no bare file name.
IString brushTextureSource(const IString& name) {
    TpCustomBrushManager* textures = TpCustomBrushManager::instance();
    if (!textures || !ktOS::isBareFileName(name))
        return IString();
    IString file = ktOS::joinPath(textures->userTextureFolder(), name);
    if (!ktOS::exists(file.asWChar()))
        file = ktOS::joinPath(textures->installedTextureFolder(), name);
    return ktOS::exists(file.asWChar()) ? file : IString();
}

// A file that cannot be opened counts as different, so exportBrush asks before replacing it.
bool sameFileContent(const IString& a, const IString& b) {
    std::ifstream one(a.asUTF8(), std::ios::binary), two(b.asUTF8(), std::ios::binary);
    if (!one || !two)
        return false;
    std::istreambuf_iterator<char> end;
    // Both ends are passed, so the lengths count as well: "abc" and "abcd" differ although one
    // begins with the other.
    return std::equal(std::istreambuf_iterator<char>(one), end, std::istreambuf_iterator<char>(two),
                      end);
}

} // namespace

bool TpBrushPresetLibrary::exportBrushTo(const IString& name, const TpBrushParameters& parameters,
                                         const TpBrushParameters& defaults, const IString& path,
                                         ReplaceQuestion mayReplace, void* context) {
    if (path.isEmpty())
        return false;
    TpSandboxService* sandbox = TpWinSandboxService::instance();
    if (!sandbox || !sandbox->beginSandboxAccess())
        return exportBrush(name, parameters, defaults, path, mayReplace, context);
    const IString staged = sandbox->sandboxPath(path);
    if (!exportBrush(name, parameters, defaults, staged, mayReplace, context))
        return false;
    const bool copied = !ktOS::copyFile(staged.asWChar(), path.asWChar(), true).isError();
    if (copied)
        (void)ktOS::deleteFile(staged.asWChar());
    return copied;
}

bool TpBrushPresetLibrary::exportBrush(const IString& name, const TpBrushParameters& parameters,
                                       const TpBrushParameters& defaults, const IString& path,
                                       ReplaceQuestion mayReplace, void* context) {
    if (path.isEmpty())
        return false;
    const ktOS::Filename target(path);
    const IString base = target.baseName();
    TpBrushPresetIO writer(false);
    // Empty when the brush names no texture and also when the named one is not found. Either way
    // the brush is exported without a texture file and its parameters are saved unchanged.
    const IString texture = parameters.customBrushName.isEmpty()
                                ? IString()
                                : brushTextureSource(parameters.customBrushName);
    if (target.extension().compareNoCase(IString(u"zip")) != 0) {
        if (texture.isEmpty())
            return writer.saveBrush(name, parameters, defaults, path);
        // The texture goes beside the XML under the XML's own name, so the
        // pair travels together; an unrelated file of that name is only
        // replaced when the user agrees.
        IString textureName = base;
        textureName.append(u".tif");
        const IString copy = ktOS::joinPath(target.directory(), textureName);
        // A missing file, or one with the same bytes, is written without asking. Otherwise a null
        // mayReplace counts as a refusal, and the export ends before anything is written.
        if (ktOS::exists(copy.asWChar()) && !sameFileContent(texture, copy) &&
            (!mayReplace || !mayReplace(context, copy)))
            return false;
        ktAtomicFile placed;
        if (!placed.begin(copy, false))
            return false;
        if (ktOS::copyFile(texture.asUTF8(), placed.temporaryPath().asChar(), true).isError() ||
            !placed.commit())
            return false;
        // For "Ink.xml" the texture was placed as "Ink.tif", so the XML has to name "Ink.tif" too.
        // The change is made in a copy, which leaves the caller's parameters alone.
        TpBrushParameters renamed = parameters;
        renamed.customBrushName = textureName;
        return writer.saveBrush(name, renamed, defaults, path);
    }
    ktAtomicFile placed;
    if (!placed.begin(path, false))
        return false;
    std::unique_ptr<ktZIPFile> archive(
        ktZIPFile::open(IString(placed.temporaryPath().asChar(), ktString::UTF8)));
    if (!archive || !archive->create())
        return false;
    // The XML is written where nobody else can place a file or a link under
    // its name: a folder made new for this export.
    BrushSetWorkFolder work;
    if (!work.isMade())
        return false;
    IString xmlName = base;
    xmlName.append(u".xml");
    const IString xml = ktOS::joinPath(work.path(), xmlName);
    if (!writer.saveBrush(name, parameters, defaults, xml) || !archive->addFile(xml))
        return false;
    // In a zip the texture keeps its own name. Unlike in exportGroup, a texture that cannot be
    // added fails the export.
    if (!texture.isEmpty() && !archive->addFile(texture))
        return false;
    if (!archive->close())
        return false;
    archive.reset();
    return placed.commit();
}

// Works on the groups from firstGroup to the end, the ones importGroups has just appended. On
// failure it takes back the texture copies but leaves the groups, which importGroups then deletes.
bool TpBrushPresetLibrary::adoptImportedPresets(int32_t firstGroup, const IString& sourceFolder) {
    changed_ = true;
    TpCustomBrushManager* textures = TpCustomBrushManager::instance();
    std::vector<IString> copies;
    for (int32_t i = firstGroup; i < groupCount(); ++i) {
        TpBrushPresetGroup* g = group(i);
        for (int32_t pos = 0; pos < g->count(); ++pos) {
            TpBrushPreset* preset = g->memberAt(pos);
            IString& name = preset->parameters.customBrushName;
            if (!name.isEmpty()) {
                const IString newName = textures ? textures->newTextureName() : IString();
                if (!textures || !TpCustomBrushManager::copyTextureFile(
                                     name, newName, textures->userTextureFolder(), sourceFolder)) {
                    // Without a texture manager the first preset that names a texture ends up here
                    // while copies is still empty, so the null pointer is not used.
                    for (const IString& copy : copies)
                        textures->deleteTexture(copy);
                    return false;
                }
                copies.push_back(newName);
                name = newName;
            }
            // This comes after the renaming so that the defaults name the copied texture too, not
            // the name used in the imported file.
            preset->defaultParameters = preset->parameters;
        }
    }
    return true;
}

bool TpBrushPresetLibrary::importGroups(const IString& path) {
    changed_ = true;
    const bool isArchive = ktOS::Filename(path).extension().compareNoCase(IString(u"zip")) == 0;
    // The reader's groups are expected at the end of the list, so the old count is the index of
    // the first new one and the size the clean-up loops return to.
    const int32_t before = groupCount();
    TpBrushPresetIO reader(true);
    // Declared outside the if because adoptImportedPresets still copies textures out of this
    // folder; inside it, the folder would be gone at the closing brace.
    std::unique_ptr<BrushSetWorkFolder> work;
    IString xml = path;
    IString textureFolder = ktOS::Filename(path).directory();
    if (isArchive) {
        work = std::make_unique<BrushSetWorkFolder>();
        std::unique_ptr<ktZIPFile> archive(ktZIPFile::open(path));
        if (!work->isMade() || !archive || !archive->extractAll(work->path()))
            return false;
        xml = brushSetXmlIn(work->path(), path);
        textureFolder = work->path();
        if (xml.isEmpty())
            return false;
    }
    (void)reader.loadFrom(*this, xml);
    if (!adoptImportedPresets(before, textureFolder)) {
        while (groupCount() > before)
            (void)deleteGroup(groupCount() - 1);
        return false;
    }
    // The result of loadFrom is dropped, so success is judged here: one new group with a preset in
    // it is enough.
    for (int32_t i = before; i < groupCount(); ++i)
        if (presetCount(i) > 0)
            return true;
    // Nothing usable was read: no empty group is left behind for it.
    while (groupCount() > before)
        (void)deleteGroup(groupCount() - 1);
    return false;
}

bool TpBrushPresetLibrary::importGroupsAfter(const IString& path, int32_t index) {
    changed_ = true;
    if (!importGroups(path))
        return false;
    const int32_t to = index + 1;
    if (to >= 0 && to < groupCount()) {
        // With 4 groups and index 1, one imported group arrives at 4 and moves to 2. The check
        // above is made before pop_back(), so "to" is at most the shortened size and begin() + to
        // stays valid. An index out of range leaves the group at the end.
        std::unique_ptr<TpBrushPresetGroup> last = std::move(groups_.back());
        groups_.pop_back();
        groups_.insert(groups_.begin() + to, std::move(last));
    }
    return true;
}

bool TpBrushPresetLibrary::importIntoGroup(const IString& path, int32_t index) {
    changed_ = true;
    if (!importGroupsAfter(path, index))
        return false;
    TpBrushPresetGroup* into = group(index);
    TpBrushPresetGroup* from = group(index + 1);
    if (!into || !from)
        return true;
    while (!into->isFull() && from->count() > 0) {
        // The reference keeps the preset alive while it is in neither group, and taking position 0
        // each time keeps the order. With room for two and five presets imported, two move and
        // three stay in the group after this one.
        kt::RefPtr<TpBrushPreset> moved = from->presetAt(0);
        (void)from->removeAt(0);
        into->append(moved.get());
    }
    if (from->count() == 0)
        (void)deleteGroup(index + 1);
    return true;
}
