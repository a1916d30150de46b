#pragma once

#include "Application/BrushTool/TpBrushPresetSource.h"
#include "Application/Presets/TpBrushPreset.h"
#include "Application/Presets/TpBrushPresetGroup.h"
#include "Application/Tools/TpMMPresetCommand.h"
#include "Components/Base/Utility/ktRefPtr.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

/// The one store of brush presets: every preset in an ordered list of
/// groups (the brush sets the user sees), indexed by preset id, and the
/// quick group, an ordered list of ids (repeats allowed) that the brush
/// tool steps through. Everything that shows or uses brushes asks it by id
/// or by group index; it keeps no current preset of its own.
///
/// Preset ids: 0 to 13 the tool presets, 14 to 19 the marker nibs, 100 to
/// 117 and 149 to 157 the factory Synthetic Paint and Smudge presets, 201 to
/// 254 the factory do-it-yourself brushes (201 to 399 never become
/// commands), 10001 and up the user's presets.
///
/// Unknown ids and bad group indexes never fail: they answer false, 0, -1,
/// an empty name or the default preset's parameter sets. Parameters are
/// handed out as copies, so a preset deleted while it is the current brush
/// leaves the brush tool nothing freed.
///
/// The library, each group and the id index each hold a reference to a
/// preset; the library owns its groups. The process's library is made by
/// `instance` and lives until exit; the start-up reads it from the user's
/// file or builds the factory library, and the shutdown writes it back
/// when anything the file holds changed: every editing call below notes a
/// change, and so must code that edits a preset in place through
/// `presetById` (the editors use `setPresetParameters`, which does).
/// Threads: UI thread.
class TpBrushPresetLibrary : public TpBrushPresetSource {
public:
    using PresetRef = kt::RefPtr<TpBrushPreset>;
    using PresetMap = std::map<int32_t, PresetRef>;

    /// The label of a preset's command: its display name (loading, adding,
    /// registering) or its personalised name (renaming, the brush editor).
    enum class CommandLabel { DisplayName, PersonalizedName };

    /// Copies a texture named by a preset into the user's textures under a
    /// new name, written to `newName`; false when it cannot. Until one is
    /// installed, copies of presets share their texture file.
    using TextureImporter = bool (*)(const ktString::IString& textureName,
                                     const ktString::IString& textureType,
                                     ktString::IString& newName);

    static constexpr int32_t kMaxGroups = 18;
    static constexpr int32_t kFirstCustomId = 10000;

    /// The process's library, made on the first call.
    static TpBrushPresetLibrary& instance();
    static void setTextureImporter(TextureImporter importer);

    /// No groups; the tool, nib and prototype presets built.
    TpBrushPresetLibrary();
    ~TpBrushPresetLibrary() override;
    TpBrushPresetLibrary(const TpBrushPresetLibrary&) = delete;
    TpBrushPresetLibrary& operator=(const TpBrushPresetLibrary&) = delete;

    // Queries by preset id ------------------------------------------------------
    bool hasPreset(int32_t id) const override;
    TpBrushParameters getParameters(int32_t id) const override;
    TpBrushParameters getDefaultParameters(int32_t id) const override;
    /// The current set's media type key; empty for an unknown id.
    ktString::IString mediaTypeKey(int32_t id) const;
    ktString::IString typeName(int32_t id) const;
    void setTextureName(int32_t id, const ktString::IString& name) override;
    /// Gives the preset of an id new current parameters (the brush editor's
    /// in-place edit); nothing for an unknown id.
    void setPresetParameters(int32_t id, const TpBrushParameters& parameters);
    bool isFloodFill(int32_t id) const override;
    bool isFloodFillAll(int32_t id) const override;
    bool isBlur(int32_t id) const;
    bool isSharpen(int32_t id) const;
    /// The personalised name, else the preset's display name; for an
    /// unknown id or an unnamed one of 10000 and up (compared unsigned), the
    /// localised "Custom " (not for the do-it-yourself type) followed by the
    /// media type's display name.
    ktString::IString displayName(int32_t id) const override;
    /// Known and below 23 (compared unsigned).
    bool isToolPresetId(int32_t id) const;
    /// Known and 200 < id < 400.
    bool isTexturePresetId(int32_t id) const;
    bool isInQuickGroup(int32_t id) const;
    int32_t groupIndexOf(int32_t id) const override;
    /// Whether the first group holding the id lets presets be dragged out.
    bool canDragOut(int32_t id) const;
    void iconNames(int32_t id, ktString::IString& normal, ktString::IString& hover,
                   ktString::IString& pressed) const override;
    /// The localised "Do-It-Yourself Brush" for 23, else the display name
    /// of the media type's preset (empty when it has none).
    ktString::IString defaultNameForType(int32_t mediaType) const;
    /// The preset of an id without a reference, or null; valid while the
    /// library holds it.
    TpBrushPreset* presetById(int32_t id) const;

