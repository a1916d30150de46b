/*
 * Owns the groups and the quick group and answers queries about presets by id, media type or group
 * position. An id is resolved through presetsById_, while each group keeps its own ordered
 * references to its presets and the quick group is a plain list of ids. Queries for an unknown id
 * or group mostly return a neutral value, but some calls by position need valid indexes. Edits to
 * groups and the quick group record themselves in changed_. The XML written at the end is what the
 * content handler reads back through addGroup, the group setters and addToQuickGroup.
 */
#include "Application/Presets/TpBrushPresetLibrary.h"

#include "Application/BrushTool/Model/BrushLabels.h"
#include "Application/Presets/TpPresetCommands.h"
#include "Application/Presets/TpPresetText.h"
#include "Application/Shell/TpCustomBrushManager.h"
#include "Components/Base/OS/ktOSFilename.h"
#include "Components/Base/OS/ktResourceManager.h"
#include "Components/Base/Values/ktXMLConversions.h"
#include "Components/Base/Values/ktXMLXMLWriter.h"

#include <algorithm>

using ktString::IString;

namespace {

// While this is null, copyTexture copies the texture file itself.
TpBrushPresetLibrary::TextureImporter gTextureImporter = nullptr;

constexpr int32_t kLibraryDoItYourself = 23;

IString localizedLibraryText(const char16_t* english) {
    return ktResourceManager::instance()->localizedString(IString(english));
}

} // namespace

TpBrushPresetLibrary& TpBrushPresetLibrary::instance() {
    // The library is built on the first call, and its tool presets with it, so whatever
    // buildToolPresets uses must be ready by then.
    static TpBrushPresetLibrary library;
    return library;
}

void TpBrushPresetLibrary::setTextureImporter(TextureImporter importer) {
    gTextureImporter = importer;
}

bool TpBrushPresetLibrary::copyTexture(const IString& name, const IString& type, IString& copied) {
    if (gTextureImporter)
        return gTextureImporter(name, type, copied);
    // Without an importer of the brush editor's, the texture file itself is
    // copied into the user's folder: a copied preset must not share a file
    // that editing the original would change.
    TpCustomBrushManager* textures = TpCustomBrushManager::instance();
    IString path;
    if (!textures || !textures->findTextureFile(name, path))
        return false;
    const IString newName = textures->newTextureName();
    if (!TpCustomBrushManager::copyTextureFile(name, newName, textures->userTextureFolder(),
                                               ktOS::Filename(path).directory()))
        return false;
    // Set only after the file has been copied, so a failure on this path leaves the caller's value
    // alone.
    copied = newName;
    return true;
}

TpBrushPresetLibrary::TpBrushPresetLibrary() {
    buildToolPresets();
}

TpBrushPresetLibrary::~TpBrushPresetLibrary() = default;

// ---------------------------------------------------------------------------
// Queries by preset id

TpBrushPreset* TpBrushPresetLibrary::presetById(int32_t id) const {
    // The pointer is borrowed. A caller that keeps it past an edit of the library must take its
    // own reference.
    auto it = presetsById_.find(id);
    return it == presetsById_.end() ? nullptr : it->second.get();
}

bool TpBrushPresetLibrary::hasPreset(int32_t id) const {
    return presetById(id) != nullptr;
}

TpBrushParameters TpBrushPresetLibrary::getParameters(int32_t id) const {
    const TpBrushPreset* preset = presetById(id);
    // An unknown id gives the parameters of defaultPreset_, so the result alone does not show
    // whether the preset exists; hasPreset does.
    return preset ? preset->parameters : defaultPreset_.parameters;
}

TpBrushParameters TpBrushPresetLibrary::getDefaultParameters(int32_t id) const {
    const TpBrushPreset* preset = presetById(id);
    return preset ? preset->defaultParameters : defaultPreset_.defaultParameters;
}

