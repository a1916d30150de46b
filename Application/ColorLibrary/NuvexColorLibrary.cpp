/*
 * Builds the colour tree from two XML texts and keeps the current colour, category and group
 * selection in step. The constructors register the library and call build, which parses both
 * texts, makes the two categories, loads the custom colours and finally links complementary
 * colours. Later calls work on that tree: groups are found by name, colours by name or index, and
 * a selection made in one category is repeated by position in the other. currentEntry_ and
 * complementary_ hold plain pointers to entries of the tree, so code that moves or deletes entries
 * must keep them valid.
 */
#include "Application/ColorLibrary/NuvexColorLibrary.h"

#include "Application/ColorLibrary/NuvexColorEntry.h"
#include "Application/ColorLibrary/NuvexColorGroupNode.h"
#include "Application/ColorLibrary/NuvexColorGroupPresetsXMLContentHandler.h"
#include "Application/ColorLibrary/NuvexColorPresetsXMLContentHandler.h"
#include "Application/ColorLibrary/TpNuvexLibraryHooks.h"

#include "Components/Base/OS/ktResourceManager.h"
#include "Components/Base/Values/ktXMLSAXErrorHandler.h"
#include "Components/Base/Values/ktXMLSAXXMLReader.h"

#include <algorithm>
#include <cstdio>
#include <memory>

using ktString::IString;

namespace {

// These names also label parse failures when the texts were passed to the constructor directly.
const char16_t* const kCatalogueResource = u"NuvexColors.xml";
const char16_t* const kGroupsResource = u"NuvexColorGroups_Atlas.xml";

// Both constructors call this before they finish, so the vector is complete before the static
// library of instance() and is destroyed after it. The destructor can therefore still take the
// library off the list at program exit.
std::vector<NuvexColorLibrary*>& liveLibraries() {
    static std::vector<NuvexColorLibrary*> libraries;
    return libraries;
}

IString nuvexResourceText(const IString& name) {
    if (nuvexLibraryHooks().loadResourceText)
        return nuvexLibraryHooks().loadResourceText(name);
    return ktResourceManager::instance()->loadText(name);
}

// Errors of the built-in resources are the program's own faults: they go to
// standard error, and the user sees a library without those colours.
class NuvexQuietErrorHandler : public ktXML::SAXErrorHandler {
public:
    bool error(const ktXML::SAXLocator&, const IString&) override { return false; }
    // Only this message is kept for parseText to print; the texts given to error and warning are
    // dropped.
    void fatalError(const ktXML::SAXLocator&, const IString& message) override {
        message_ = message;
    }
    bool warning(const ktXML::SAXLocator&, const IString&) override { return true; }
    IString message_;
};

} // namespace

NuvexColorLibrary::NuvexColorLibrary() {
    // Registered before build, so that active() already answers with this library while its
    // entries are being made.
    liveLibraries().push_back(this);
    build(nuvexResourceText(kCatalogueResource), nuvexResourceText(kGroupsResource));
}

NuvexColorLibrary::NuvexColorLibrary(const IString& catalogueText, const IString& groupsText) {
    liveLibraries().push_back(this);
    build(catalogueText, groupsText);
}