    // Queries by group index ----------------------------------------------------
    int32_t groupCount() const override { return static_cast<int32_t>(groups_.size()); }
    bool isGroupIndex(int32_t i) const { return i >= 0 && i < groupCount(); }
    /// The group's display name.
    ktString::IString groupName(int32_t i) const override;
    int32_t presetCount(int32_t i) const override;
    int32_t maxCount(int32_t i) const;
    bool isCollapsed(int32_t i) const;
    bool acceptsDrop(int32_t i) const;
    bool allowsDragOut(int32_t i) const;
    /// -1: the library holds 18 groups or more; else the group is full.
    bool isFull(int32_t i) const;
    bool isCompletelyFull() const;
    bool groupHasQuickGroupPreset(int32_t i) const;
    /// The current set and id of the preset at a position (valid indexes).
    TpBrushParameters parametersAt(int32_t i, int32_t pos) const;
    int32_t cmdIdAt(int32_t i, int32_t pos) const override;
    void iconNamesAt(int32_t i, int32_t pos, ktString::IString& normal, ktString::IString& hover,
                     ktString::IString& pressed) const;
    /// The first group whose name equals `name` without regard to case.
    bool findGroup(const ktString::IString& name, int32_t& index) const;
    /// The group at an index, or null.
    TpBrushPresetGroup* group(int32_t i) const;

    // Group editing --------------------------------------------------------------
    /// With `reuseExisting` and a group of that name, its index; else a new
    /// group with a unique name appended. True.
    bool addGroup(const ktString::IString& name, int32_t& index, bool reuseExisting);
    /// As addGroup, the new group placed after `afterIndex` (-1: first).
    bool insertGroup(const ktString::IString& name, int32_t afterIndex, bool reuseExisting);
    /// The name itself when it is not empty and no group has it (without
    /// regard to case); else the first free localised "Set %02d".
    ktString::IString makeUniqueGroupName(const ktString::IString& name) const;
    /// Sets the display name without the characters XML would escape.
    bool renameGroup(int32_t i, const ktString::IString& displayName);
    bool setCollapsed(int32_t i, bool collapsed);
    bool setMaxCount(int32_t i, int32_t count);
    /// Forgets the group's presets by id and takes their commands out of
    /// the catalogue, then deletes it; the quick group keeps their ids.
    bool deleteGroup(int32_t i);

    // Quick group ------------------------------------------------------------------
    int32_t quickGroupCount() const override { return static_cast<int32_t>(quickGroup_.size()); }
    int32_t quickGroupAt(int32_t pos) const override { return quickGroup_[pos]; }
    /// Appends a known id (repeats allowed); false for an unknown one.
    bool addToQuickGroup(int32_t id);
    /// The entry of oldId becomes newId, and an entry that held newId
    /// becomes oldId; false only when newId is unknown.
    bool replaceInQuickGroup(int32_t newId, int32_t oldId);
    /// Moves the first entry of `id` to where the first entry of `beforeId`
    /// stands (-1: to the end); false when either is not in the quick
    /// group or they are the same.
    bool moveQuickBrush(int32_t id, int32_t beforeId);
    void clearQuickGroup() {
        quickGroup_.clear();
        changed_ = true;
    }
    const std::vector<int32_t>& quickGroup() const { return quickGroup_; }

    // Commands -----------------------------------------------------------------------
    /// The command of a preset: the catalogue's id of a factory brush or the
    /// preset id, the label, and the icons: the texture's marking-menu icons
    /// when the preset shows its texture, else its personalised icon's
    /// ("_MM" after the "palette_" prefix), else the catalogue's own, else
    /// the media type's.
    void fillCommandEntry(const TpBrushPreset& preset, TpMMPresetCommand& entry,
                          CommandLabel label) const;
    void fillCommandIcons(const TpBrushPreset& preset, TpMMPresetCommand& entry) const;
    /// Enters every preset with an id up to 200 or from 400 into the
    /// catalogue, in id order.
    void registerPresetCommands() const;
    /// The commands of the user's presets (ids from 10000, compared
    /// unsigned) in group order, by id.
    void customCommandEntries(std::map<int32_t, TpMMPresetCommand>& entries) const;

    // Files ----------------------------------------------------------------------------
    /// `groups` with every group, then `quickGroup`.
    bool writeGroups(ktXML::XMLWriter& writer) const;
    /// One `group`; false, writing nothing, for a bad index.
    bool writeGroup(int32_t i, ktXML::XMLWriter& writer) const;

