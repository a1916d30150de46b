#pragma once

#include "Components/Base/Utility/ktColor.h"
#include "Components/Base/Utility/ktString.h"

#include <cstdint>
#include <map>
#include <vector>

class NuvexColorEntry;

/// A node of the marker-colour library's group tree: a category
/// ("Illustration", "Design", "Custom") or a colour group inside one. It owns
/// its colour entries (in display order) and its child nodes (in insertion
/// order), with look-ups by name for both. A node is selected while it lies
/// on the path from its category down to the group the user works in.
///
/// The edits of the custom colours move colour contents between positions
/// while each position keeps its preset name, because custom presets are
/// named after their positions ("Custom_001" first).
/// Threads: the UI thread.
class NuvexColorGroupNode {
public:
    NuvexColorGroupNode();
    NuvexColorGroupNode(const ktString::IString& name, const ktColor& color,
                        const ktString::IString& text);
    /// Deletes the children, then the entries.
    ~NuvexColorGroupNode();
    NuvexColorGroupNode(const NuvexColorGroupNode&) = delete;
    NuvexColorGroupNode& operator=(const NuvexColorGroupNode&) = delete;

    const ktString::IString& name() const { return name_; }
    const ktColor& color() const { return color_; }
    void setColor(const ktColor& color) { color_ = color; }
    const ktString::IString& text() const { return text_; }
    NuvexColorGroupNode* parent() const { return parent_; }

    const std::vector<NuvexColorEntry*>& entries() const { return entries_; }
    int32_t entryCount() const { return int32_t(entries_.size()); }
    /// None outside 0 .. count - 1.
    NuvexColorEntry* entryAt(int32_t position) const;
    int32_t childCount() const { return int32_t(children_.size()); }
    NuvexColorGroupNode* childAt(int32_t position) const;
    const std::map<ktString::IString, NuvexColorGroupNode*>& childrenByName() const {
        return childrenByName_;
    }
    /// Own children only.
    NuvexColorGroupNode* childByName(const ktString::IString& name) const;

    /// Takes ownership; sets the child's parent. None is ignored.
    void addChild(NuvexColorGroupNode* node);
    /// Takes ownership and maps the entry by its preset name. None is ignored.
    void addEntry(NuvexColorEntry* entry);
    void rebuildEntryMap();

    /// The first own entry of that index.
    NuvexColorEntry* entryByIndex(int32_t index) const;
    /// The position of the first own entry of that index, or -1.
    int32_t positionOfIndex(int32_t index) const;
    /// Own entries first, then each child in name order, depth-first.
    NuvexColorEntry* findEntry(const ktString::IString& presetName) const;
    /// A child of that name, else the same search in each child in name order.
    NuvexColorGroupNode* findNode(const ktString::IString& name) const;

    bool isSelected() const { return selected_; }
    /// True selects the chain up to the top; false clears the whole subtree.
    void setSelected(bool selected);
    /// Clears the subtree, then selects the child at the position (this node
    /// itself when the position is outside the children).
    void selectChild(int32_t position);
    /// 0 without children; else the first selected child's position, or the
    /// child count when none is selected.
    int32_t selectedChildIndex() const;
    NuvexColorGroupNode* deepestSelected();

    /// Exchanges the contents of two positions; false for equal or bad
    /// positions.
    bool swapEntriesAt(int32_t p, int32_t q);
    bool swapEntriesByIndex(int32_t a, int32_t b);
    /// Appends the entry object, then shifts the contents from the position
    /// holding the index up by one and puts the new contents there; answers
    /// the entry at that position. None (and the node unchanged, the entry
    /// deleted) when no entry has the index.
    NuvexColorEntry* insertBefore(int32_t index, NuvexColorEntry* entry);
    /// Shifts the contents after the position of the index down by one and
    /// deletes the last entry object, disabling its preset.
    bool removeEntryByIndex(int32_t index);
    /// Disables every entry's preset and deletes the entries.
    void clearEntries();

private:
    /// Copies the contents of `from` into `to`, which keeps its preset name.
    static void moveContents(NuvexColorEntry& to, const NuvexColorEntry& from);

    std::vector<NuvexColorEntry*> entries_;
    std::map<ktString::IString, NuvexColorEntry*> entriesByName_;
    ktString::IString name_;
    std::vector<NuvexColorGroupNode*> children_;
    std::map<ktString::IString, NuvexColorGroupNode*> childrenByName_;
    bool selected_ = false;
    NuvexColorGroupNode* parent_ = nullptr;
    ktColor color_;
    ktString::IString text_;
};