IString TpBrushPresetLibrary::mediaTypeKey(int32_t id) const {
    const TpBrushPreset* preset = presetById(id);
    return preset ? preset->mediaTypeKey() : IString();
}

IString TpBrushPresetLibrary::typeName(int32_t id) const {
    const TpBrushPreset* preset = presetById(id);
    return preset ? preset->typeName() : IString();
}

bool TpBrushPresetLibrary::isFloodFill(int32_t id) const {
    // An unknown id has an empty key, which matches no media type, so this and the three tests
    // below return false for it.
    return mediaTypeKey(id) == IString(u"floodFill");
}

bool TpBrushPresetLibrary::isFloodFillAll(int32_t id) const {
    return mediaTypeKey(id) == IString(u"floodFillAll");
}

bool TpBrushPresetLibrary::isBlur(int32_t id) const {
    return mediaTypeKey(id) == IString(u"blur");
}

bool TpBrushPresetLibrary::isSharpen(int32_t id) const {
    return mediaTypeKey(id) == IString(u"sharpen");
}

bool TpBrushPresetLibrary::isToolPresetId(int32_t id) const {
    // The unsigned cast covers both bounds in one test: -1 becomes 4294967295 and fails, leaving
    // ids 0 to 22.
    return hasPreset(id) && static_cast<uint32_t>(id) < 23u;
}

bool TpBrushPresetLibrary::isTexturePresetId(int32_t id) const {
    // Both bounds are exclusive, so the ids are 201 to 399.
    return hasPreset(id) && id > 200 && id < 400;
}

bool TpBrushPresetLibrary::isInQuickGroup(int32_t id) const {
    // A listed id counts only while the library still has its preset.
    return hasPreset(id) &&
           std::find(quickGroup_.begin(), quickGroup_.end(), id) != quickGroup_.end();
}

int32_t TpBrushPresetLibrary::groupIndexOf(int32_t id) const {
    // A preset may be in several groups; the first one in library order is returned.
    for (int32_t i = 0; i < groupCount(); ++i)
        if (groups_[i]->indexOfId(id) >= 0)
            return i;
    return -1;
}

bool TpBrushPresetLibrary::canDragOut(int32_t id) const {
    // For a preset in several groups, the first group alone decides.
    const int32_t i = groupIndexOf(id);
    return i >= 0 && groups_[i]->allowsDragOut;
}

void TpBrushPresetLibrary::iconNames(int32_t id, IString& normal, IString& hover,
                                     IString& pressed) const {
    if (const TpBrushPreset* preset = presetById(id))
        preset->iconNames(normal, hover, pressed);
}

IString TpBrushPresetLibrary::displayName(int32_t id) const {
    const TpBrushPreset* preset = presetById(id);
    IString name;
    // Stays -1 when there is no preset, and is passed on as -1 to mediaTypeDisplayName below.
    int32_t mediaType = -1;
    if (preset) {
        mediaType = preset->parameters.mediaType;
        name = preset->parameters.personalizedName;
        if (name.isEmpty())
            name = preset->displayName();
    }
    // This made-up name is the last resort, used when the preset is missing or gave an empty name.
    // The comparison is unsigned, so a negative id such as -1 counts as a very large one and
    // passes too.
    if (name.isEmpty() && static_cast<uint32_t>(id) >= static_cast<uint32_t>(kFirstCustomId)) {
        // Media type 23 goes without the "Custom " prefix and shows its media type name alone.
        if (mediaType != kLibraryDoItYourself)
            name = localizedLibraryText(u"Custom ");
        name.append(mediaTypeDisplayName(mediaType));
    }
    return name;
}

IString TpBrushPresetLibrary::defaultNameForType(int32_t mediaType) const {
    // Answered directly, so this name does not depend on a preset being registered for media type
    // 23.
    if (mediaType == kLibraryDoItYourself)
        return localizedLibraryText(u"Do-It-Yourself Brush");
    const TpBrushPreset* preset = presetForMediaType(mediaType);
    return preset ? preset->displayName() : IString();
}