    // Brush set files -------------------------------------------------------------------
    // A brush set file is a ZIP archive holding the group's XML ("<base name
    // of the archive>.xml") and the texture file of every member that has
    // one, or that XML alone. Texture names read from such files are bare
    // file names or are treated as missing.

    /// `exportGroup` straight to the path, or through the sandbox folder
    /// when the platform confines the program; false for a bad index.
    bool exportGroupTo(int32_t groupIndex, const ktString::IString& path);
    /// Writes the group's archive at the path. The archive is built under a
    /// temporary name beside it and moved into place only when complete, so
    /// a failed export leaves no partial file (and an earlier file there
    /// untouched). False when anything could not be written.
    bool exportGroup(int32_t groupIndex, const ktString::IString& path);
    /// Asked before an export replaces an existing, different file at the
    /// path; false keeps the file and fails the export.
    using ReplaceQuestion = bool (*)(void* context, const ktString::IString& path);
    /// A single-brush file of the record (with its default set) under the
    /// name: an archive when the extension is "zip" in any case, holding
    /// "<base>.xml" and the brush's texture when it has one; otherwise the
    /// XML at the path with the texture copied beside it as "<base>.tif"
    /// (the file names that copy). The archive is built under a temporary
    /// name and its XML in a private work folder. False when anything could
    /// not be written or a replacement was declined.
    static bool exportBrush(const ktString::IString& name, const TpBrushParameters& parameters,
                            const TpBrushParameters& defaults, const ktString::IString& path,
                            ReplaceQuestion mayReplace, void* context);
    /// `exportBrush` straight to the path, or through the sandbox folder
    /// when the platform confines the program.
    static bool exportBrushTo(const ktString::IString& name, const TpBrushParameters& parameters,
                              const TpBrushParameters& defaults, const ktString::IString& path,
                              ReplaceQuestion mayReplace, void* context);
    /// Reads a brush set file (an archive when the extension is "zip" in
    /// any case, else XML) as new groups with new ids; each preset's texture
    /// is copied into the user's textures under a new name and its default
    /// set becomes its current set. True when a preset was imported. An
    /// archive is unpacked into a private work folder that is removed on
    /// every path. When a texture the file names cannot be copied, the
    /// import is undone whole (groups and copied textures) and fails.
    bool importGroups(const ktString::IString& path);
    /// `importGroups`, then the last group read moves to index + 1.
    bool importGroupsAfter(const ktString::IString& path, int32_t index);
    /// `importGroupsAfter`, then the group at index is filled up from the
    /// new group; the new group stays only with what did not fit.
    bool importIntoGroup(const ktString::IString& path, int32_t index);

    // The factory library -----------------------------------------------------------
    /// Builds the tool presets, the nib presets and the three prototypes,
    /// each list only while it is empty.
    void buildToolPresets();
    /// The 54 do-it-yourself brushes, by id, into `presets`.
    void buildDoItYourselfBrushes(PresetMap& presets) const;
    /// Appends the factory groups "Basic", "Nuvex", "Synthetic Paint",
    /// "Traditional", "Texture", "Shape", "Splatter" and "Smudge".
    void buildDefaultLibrary();
    /// Appends the factory quick group's 36 ids.
    void buildDefaultQuickGroup();
    /// Appends the ids of every group's presets at even positions, then
    /// those at odd positions.
    void rebuildQuickGroupFromGroups();
    /// After reading the user's file: without a "Basic" group, adds one and
    /// rebuilds the quick group from the groups (`repairedOnLoad`).
    void ensureBasicGroup();
    void addBasicGroup();
    void addBrandGroup();
    void addSyntheticPaintGroup();
    void addSmudgeGroup();
    void addTraditionalGroup(const PresetMap& presets);
    void addTextureGroup(const PresetMap& presets);
    void addShapeGroup(const PresetMap& presets);
    void addSplatterGroup(const PresetMap& presets);
    /// A new group of the presets `presets` holds for the ids, in order.
    void addGroupFromIds(const ktString::IString& name, const std::vector<int32_t>& ids,
                         const PresetMap& presets);
    /// Appends to the group and indexes the preset by its id.
    void addPresetToGroup(TpBrushPresetGroup& group, TpBrushPreset* preset);
    /// Back to the factory groups and quick group (the user's preferences
    /// reset).
    void resetToDefaults();
    bool repairedOnLoad() const { return repairedOnLoad_; }

