/*
 * Keeps a tree of colour groups, where each node owns its entries and child nodes in ordered lists
 * and finds them by name through maps. Edits to the entries move colour values between fixed entry
 * objects, so a position keeps its preset name while its colour, index and display name change.
 * Selection runs along parent links: selecting goes up, clearing goes down.
 */
#include "Application/ColorLibrary/NuvexColorGroupNode.h"

#include "Application/ColorLibrary/NuvexColorEntry.h"

#include <memory>

using ktString::IString;

NuvexColorGroupNode::NuvexColorGroupNode() = default;

NuvexColorGroupNode::NuvexColorGroupNode(const IString& name, const ktColor& color,
                                         const IString& text)
    : name_(name), color_(color), text_(text) {}

NuvexColorGroupNode::~NuvexColorGroupNode() {
    // Deletes the whole subtree, so a node or entry that was added must not be deleted elsewhere
    // while it is still listed here.
    for (NuvexColorGroupNode* child : children_)
        delete child;
    for (NuvexColorEntry* entry : entries_)
        delete entry;
}

NuvexColorEntry* NuvexColorGroupNode::entryAt(int32_t position) const {
    return position >= 0 && position < entryCount() ? entries_[size_t(position)] : nullptr;
}

NuvexColorGroupNode* NuvexColorGroupNode::childAt(int32_t position) const {
    return position >= 0 && position < childCount() ? children_[size_t(position)] : nullptr;
}

NuvexColorGroupNode* NuvexColorGroupNode::childByName(const IString& name) const {
    auto it = childrenByName_.find(name);
    return it == childrenByName_.end() ? nullptr : it->second;
}

void NuvexColorGroupNode::addChild(NuvexColorGroupNode* node) {
    if (!node)
        return;
    node->parent_ = this;
    children_.push_back(node);
    // With two children of the same name, both stay in the list, but the map leads to the later
    // one.
    childrenByName_[node->name()] = node;
}

void NuvexColorGroupNode::addEntry(NuvexColorEntry* entry) {
    if (!entry)
        return;
    entries_.push_back(entry);
    // The key is the preset name at this moment; after a rename, rebuildEntryMap() is needed
    // before look-ups find the new name.
    entriesByName_[entry->presetName()] = entry;
}

void NuvexColorGroupNode::rebuildEntryMap() {
    entriesByName_.clear();
    for (NuvexColorEntry* entry : entries_)
        entriesByName_[entry->presetName()] = entry;
}

NuvexColorEntry* NuvexColorGroupNode::entryByIndex(int32_t index) const {
    // A missing index gives position -1, which entryAt() answers with none.
    return entryAt(positionOfIndex(index));
}

int32_t NuvexColorGroupNode::positionOfIndex(int32_t index) const {
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i]->index() == index)
            return int32_t(i);
    return -1;
}

NuvexColorEntry* NuvexColorGroupNode::findEntry(const IString& presetName) const {
    auto it = entriesByName_.find(presetName);
    if (it != entriesByName_.end())
        return it->second;
    for (const auto& [name, child] : childrenByName_)
        if (NuvexColorEntry* entry = child->findEntry(presetName))
            return entry;
    return nullptr;
}

NuvexColorGroupNode* NuvexColorGroupNode::findNode(const IString& name) const {
    // The direct children are all checked before any subtree, so a near match wins over a deeper
    // one.
    if (NuvexColorGroupNode* child = childByName(name))
        return child;
    for (const auto& [childName, child] : childrenByName_)
        if (NuvexColorGroupNode* found = child->findNode(name))
            return found;
    return nullptr;
}

void NuvexColorGroupNode::setSelected(bool selected) {
    selected_ = selected;
    if (selected) {
        // Selects the ancestors too but leaves siblings as they are; selectChild() clears them
        // beforehand.
        if (parent_)
            parent_->setSelected(true);
    } else {
        for (NuvexColorGroupNode* child : children_)
            child->setSelected(false);
    }
}

void NuvexColorGroupNode::selectChild(int32_t position) {
    // Also clears this node, which is selected again below, either through the child's parent
    // chain or directly.
    setSelected(false);
    if (NuvexColorGroupNode* child = childAt(position))
        child->setSelected(true);
    else
        setSelected(true);
}

