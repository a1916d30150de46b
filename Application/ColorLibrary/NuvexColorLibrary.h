#pragma once

#include "Application/ColorLibrary/NuvexColorGroupPreset.h"
#include "Application/ColorLibrary/NuvexColorPreset.h"

#include "Components/Base/Utility/ktString.h"

#include <cstdint>
#include <map>
#include <vector>

class NuvexColorEntry;
class NuvexColorGroupNode;
namespace ktXML {
class SAXContentHandler;
}

/// The marker-colour library: the built-in catalogue and colour-group set
/// turned into a tree of categories ("Illustration", "Design"), their colour
/// groups and colour entries, plus the user's custom colours in the
/// top-level group "Custom". Every entry has a library-wide index (catalogue
/// colours from 20001 in resource order, custom colours after them). The
/// library keeps the current colour, the current category and the
/// selection of the two categories in step, and answers the complementary
/// colours of a colour within the current category.
///
/// The process-wide library is `instance`, built on first use from the DATA
/// resources "NuvexColors.xml" and "NuvexColorGroups_Atlas.xml" and the
/// custom colours of the marker-colour preset registry. Entries resolve the
/// display names of their base colours through the `active` library (the
/// one built last and still alive).
/// Threads: the UI thread.
class NuvexColorLibrary {
public:
    /// Reads the two resources through the library hooks (else the resource
    /// manager) and builds everything.
    NuvexColorLibrary();
    /// Builds from the two texts as if they were the resources.
    NuvexColorLibrary(const ktString::IString& catalogueText, const ktString::IString& groupsText);
    ~NuvexColorLibrary();
    NuvexColorLibrary(const NuvexColorLibrary&) = delete;
    NuvexColorLibrary& operator=(const NuvexColorLibrary&) = delete;

    static NuvexColorLibrary& instance();
    /// The library built last that still exists, or none.
    static NuvexColorLibrary* active();

    /// Reads the text into the handler; false (with one line on standard
    /// error naming the resource) when the text is not a well-formed
    /// document, the handler keeping what it read before the break.
    static bool parseText(const ktString::IString& resourceName, const ktString::IString& text,
                          ktXML::SAXContentHandler& handler);
    /// `parseText` of the DATA resource of that name (empty when missing).
    static bool parseResource(const ktString::IString& resourceName,
                              ktXML::SAXContentHandler& handler);

    const NuvexCatalogue& catalogue() const { return catalogue_; }
    const std::vector<NuvexColorGroupPreset>& groupPresets() const { return groupPresets_; }
    const std::map<ktString::IString, NuvexColorGroupNode*>& topLevel() const { return topLevel_; }

    /// "Illustration" in mode 1, "Design" in mode 2, else none.
    NuvexColorGroupNode* currentCategory() const;
    int32_t categoryMode() const { return categoryMode_; }
    /// Shows the colour set of the mode (1 "Illustration", 2 "Design");
    /// other values are ignored.
    void setCategoryMode(int32_t mode) {
        if (mode == 1 || mode == 2)
            categoryMode_ = mode;
    }
    NuvexColorGroupNode* findGroup(const ktString::IString& name) const;
    NuvexColorEntry* findEntryByName(const ktString::IString& presetName) const;
    /// The current category's entries and children first; with searchAll
    /// then every top-level node and its children (custom colours are found
    /// only so).
    NuvexColorEntry* findEntryByIndex(int32_t index, bool searchAll) const;
    /// Takes ownership; a repeated name replaces the slot.
    void addTopLevelGroup(NuvexColorGroupNode* node);
    int32_t nextIndex() { return ++indexCounter_; }
    int32_t indexCounter() const { return indexCounter_; }

    /// Selects the group at the position in the category (default the
    /// current one) and the same position in the other category.
    void selectGroup(int32_t position, NuvexColorGroupNode* category = nullptr);
    NuvexColorEntry* currentEntry() const { return currentEntry_; }
    /// Makes the entry current and selects its group (and the twin position
    /// in the other category) when it lies in a category.
    void setCurrentEntry(NuvexColorEntry* entry);
    void followCurrentEntry();
    /// At most five entries of the same category, or none.
    const std::vector<NuvexColorEntry*>* complementaryColors(const NuvexColorEntry* entry) const;

    /// Removes the colour of that index from the group (contents shift
    /// down). A current colour that was removed is forgotten; a current
    /// colour after it keeps being current where its colour now is.
    bool removeCustomColor(const ktString::IString& groupName, int32_t index);
    bool swapColors(const ktString::IString& groupName, int32_t a, int32_t b);

    // Custom colours -------------------------------------------------------
    /// "Custom_%03d" with the custom group's count plus one (skipping names
    /// the group already holds); empty without a custom group.
    ktString::IString nextCustomName() const;
    /// A copy of the colour of the source index at the end of the custom
    /// group (made when missing).
    NuvexColorEntry* addCustomColor(int32_t sourceIndex);
    /// A copy of the source colour at the position of the custom colour of
    /// `beforeIndex`; the entry at that position, or none.
    NuvexColorEntry* insertCustomColor(int32_t beforeIndex, int32_t sourceIndex);
    void clearCustomColors();
    /// Rebuilds the custom group from the enabled custom presets of the
    /// registry, in the order of their numbers.
    void loadCustomColors();

private:
    void build(const ktString::IString& catalogueText, const ktString::IString& groupsText);
    void buildCategory(NuvexColorGroupNode& category);
    void buildComplementaries(const ktString::IString& categoryName);
    void linkComplementaries(NuvexColorGroupNode& category, const NuvexColorPreset& preset);
    NuvexColorGroupNode* customGroup();
    /// After contents moved inside a node: a current entry of the node
    /// follows the colour (its index) it showed, or is forgotten when that
    /// colour is gone.
    void followCurrentIndex(NuvexColorGroupNode& node, int32_t index);

    std::map<ktString::IString, NuvexColorGroupNode*> topLevel_;
    NuvexCatalogue catalogue_;
    std::vector<NuvexColorGroupPreset> groupPresets_;
    int32_t indexCounter_ = 20000;
    NuvexColorEntry* currentEntry_ = nullptr;
    int32_t categoryMode_ = 1;
    std::map<const NuvexColorEntry*, std::vector<NuvexColorEntry*>> complementary_;
};