    const std::vector<PresetRef>& toolPresets() const { return toolPresets_; }
    const std::vector<PresetRef>& brandPresets() const { return brandPresets_; }
    TpBrushPreset* presetForMediaType(int32_t mediaType) const;
    TpBrushPreset* syntheticPaintPrototype() const { return syntheticPaintPrototype_.get(); }
    TpBrushPreset* smudgePrototype() const { return smudgePrototype_.get(); }
    TpBrushPreset* colorlessBlenderPrototype() const { return colorlessBlenderPrototype_.get(); }

    // Preset editing -----------------------------------------------------------------
    /// A preset read from a file (the reader's `brush` end). Importing: a
    /// new id. Loading: a known id takes the sets read into its preset;
    /// a user id from 10000 to 2^31-2 raises the next id. False for null
    /// or a bad group.
    bool addLoadedPreset(int32_t group, TpBrushPreset* preset, bool importing);
    /// A user preset from a parameter set and its default; `id` 0 takes the
    /// next user id. With `copyName`, named `sourceName` + " copy"; unnamed,
    /// after its media type. True.
    bool addCustomPreset(int32_t group, TpBrushParameters params, TpBrushParameters defaults,
                         int32_t& id, bool copyName, bool importTexture,
                         const ktString::IString* sourceName);
    /// A do-it-yourself preset seeded from the media type's preset (or the
    /// smudge family's prototypes); false for a type without one.
    bool addDiyPreset(int32_t group, int32_t mediaType, int32_t& id);
    /// A copy of the source, named "<name> copy", or as a do-it-yourself
    /// brush.
    bool copyPreset(int32_t group, int32_t& id, int32_t sourceId, bool asDiy);
    /// copyPreset into a group that is not full, optionally keeping the
    /// source's media type, then moved before `beforeId` (-1: stays last).
    bool copyPresetTo(int32_t sourceId, int32_t& id, int32_t group, int32_t beforeId,
                      bool keepMediaType, bool asDiy);
    /// Within its group (toGroup -1 or its own) onto the place of
    /// `beforeId` (-1: the last place); into another group that is not
    /// full before `beforeId` (-1: appended).
    bool movePreset(int32_t id, int32_t toGroup, int32_t beforeId);
    void renamePreset(int32_t id, const ktString::IString& name);
    /// Forgets the id and takes the first group's member of it out; false
    /// when no group held it. The quick group keeps the id.
    bool deletePreset(int32_t id);
    /// What to select instead of the id when the preset (groupIndex -1) or
    /// the group at groupIndex is about to be deleted.
    int32_t nextSelection(int32_t id, int32_t groupIndex) const;
    /// The last id handed to a user preset.
    int32_t nextCustomId() const { return nextCustomId_; }

    // Changes ---------------------------------------------------------------------------
    /// Whether the groups, the quick group or a preset may differ from what
    /// the file held when it was last read whole or written; a library not
    /// yet read counts as changed. An editing call that left everything as
    /// it was may still count.
    bool hasUnsavedChanges() const { return changed_; }
    /// Called after the library was read whole from its file or written to
    /// it: until the next change, writing it again would give the same file.
    void markSaved() { changed_ = false; }
    /// For code that edits a preset in place, through `presetById`.
    void markChanged() { changed_ = true; }

private:
    std::unique_ptr<TpBrushPresetGroup> newGroup(const ktString::IString& name) const;
    /// The next user id; past the largest id the first free one from 10001.
    int32_t takeCustomId();
    int32_t commandIdOf(const TpBrushPreset& preset) const;
    /// Through the installed texture importer; false without one.
    static bool copyTexture(const ktString::IString& name, const ktString::IString& type,
                            ktString::IString& copied);
    void storeForMediaType(const std::vector<PresetRef>& presets);
    /// Gives every preset of the groups from `firstGroup` on its own copy
    /// of its texture (from `sourceFolder`) and its current set as default.
    /// False, with the copies made so far deleted, when a copy fails.
    bool adoptImportedPresets(int32_t firstGroup, const ktString::IString& sourceFolder);

    PresetMap presetsByMediaType_;
    std::vector<PresetRef> toolPresets_;
    std::vector<PresetRef> brandPresets_;
    TpBrushPreset defaultPreset_;
    int32_t nextCustomId_ = kFirstCustomId;
    std::vector<std::unique_ptr<TpBrushPresetGroup>> groups_;
    std::vector<int32_t> quickGroup_;
    PresetMap presetsById_;
    PresetRef syntheticPaintPrototype_;
    PresetRef smudgePrototype_;
    PresetRef colorlessBlenderPrototype_;
    bool repairedOnLoad_ = false;
    bool changed_ = true;
};