int32_t NuvexColorGroupNode::selectedChildIndex() const {
    for (size_t i = 0; i < children_.size(); ++i)
        if (children_[i]->selected_)
            return int32_t(i);
    // Passing this count to selectChild() selects the node itself, so the pair can save and
    // restore a selection.
    return childCount();
}

NuvexColorGroupNode* NuvexColorGroupNode::deepestSelected() {
    if (!selected_)
        return nullptr;
    if (children_.empty())
        return this;
    for (NuvexColorGroupNode* child : children_)
        if (NuvexColorGroupNode* found = child->deepestSelected())
            return found;
    // Selected, but with no selected child: the path ends here.
    return this;
}

void NuvexColorGroupNode::moveContents(NuvexColorEntry& to, const NuvexColorEntry& from) {
    // copyFrom() overwrites the preset name too, so it is saved and put back. The index and
    // enabled flag do move with the colour.
    const IString keep = to.presetName();
    to.copyFrom(from);
    to.setPresetName(keep);
}

bool NuvexColorGroupNode::swapEntriesAt(int32_t p, int32_t q) {
    NuvexColorEntry* a = entryAt(p);
    NuvexColorEntry* b = entryAt(q);
    if (p == q || !a || !b)
        return false;
    // A private preset holds the first colour while its position is overwritten; the registry gets
    // no extra preset.
    NuvexColorEntry scratch(IString(), IString(), IString(), true, false);
    scratch.copyFrom(*a);
    moveContents(*a, *b);
    moveContents(*b, scratch);
    rebuildEntryMap();
    return true;
}

bool NuvexColorGroupNode::swapEntriesByIndex(int32_t a, int32_t b) {
    const int32_t p = positionOfIndex(a);
    const int32_t q = positionOfIndex(b);
    if (p < 0 || q < 0)
        return false;
    return swapEntriesAt(p, q);
}

NuvexColorEntry* NuvexColorGroupNode::insertBefore(int32_t index, NuvexColorEntry* entry) {
    if (!entry)
        return nullptr;
    // Looked up before the new entry is appended, so that entry's own index cannot be taken for
    // the target.
    const int32_t k = positionOfIndex(index);
    if (k < 0) {
        // The node keeps its shape; the entry was handed over, so it goes.
        delete entry;
        return nullptr;
    }
    addEntry(entry);
    NuvexColorEntry scratch(IString(), IString(), IString(), true, false);
    scratch.copyFrom(*entry);
    // Runs from the end so that no colour is overwritten before it is copied. Inserting N at
    // position 1 of A, B, C gives A, B, C, N, then A, B, B, C, and finally A, N, B, C.
    for (int32_t i = entryCount() - 1; i > k; --i)
        moveContents(*entries_[size_t(i)], *entries_[size_t(i - 1)]);
    moveContents(*entries_[size_t(k)], scratch);
    rebuildEntryMap();
    // This is the object that already stood at the position, not the one passed in, which is now
    // the last.
    return entries_[size_t(k)];
}

bool NuvexColorGroupNode::removeEntryByIndex(int32_t index) {
    const int32_t k = positionOfIndex(index);
    if (k < 0)
        return false;
    // Removing position 0 of A, B, C copies forward to B, C, C; the last object is then dropped,
    // leaving B, C. Pointers to earlier entries stay valid but may show another colour.
    for (int32_t i = k; i < entryCount() - 1; ++i)
        moveContents(*entries_[size_t(i)], *entries_[size_t(i + 1)]);
    std::unique_ptr<NuvexColorEntry> last(entries_.back());
    entries_.pop_back();
    // A registry preset lives on after its entry, so it is switched off before the entry goes.
    last->setEnabled(false);
    rebuildEntryMap();
    return true;
}

void NuvexColorGroupNode::clearEntries() {
    for (NuvexColorEntry* entry : entries_) {
        // Must precede the delete, because the preset is reached through the entry.
        entry->setEnabled(false);
        delete entry;
    }
    entries_.clear();
    entriesByName_.clear();
}