NuvexColorLibrary::~NuvexColorLibrary() {
    // These are plain pointers to entries, so they are dropped before the nodes that lead to those
    // entries are deleted.
    complementary_.clear();
    currentEntry_ = nullptr;
    for (auto& [name, node] : topLevel_)
        delete node;
    topLevel_.clear();
    auto& live = liveLibraries();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

NuvexColorLibrary& NuvexColorLibrary::instance() {
    static NuvexColorLibrary library;
    return library;
}

NuvexColorLibrary* NuvexColorLibrary::active() {
    const auto& live = liveLibraries();
    return live.empty() ? nullptr : live.back();
}

bool NuvexColorLibrary::parseText(const IString& resourceName, const IString& text,
                                  ktXML::SAXContentHandler& handler) {
    std::unique_ptr<ktXML::SAXXMLReader> reader(ktXML::createSAXXMLReader());
    if (!reader)
        return false;
    NuvexQuietErrorHandler errors;
    reader->contentHandler = &handler;
    reader->errorHandler = &errors;
    const bool ok = reader->parseString(text);
    // The reader is declared before errors and so outlives it. Clearing both pointers keeps it
    // from holding the address of a destroyed handler.
    reader->contentHandler = nullptr;
    reader->errorHandler = nullptr;
    if (!ok)
        std::fprintf(
            stderr, "NuvexColorLibrary: the resource %s is not a well-formed document%s%s\n",
            resourceName.asUTF8(), errors.message_.isEmpty() ? "" : ": ", errors.message_.asUTF8());
    return ok;
}

bool NuvexColorLibrary::parseResource(const IString& resourceName,
                                      ktXML::SAXContentHandler& handler) {
    return parseText(resourceName, nuvexResourceText(resourceName), handler);
}

// The order matters. Both lists must be read before buildCategory looks up numbers, catalogue
// colours must have their indexes before loadCustomColors checks stored ones against them, and
// buildComplementaries needs the finished categories. A text that fails to parse does not stop the
// build: whatever its handler read before the break is used.
void NuvexColorLibrary::build(const IString& catalogueText, const IString& groupsText) {
    {
        NuvexColorPresetsXMLContentHandler handler;
        (void)parseText(kCatalogueResource, catalogueText, handler);
        catalogue_ = handler.catalogue();
    }
    {
        NuvexColorGroupPresetsXMLContentHandler handler;
        (void)parseText(kGroupsResource, groupsText, handler);
        groupPresets_ = handler.groups();
    }
    for (const char16_t* name : {u"Illustration", u"Design"}) {
        NuvexColorGroupNode* category = findGroup(name);
        if (!category) {
            ktColor black;
            black.setBytes(0, 0, 0, 255);
            category = new NuvexColorGroupNode(name, black, IString());
        }
        buildCategory(*category);
        if (category->childCount() > 0)
            category->childAt(0)->setSelected(true);
        addTopLevelGroup(category);
    }
    loadCustomColors();
    buildComplementaries(u"Illustration");
    buildComplementaries(u"Design");
}

void NuvexColorLibrary::buildCategory(NuvexColorGroupNode& category) {
    for (const NuvexColorGroupPreset& group : groupPresets_) {
        if (group.category != category.name())
            continue;
        auto* child = new NuvexColorGroupNode(group.name, group.color(), IString());
        category.addChild(child);
        for (const IString& number : group.colors) {
            auto found = catalogue_.find(number);
            // A number the catalogue lacks is left out and uses up no index.
            if (found == catalogue_.end())
                continue;
            const NuvexColorPreset& colour = found->second;
            auto* entry = new NuvexColorEntry(number, group.name, IString(), true, false);
            entry->setColor(colour.color());
            // The counter starts at 20000 and is raised before it is returned, so the first colour
            // gets 20001. A number listed in several groups gets a separate entry and index in
            // each.
            entry->setIndex(nextIndex());
            entry->setColorName(colour.name);
            child->addEntry(entry);
        }
    }
}

void NuvexColorLibrary::buildComplementaries(const IString& categoryName) {
    NuvexColorGroupNode* category = findGroup(categoryName);
    if (!category)
        return;
    for (const auto& [number, preset] : catalogue_)
        if (!preset.complementary.empty())
            linkComplementaries(*category, preset);
}

void NuvexColorLibrary::linkComplementaries(NuvexColorGroupNode& category,
                                            const NuvexColorPreset& preset) {
    NuvexColorEntry* entry = category.findEntry(preset.number);
    // Entries are the keys, not numbers, because each category has its own entry for the same
    // colour. An entry that already has a list keeps it.
    if (!entry || complementary_.count(entry))
        return;
    std::vector<NuvexColorEntry*>& list = complementary_[entry];
    // The cap counts listed numbers, not entries found: with seven numbers, only the first five
    // are tried, and if one of those is absent from the category the list holds four. It can also
    // end up empty.
    const size_t n = std::min<size_t>(5, preset.complementary.size());
    for (size_t i = 0; i < n; ++i)
        if (NuvexColorEntry* other = category.findEntry(preset.complementary[i]))
            list.push_back(other);
}

NuvexColorGroupNode* NuvexColorLibrary::currentCategory() const {
    if (categoryMode_ == 1)
        return findGroup(u"Illustration");
    if (categoryMode_ == 2)
        return findGroup(u"Design");
    return nullptr;
}

NuvexColorGroupNode* NuvexColorLibrary::findGroup(const IString& name) const {
    // A top-level name wins over a nested group of the same name. Among nested groups, the first
    // match in map order is returned.
    auto it = topLevel_.find(name);
    if (it != topLevel_.end())
        return it->second;
    for (const auto& [topName, node] : topLevel_)
        if (NuvexColorGroupNode* found = node->findNode(name))
            return found;
    return nullptr;
}

NuvexColorEntry* NuvexColorLibrary::findEntryByName(const IString& presetName) const {
    for (const auto& [name, node] : topLevel_)
        if (NuvexColorEntry* entry = node->findEntry(presetName))
            return entry;
    return nullptr;
}

namespace {

// Searches the node and one level below it, which fits the tree: categories keep their entries in
// child groups, while the custom group holds its entries directly.
NuvexColorEntry* nuvexEntryInNodeOrChildren(const NuvexColorGroupNode& node, int32_t index) {
    if (NuvexColorEntry* entry = node.entryByIndex(index))
        return entry;
    for (const auto& [name, child] : node.childrenByName())
        if (NuvexColorEntry* entry = child->entryByIndex(index))
            return entry;
    return nullptr;
}

} // namespace

NuvexColorEntry* NuvexColorLibrary::findEntryByIndex(int32_t index, bool searchAll) const {
    if (NuvexColorGroupNode* category = currentCategory())
        if (NuvexColorEntry* entry = nuvexEntryInNodeOrChildren(*category, index))
            return entry;
    if (!searchAll)
        return nullptr;
    // Reaches the custom group, which currentCategory() does not return.
    for (const auto& [name, node] : topLevel_)
        if (NuvexColorEntry* entry = nuvexEntryInNodeOrChildren(*node, index))
            return entry;
    return nullptr;
}

void NuvexColorLibrary::addTopLevelGroup(NuvexColorGroupNode* node) {
    if (!node)
        return;
    NuvexColorGroupNode*& slot = topLevel_[node->name()];
    // The same node may be passed again, as loadCustomColors does for each colour it adds. Without
    // the comparison, that node would be deleted and its dead address stored.
    if (slot && slot != node)
        delete slot;
    slot = node;
}

void NuvexColorLibrary::selectGroup(int32_t position, NuvexColorGroupNode* category) {
    if (!category)
        category = currentCategory();
    if (!category)
        return;
    category->setSelected(false);
    category->selectChild(position);
    const bool illustration = category->name() == IString(u"Illustration");
    // The mode follows the category acted on, so passing "Design" while in mode 1 switches to mode
    // 2.
    categoryMode_ = illustration ? 1 : 2;
    NuvexColorGroupNode* other = findGroup(illustration ? u"Design" : u"Illustration");
    if (other && other != category)
        other->selectChild(position);
}

void NuvexColorLibrary::setCurrentEntry(NuvexColorEntry* entry) {
    // Only this part depends on a change. Setting the same entry again still runs the steps below,
    // which restore its group selection and category mode.
    if (entry != currentEntry_) {
        currentEntry_ = entry;
        followCurrentEntry();
    }
    if (!entry)
        return;
    NuvexColorGroupNode* group = findGroup(entry->group());
    NuvexColorGroupNode* parent = group ? group->parent() : nullptr;
    // An entry whose group is unknown or has no parent becomes current but leaves selection and
    // mode alone.
    if (!parent)
        return;
    parent->setSelected(false);
    group->setSelected(true);
    const bool illustration = parent->name() == IString(u"Illustration");
    categoryMode_ = illustration ? 1 : 2;
    NuvexColorGroupNode* other = findGroup(illustration ? u"Design" : u"Illustration");
    // Read after the group was selected above, so this is the new position: choosing the third
    // group here selects the third one in the other category too.
    if (other)
        other->selectChild(parent->selectedChildIndex());
}

void NuvexColorLibrary::followCurrentEntry() {
    // Unlike setCurrentEntry, this does not change the category mode: it moves the selection only
    // when the entry's group lies in the category already shown.
    if (!currentEntry_ || currentEntry_->group() == IString(u"Custom"))
        return;
    NuvexColorGroupNode* group = findGroup(currentEntry_->group());
    NuvexColorGroupNode* category = currentCategory();
    if (group && category && group->parent() == category) {
        category->setSelected(false);
        group->setSelected(true);
    }
}

const std::vector<NuvexColorEntry*>*
NuvexColorLibrary::complementaryColors(const NuvexColorEntry* entry) const {
    if (!entry)
        return nullptr;
    // A custom colour is looked up under the catalogue colour it was copied from, since its own
    // name is not in a category. The lookup uses the current category, so the answer can differ
    // between modes.
    const IString base = entry->baseColorName();
    const IString name = base.isEmpty() ? entry->presetName() : base;
    NuvexColorGroupNode* category = currentCategory();
    if (!category)
        return nullptr;
    NuvexColorEntry* own = category->findEntry(name);
    if (!own)
        return nullptr;
    auto it = complementary_.find(own);
    // Null means no list was made, whereas a linked colour whose complements were all absent gives
    // an empty list. The pointer leads into complementary_, so callers do not own it.
    return it == complementary_.end() ? nullptr : &it->second;
}

void NuvexColorLibrary::followCurrentIndex(NuvexColorGroupNode& node, int32_t index) {
    currentEntry_ = index < 0 ? nullptr : node.entryByIndex(index);
}

bool NuvexColorLibrary::removeCustomColor(const IString& groupName, int32_t index) {
    NuvexColorGroupNode* node = findGroup(groupName);
    if (!node)
        return false;
    const int32_t removed = node->positionOfIndex(index);
    if (removed < 0)
        return false;
    const auto& entries = node->entries();
    // Compares addresses only; currentEntry_ is read further down only if the node holds it. Its
    // index is taken before the removal, because afterwards the same entry may show another
    // colour.
    auto at = std::find(entries.begin(), entries.end(), currentEntry_);
    const bool currentInNode = at != entries.end();
    const int32_t currentIndex = currentInNode ? currentEntry_->index() : -1;
    if (!node->removeEntryByIndex(index))
        return false;
    // With 20103 removed and 20105 current, looking up 20105 finds the entry where that colour now
    // sits. If 20105 itself was removed, -1 clears the current entry.
    if (currentInNode)
        followCurrentIndex(*node, currentIndex == index ? -1 : currentIndex);
    return true;
}

bool NuvexColorLibrary::swapColors(const IString& groupName, int32_t a, int32_t b) {
    NuvexColorGroupNode* node = findGroup(groupName);
    if (!node)
        return false;
    const auto& entries = node->entries();
    const bool currentInNode =
        std::find(entries.begin(), entries.end(), currentEntry_) != entries.end();
    // The index identifies the colour across the swap: if 20101 is current and trades places with
    // 20102, looking up 20101 afterwards makes its new place current. A refused swap leaves the
    // current entry as it was.
    const int32_t currentIndex = currentInNode ? currentEntry_->index() : -1;
    if (!node->swapEntriesByIndex(a, b))
        return false;
    if (currentInNode)
        followCurrentIndex(*node, currentIndex);
    return true;
}