TpBrushPreset* TpBrushPresetLibrary::presetForMediaType(int32_t mediaType) const {
    auto it = presetsByMediaType_.find(mediaType);
    return it == presetsByMediaType_.end() ? nullptr : it->second.get();
}

// ---------------------------------------------------------------------------
// Queries by group index

TpBrushPresetGroup* TpBrushPresetLibrary::group(int32_t i) const {
    // The index check that the calls below rely on: a null result becomes their empty, zero or
    // false answer. The pointer is borrowed and ends with the group.
    return isGroupIndex(i) ? groups_[i].get() : nullptr;
}

IString TpBrushPresetLibrary::groupName(int32_t i) const {
    const TpBrushPresetGroup* g = group(i);
    return g ? g->displayName() : IString();
}

int32_t TpBrushPresetLibrary::presetCount(int32_t i) const {
    const TpBrushPresetGroup* g = group(i);
    return g ? g->count() : 0;
}

int32_t TpBrushPresetLibrary::maxCount(int32_t i) const {
    const TpBrushPresetGroup* g = group(i);
    return g ? g->maxCount : 0;
}

bool TpBrushPresetLibrary::isCollapsed(int32_t i) const {
    const TpBrushPresetGroup* g = group(i);
    return g && g->collapsed;
}

bool TpBrushPresetLibrary::acceptsDrop(int32_t i) const {
    const TpBrushPresetGroup* g = group(i);
    return g && g->acceptsDrop;
}

bool TpBrushPresetLibrary::allowsDragOut(int32_t i) const {
    const TpBrushPresetGroup* g = group(i);
    return g && g->allowsDragOut;
}

bool TpBrushPresetLibrary::isFull(int32_t i) const {
    // Index -1 stands for the list of groups itself, which is full at kMaxGroups or beyond. Any
    // other bad index counts as not full.
    if (i == -1)
        return groupCount() >= kMaxGroups;
    const TpBrushPresetGroup* g = group(i);
    return g && g->isFull();
}

bool TpBrushPresetLibrary::isCompletelyFull() const {
    for (const auto& g : groups_)
        if (!g->isFull())
            return false;
    // Every group being full is not enough, as a new group could still take presets. With no
    // groups at all, this test alone decides. A group above its maxCount is not full by isFull, so
    // it makes the result false.
    return isFull(-1);
}

bool TpBrushPresetLibrary::groupHasQuickGroupPreset(int32_t i) const {
    const TpBrushPresetGroup* g = group(i);
    if (!g)
        return false;
    for (int32_t pos = 0; pos < g->count(); ++pos)
        if (std::find(quickGroup_.begin(), quickGroup_.end(), g->memberAt(pos)->cmdId()) !=
            quickGroup_.end())
            return true;
    return false;
}

TpBrushParameters TpBrushPresetLibrary::parametersAt(int32_t i, int32_t pos) const {
    // Neither index is checked here or in cmdIdAt: the caller must make sure that i is a group
    // index and that pos lies between 0 and presetCount(i) - 1.
    return groups_[i]->memberAt(pos)->parameters;
}

int32_t TpBrushPresetLibrary::cmdIdAt(int32_t i, int32_t pos) const {
    return groups_[i]->memberAt(pos)->cmdId();
}

void TpBrushPresetLibrary::iconNamesAt(int32_t i, int32_t pos, IString& normal, IString& hover,
                                       IString& pressed) const {
    // Only the group index is checked; pos must still be a valid position within that group.
    if (const TpBrushPresetGroup* g = group(i))
        g->memberAt(pos)->iconNames(normal, hover, pressed);
}

bool TpBrushPresetLibrary::findGroup(const IString& name, int32_t& index) const {
    for (int32_t i = 0; i < groupCount(); ++i) {
        // Compares the internal name, not the shown one, so two groups may show the same text. The
        // index is written only on a match, and callers keep their own value otherwise.
        if (groups_[i]->name.compareNoCase(name) == 0) {
            index = i;
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// Group editing

IString TpBrushPresetLibrary::makeUniqueGroupName(const IString& name) const {
    int32_t found = 0;
    // `found` only satisfies findGroup's signature; its value is not used.
    if (!name.isEmpty() && !findGroup(name, found))
        return name;
    const IString pattern = localizedLibraryText(u"Set %02d");
    // Takes the lowest free number: with "Set 01" and "Set 03" present the result is "Set 02". A
    // translated pattern must keep its number field, because otherwise each candidate would be the
    // same text and a taken one would never be passed.
    for (int32_t n = 1;; ++n) {
        IString candidate;
        candidate.format(pattern, n);
        if (!findGroup(candidate, found))
            return candidate;
    }
}

std::unique_ptr<TpBrushPresetGroup> TpBrushPresetLibrary::newGroup(const IString& name) const {
    auto g = std::make_unique<TpBrushPresetGroup>();
    // The name is unique only among the groups already in the library, so the caller has to insert
    // this group before making another.
    g->name = makeUniqueGroupName(name);
    g->acceptsDrop = true;
    g->allowsDragOut = true;
    return g;
}

bool TpBrushPresetLibrary::addGroup(const IString& name, int32_t& index, bool reuseExisting) {
    // When a group is reused, findGroup has already set the index, and nothing is marked as
    // changed.
    if (reuseExisting && findGroup(name, index))
        return true;
    // Appending leaves the indexes of existing groups as they are. The limit kMaxGroups is not
    // tested here; isFull(-1) answers that question.
    groups_.push_back(newGroup(name));
    index = groupCount() - 1;
    changed_ = true;
    return true;
}

bool TpBrushPresetLibrary::insertGroup(const IString& name, int32_t afterIndex,
                                       bool reuseExisting) {
    int32_t existing = 0;
    if (reuseExisting && findGroup(name, existing))
        return true;
    // Clamping accepts positions outside the list: with three groups, -1 inserts at the front, 0
    // after the first group, and both 2 and 10 at the end. Groups from that place on move up by
    // one index.
    const int32_t at = std::clamp(afterIndex + 1, 0, groupCount());
    groups_.insert(groups_.begin() + at, newGroup(name));
    changed_ = true;
    return true;
}

bool TpBrushPresetLibrary::renameGroup(int32_t i, const IString& displayName) {
    TpBrushPresetGroup* g = group(i);
    if (!g)
        return false;
    // Cleaned before the comparison, so that a text equal to the stored one once cleaned does not
    // count as a change.
    const IString clean = removeXmlSpecialChars(displayName);
    if (g->displayNameText != clean) {
        g->setDisplayName(clean);
        changed_ = true;
    }
    return true;
}

bool TpBrushPresetLibrary::setCollapsed(int32_t i, bool collapsed) {
    TpBrushPresetGroup* g = group(i);
    if (!g)
        return false;
    // Setting the value it already has must not mark the library as changed.
    if (g->collapsed != collapsed) {
        g->collapsed = collapsed;
        changed_ = true;
    }
    return true;
}

bool TpBrushPresetLibrary::setMaxCount(int32_t i, int32_t count) {
    TpBrushPresetGroup* g = group(i);
    if (!g)
        return false;
    // Lowering the limit removes no presets. A group left with more than the new limit then
    // reports that it is not full.
    if (g->maxCount != count) {
        g->maxCount = count;
        changed_ = true;
    }
    return true;
}

bool TpBrushPresetLibrary::deleteGroup(int32_t i) {
    TpBrushPresetGroup* g = group(i);
    if (!g)
        return false;
    for (int32_t pos = 0; pos < g->count(); ++pos) {
        // The group's own reference keeps the preset alive after the map entry is erased, so this
        // reference stays valid for the command call. That is why the group itself is erased last.
        const TpBrushPreset& preset = *g->memberAt(pos);
        presetsById_.erase(preset.cmdId());
        (void)leavePresetCommand(commandIdOf(preset));
    }
    // This destroys the group, so `g` must not be used afterwards, and the groups behind it move
    // down by one index.
    groups_.erase(groups_.begin() + i);
    changed_ = true;
    return true;
}

// ---------------------------------------------------------------------------
// Quick group

bool TpBrushPresetLibrary::addToQuickGroup(int32_t id) {
    // Only ids of existing presets are accepted. An id that is already listed is not refused and
    // is added again.
    if (!hasPreset(id))
        return false;
    quickGroup_.push_back(id);
    changed_ = true;
    return true;
}

bool TpBrushPresetLibrary::replaceInQuickGroup(int32_t newId, int32_t oldId) {
    if (!hasPreset(newId))
        return false;
    auto old = std::find(quickGroup_.begin(), quickGroup_.end(), oldId);
    // Nothing to replace counts as success and leaves the list unchanged.
    if (old == quickGroup_.end())
        return true;
    // The new id was there already: the two entries change places.
    auto already = std::find(quickGroup_.begin(), quickGroup_.end(), newId);
    *old = newId;
    // Both positions were looked up before the write above; a search after it could stop at the
    // entry just written. In 3 5 8, putting 8 in place of 3 gives 8 5 3. When the two ids are
    // equal, both iterators are the same and nothing is swapped.
    if (already != quickGroup_.end() && already != old)
        *already = oldId;
    changed_ = true;
    return true;
}

bool TpBrushPresetLibrary::moveQuickBrush(int32_t id, int32_t beforeId) {
    if (id == beforeId)
        return false;
    auto moving = std::find(quickGroup_.begin(), quickGroup_.end(), id);
    if (moving == quickGroup_.end())
        return false;
    // Here -1 means the end of the list. The target is checked before anything is erased, so a
    // refused move leaves the list as it was.
    if (beforeId != -1 &&
        std::find(quickGroup_.begin(), quickGroup_.end(), beforeId) == quickGroup_.end())
        return false;
    quickGroup_.erase(moving);
    // Looked up only now, because the erase invalidates iterators at and behind the erased place.
    // Moving 4 before 2 in 1 2 3 4 leaves 1 2 3 and then gives 1 4 2 3.
    auto target = beforeId == -1 ? quickGroup_.end()
                                 : std::find(quickGroup_.begin(), quickGroup_.end(), beforeId);
    quickGroup_.insert(target, id);
    changed_ = true;
    return true;
}

// ---------------------------------------------------------------------------
// Files

bool TpBrushPresetLibrary::writeGroups(ktXML::XMLWriter& writer) const {
    bool ok = writer.startElement(u"groups");
    for (int32_t i = 0; ok && i < groupCount(); ++i)
        ok = groups_[i]->writeXml(writer);
    // The quick group has to follow the groups: on reading, addToQuickGroup refuses ids whose
    // presets have not been loaded yet.
    ok = ok && writer.endElement() && writer.startElement(u"quickGroup");
    // Ids are written as unsigned and cast back by the content handler, so -1 would be written as
    // 4294967295 and return as -1.
    for (size_t i = 0; ok && i < quickGroup_.size(); ++i)
        ok = writer.startElement(u"cmdId") &&
             writer.attribute(u"value", ktXML::formatUInt(static_cast<uint32_t>(quickGroup_[i]))) &&
             writer.endElement();
    return ok && writer.endElement();
}

bool TpBrushPresetLibrary::writeGroup(int32_t i, ktXML::XMLWriter& writer) const {
    const TpBrushPresetGroup* g = group(i);
    // A bad index looks the same as a failed write here, so a caller that must tell them apart has
    // to check the index first, as saveGroup does.
    return g && g->writeXml(writer);
}
