/*
 * Maps brush media types, preset ids and file paths to icon names, and turns those names into
 * images. A name is expanded into normal, hover and pressed file names; `loadIcon` then answers
 * from the cache, the application resources or the icon folders, depending on the name. The same
 * naming rules drive listing, copying and deleting, so a change to a suffix or to the resource
 * prefix affects them all. One manager can be published for global access.
 */
#include "Application/Shell/TpBrushPresetIconManager.h"

#include "Components/Base/OS/ktOSFile.h"
#include "Components/Base/OS/ktOSFileUtilities.h"
#include "Components/Base/OS/ktOSFilename.h"
#include "Components/Base/OS/ktResourceManager.h"
#include "Components/Base/Values/TpBrushParameters.h"
#include "Components/Base/Values/ktImageFileService.h"

#include <algorithm>
#include <iterator>

using ktString::IString;

namespace {

// Not an owning pointer: publishing and unpublishing delete nothing, and the destructor of the
// published manager resets it.
TpBrushPresetIconManager* gPublishedIcons = nullptr;

// Palette icons of media types 0 to 23.
const char16_t* const kPaletteIconNames[] = {u"palette_pencil",
                                             u"palette_pen",
                                             u"palette_brush",
                                             u"palette_airbrush",
                                             u"palette_marker",
                                             u"palette_smear",
                                             u"palette_hardEraser",
                                             u"palette_chiselPen",
                                             u"palette_feltPen",
                                             u"palette_softEraser",
                                             u"palette_floodFill",
                                             u"palette_floodFillAll",
                                             u"palette_brushBlur",
                                             u"palette_brushSharpen",
                                             u"palette_nuvex_oval",
                                             u"palette_nuvex_square_fine",
                                             u"palette_nuvex_square_medium",
                                             u"palette_nuvex_wide",
                                             u"palette_nuvex_threadpoint",
                                             u"palette_nuvex_threadpointSP",
                                             u"palette_Smudge_Web_Brush",
                                             u"palette_Web_Brush",
                                             u"palette_Smudge_Web_Brush",
                                             u"palette_customBrush"};

// Marking-menu icons of media types 0 to 23.
const char16_t* const kMarkingMenuIconNames[] = {u"pencil_MM",
                                                 u"pen_MM",
                                                 u"brush_MM",
                                                 u"airbrush_MM",
                                                 u"marker_MM",
                                                 u"smear_MM",
                                                 u"eraser_MM",
                                                 u"chiselPen_MM",
                                                 u"feltTip_MM",
                                                 u"soft_eraser_MM",
                                                 u"floodFill_MM",
                                                 u"floodFillAllLayers_MM",
                                                 u"blur_MM",
                                                 u"sharpen_MM",
                                                 u"nuvex_oval_MM",
                                                 u"nuvex_square_fine_MM",
                                                 u"nuvex_square_medium_MM",
                                                 u"nuvex_wide_MM",
                                                 u"nuvex_threadpoint_MM",
                                                 u"nuvex_threadpointsp_MM",
                                                 u"Smudge_Web_Brush_MM",
                                                 u"Web_Brush_MM",
                                                 u"Smudge_Web_Brush_MM",
                                                 u"DIY_MM"};

// The factory's Synthetic Paint presets from 100 and Smudge presets from
// 149, in id order.
const char16_t* const kSyntheticPaintIcons[] = {u"palette_Soft_round_brush",
                                                u"palette_Soft_round_brush2",
                                                u"palette_Round_bristle_brush",
                                                u"palette_Coarse_round_brush",
                                                u"palette_Web_Brush",
                                                u"palette_Bristle_round_brush",
                                                u"palette_Flat_brush3",
                                                u"palette_Fan_brush",
                                                u"palette_Soft_flat_brush",
                                                u"palette_Soft_flat_brush2",
                                                u"palette_Coarse_angular_brush",
                                                u"palette_Heavy_flat_brush2",
                                                u"palette_Coarse_angular_brush2",
                                                u"palette_Heavy_flat_brush",
                                                u"palette_Flat_bristle_brush",
                                                u"palette_Flat_bristle_brush2",
                                                u"palette_Flat_bristle_brush3",
                                                u"palette_Angular_flat_brush"};
// Position is the id minus 149, so these nine entries serve ids 149 to 157. Inserting one in the
// middle would shift the icons of the presets after it.
const char16_t* const kSmudgeIcons[] = {u"palette_Smudge_Web_Brush",
                                        u"palette_Smudge_Flat_brush3",
                                        u"palette_Smudge_Coarse_angular_brush",
                                        u"palette_Smudge_Flat_bristle_brush3",
                                        u"palette_Smudge_Soft_round_brush",
                                        u"palette_Smudge_Soft_round_brush2",
                                        u"palette_Smudge_Round_bristle_brush",
                                        u"palette_Smudge_Coarse_round_brush",
                                        u"palette_Smudge_Soft_flat_brush"};

// The length test comes first, so the start of the tail cannot fall below 0 for a text shorter
// than the suffix. Letter case is ignored: "Oak_Over" ends with "_over".
bool iconNameEndsWithNoCase(const IString& text, const char16_t* suffix) {
    const IString tail(suffix);
    return text.length() >= tail.length() &&
           text.substr(text.length() - tail.length()).compareNoCase(tail) == 0;
}

// The table size is deduced, so the range check follows when a table grows. The sign is tested
// before the cast, since a negative index would turn into a huge `size_t`. With 24 entries, index
// 23 gives the last name, while 24 and -1 give an empty one.
template <size_t N>
void nameFromTable(const char16_t* const (&table)[N], int32_t index, IString& name) {
    if (index >= 0 && static_cast<size_t>(index) < N)
        name = IString(table[index]);
    else
        name = IString();
}

} // namespace

// The user folder takes the same name as the installed one but lies below `dataFolderRelative`, as
// the texture folder does.
TpBrushPresetIconManager::TpBrushPresetIconManager(const IString& dataFolderRelative)
    : installedFolderName_(kInstalledFolderName),
      userIconPath_(ktOS::joinPath(dataFolderRelative, IString(kInstalledFolderName))),
      textureFolderName_(kTextureFolderName),
      textureIconPath_(ktOS::joinPath(dataFolderRelative, IString(kTextureFolderName))) {}

TpBrushPresetIconManager::~TpBrushPresetIconManager() {
    // Resets the global only if it still refers to this object; a manager published later stays in
    // place.
    if (gPublishedIcons == this)
        gPublishedIcons = nullptr;
}

TpBrushPresetIconManager* TpBrushPresetIconManager::instance() {
    return gPublishedIcons;
}

// Replaces whichever manager was published before without deleting it; null withdraws it. The
// caller keeps ownership.
void TpBrushPresetIconManager::publish(TpBrushPresetIconManager* manager) {
    gPublishedIcons = manager;
}

// The first folder holding the file wins, so a user's icon hides a texture or installed icon of
// the same name. Folders with an empty path are skipped. `path` is also the scratch variable:
// after a false answer it may hold the last place tried, so use it only on true.
bool TpBrushPresetIconManager::findIconFile(const IString& name, IString& path) {
    const IString folders[] = {userIconFolder(), textureIconFolder(), installedIconFolder()};
    for (const IString& folder : folders) {
        if (folder.isEmpty())
            continue;
        path = ktOS::joinPath(folder, name);
        if (ktOS::exists(path.asWChar()))
            return true;
    }
    return false;
}

// Decides where `loadIcon` looks: names with this prefix go to the resources and are not searched
// for on disk. "Palette_pen" counts too, since letter case is ignored.
bool TpBrushPresetIconManager::isResourceIconName(const IString& name) {
    static const IString prefix(u"palette_");
    return name.length() >= prefix.length() &&
           name.substr(0, prefix.length()).compareNoCase(prefix) == 0;
}

// Icons must be square with a side of 36, 40, 72 or 80 pixels; 40 by 36 is refused although both
// numbers are in the list.
bool TpBrushPresetIconManager::isAcceptedIconSize(int32_t width, int32_t height) {
    return width == height && (width == 40 || width == 36 || width == 80 || width == 72);
}

// The table gives the name by media type, then types 20 to 22 are refined by the preset's id. For
// type 21 with `cmdId` 103, "palette_Web_Brush" is replaced by "palette_Coarse_round_brush", entry
// 3 of the Synthetic Paint table. With `cmdId` 130, which neither preset table covers, the first
// name remains.
void TpBrushPresetIconManager::iconNameForParameters(const TpBrushParameters& parameters,
                                                     IString& name) {
    nameFromTable(kPaletteIconNames, parameters.mediaType, name);
    if (parameters.mediaType >= 20 && parameters.mediaType <= 22)
        iconNameForPresetId(parameters.cmdId, name);
}

// Covers ids 100 to 117 and 149 to 157; 152, for example, is entry 3 of the Smudge table. For
// other ids `name` is left untouched, not cleared, and `iconNameForParameters` relies on that to
// keep its default.
void TpBrushPresetIconManager::iconNameForPresetId(int32_t presetId, IString& name) {
    if (presetId >= 100 && presetId < 100 + static_cast<int32_t>(std::size(kSyntheticPaintIcons)))
        name = IString(kSyntheticPaintIcons[presetId - 100]);
    else if (presetId >= 149 && presetId < 149 + static_cast<int32_t>(std::size(kSmudgeIcons)))
        name = IString(kSmudgeIcons[presetId - 149]);
}

// Goes by media type alone, so the presets of types 20 to 22 are not told apart here as they are
// for palette icons.
void TpBrushPresetIconManager::markingMenuIconName(int32_t mediaType, IString& name) {
    nameFromTable(kMarkingMenuIconNames, mediaType, name);
}

void TpBrushPresetIconManager::iconBaseName(const IString& path, IString& name) {
    name = ktOS::Filename(path).baseName();
}

// Adds the suffix before any state suffix or extension, so a texture "Oak.png" gives "Oak_MM" and
// later "Oak_MM_over.png".
void TpBrushPresetIconManager::markingMenuIconBaseName(const IString& path, IString& name) {
    iconBaseName(path, name);
    name.append(u"_MM");
}

void TpBrushPresetIconManager::iconFileName(const IString& name, IString& file) {
    file = name;
    // An empty name stays empty instead of becoming ".png", so `loadIcon` can reject it without a
    // search.
    if (!file.isEmpty())
        file.append(u".png");
}

// From "pen_MM" come "pen_MM.png", "pen_MM_over.png" and "pen_MM_press.png"; an empty name gives
// three empty ones. `name` must not be the same object as an output: `normal` is written first,
// and the other two would then start from a text that already ends in ".png".
void TpBrushPresetIconManager::iconStateFileNames(const IString& name, IString& normal,
                                                  IString& hover, IString& pressed) {
    iconFileName(name, normal);
    hover = pressed = name;
    if (name.isEmpty())
        return;
    hover.append(u"_over.png");
    pressed.append(u"_press.png");
}

void TpBrushPresetIconManager::iconStateFileNamesForParameters(const TpBrushParameters& parameters,
                                                               IString& normal, IString& hover,
                                                               IString& pressed) {
    // A separate local keeps the base name intact while the three outputs are written.
    IString name;
    iconNameForParameters(parameters, name);
    iconStateFileNames(name, normal, hover, pressed);
}

void TpBrushPresetIconManager::iconStateFileNamesForPath(const IString& path, IString& normal,
                                                         IString& hover, IString& pressed) {
    IString name;
    iconBaseName(path, name);
    iconStateFileNames(name, normal, hover, pressed);
}

// A media type outside 0 to 23 yields three empty names through the table lookup.
void TpBrushPresetIconManager::markingMenuStateFileNames(int32_t mediaType, IString& normal,
                                                         IString& hover, IString& pressed) {
    IString name;
    markingMenuIconName(mediaType, name);
    iconStateFileNames(name, normal, hover, pressed);
}

void TpBrushPresetIconManager::markingMenuStateFileNamesForPath(const IString& path,
                                                                IString& normal, IString& hover,
                                                                IString& pressed) {
    IString name;
    markingMenuIconBaseName(path, name);
    iconStateFileNames(name, normal, hover, pressed);
}

// Loading and the cache ---------------------------------------------------------

ilImageRef TpBrushPresetIconManager::readIconFile(const IString& path) {
    // Stays null when no image service is installed. The image itself is the result: the format
    // the service reports is dropped, and callers test the reference.
    ilImageRef image;
    if (ktImageFileService* service = ktImageFileService::installed()) {
        ktString::CString format;
        service->readImage(image, path, format, nullptr);
    }
    return image;
}

// Takes the name as it will be looked up, so a file on disk needs its extension in it. Null stands
// for every kind of failure: empty name, unknown resource, name with a folder in it, missing file
// or unaccepted size.
ilImageRef TpBrushPresetIconManager::loadIcon(const IString& name) {
    if (name.isEmpty())
        return ilImageRef();
    if (ilImageRef cached = cachedIcon(name))
        return cached;
    ilImageRef icon;
    // The branches exclude each other: a prefixed name that the resources lack is not looked for
    // in the folders afterwards.
    if (isResourceIconName(name)) {
        if (ktResourceManager* resources = ktResourceManager::instance())
            icon = resources->loadImage(name);
    } else if (ktOS::isBareFileName(name)) {
        // Icon names come from preset files; one with a folder in it would
        // read pictures from anywhere on the disk.
        IString path;
        if (findIconFile(name, path)) {
            icon = readIconFile(path);
            // Only pictures from the folders are measured; resource images are taken at whatever
            // size they have.
            if (icon && !isAcceptedIconSize(icon->getWidth(), icon->getHeight()))
                icon.reset();
        }
    }
    // A null result is not stored, so a failed name is looked up again on the next call and an
    // icon added in the meantime is found.
    cacheIcon(name, icon);
    return icon;
}

// Loads the icon rather than merely testing for a file, so an unreadable or wrongly sized picture
// counts as absent. A successful test also fills the cache for the `loadIcon` that follows.
bool TpBrushPresetIconManager::hasIcon(const IString& name) {
    return static_cast<bool>(loadIcon(name));
}

// Expects the base name without extension. One missing state makes the answer false, and the
// states after it are then not loaded.
bool TpBrushPresetIconManager::hasAllIconStates(const IString& name) {
    IString normal, hover, pressed;
    iconStateFileNames(name, normal, hover, pressed);
    return hasIcon(normal) && hasIcon(hover) && hasIcon(pressed);
}

// A null answer can only mean "not cached", because `cacheIcon` refuses null images.
ilImageRef TpBrushPresetIconManager::cachedIcon(const IString& name) const {
    auto found = cache_.find(name);
    return found == cache_.end() ? ilImageRef() : found->second;
}

void TpBrushPresetIconManager::cacheIcon(const IString& name, const ilImageRef& image) {
    if (image)
        cache_[name] = image;
}

// Listing, copying, saving and deleting --------------------------------------------

bool TpBrushPresetIconManager::listIcons(const IString& folder,
                                         std::vector<ktOS::Filename>& icons) {
    // Cleared before anything can fail, so a false answer comes with an empty list rather than an
    // old one.
    icons.clear();
    if (folder.isEmpty())
        return false;
    ktIStringArray entries;
    ktOS::File directory(folder);
    if (directory.list(entries, true).isError())
        return false;
    for (const IString& entry : entries) {
        ktOS::Filename file(entry);
        const IString& base = file.baseName();
        if (file.extension().compareNoCase(IString(u"png")) != 0 || isResourceIconName(base) ||
            iconNameEndsWithNoCase(base, u"@2x") || iconNameEndsWithNoCase(base, u"_over") ||
            iconNameEndsWithNoCase(base, u"_press"))
            continue;
        icons.push_back(file);
    }
    // Sorting by the full text makes the result independent of the order in which the directory
    // lists its files.
    std::sort(icons.begin(), icons.end(), [](const ktOS::Filename& a, const ktOS::Filename& b) {
        return a.string().compare(b.string()) < 0;
    });
    return true;
}

bool TpBrushPresetIconManager::listInstalledIcons(std::vector<ktOS::Filename>& icons) {
    return listIcons(installedIconFolder(), icons);
}

bool TpBrushPresetIconManager::listUserIcons(std::vector<ktOS::Filename>& icons,
                                             bool copySampleWhenEmpty) {
    if (!listIcons(userIconFolder(), icons))
        return false;
    // The second call passes false, so the sample is tried once at most, even if the folder is
    // still empty after the copy. When the copy fails, the empty list is still a valid result and
    // the answer is true.
    if (icons.empty() && copySampleWhenEmpty && copyInstalledIcons(IString(u"Sample")))
        return listUserIcons(icons, false);
    return true;
}

// Copies the three state files of one icon, given by its base name, from the installed to the user
// folder. The bare-name check keeps both the source and the target inside those folders.
bool TpBrushPresetIconManager::copyInstalledIcons(const IString& name) {
    const IString installed = installedIconFolder();
    const IString user = userIconFolder();
    if (installed.isEmpty() || user.isEmpty() || !ktOS::isBareFileName(name))
        return false;
    IString states[3];
    iconStateFileNames(name, states[0], states[1], states[2]);
    for (const IString& state : states) {
        const ktUtil::Error error = ktOS::copyFile(ktOS::joinPath(installed, state).asWChar(),
                                                   ktOS::joinPath(user, state).asWChar(), false);
        // Error code 3 does not end the copying; the loop goes on with the next state. Any other
        // error stops it, and states copied before that remain in the user folder.
        if (error.isError() && error.code() != 3)
            return false;
    }
    return true;
}

// The picture is written as PNG whatever extension `fileName` has, and none is added. Its size is
// not checked here, but `loadIcon` applies its own rule later: a 64 by 64 picture can be saved and
// is then refused on loading.
bool TpBrushPresetIconManager::saveTextureIcon(ilImage* image, const IString& fileName) {
    if (!image || !ktOS::isBareFileName(fileName))
        return false;
    const IString folder = textureIconFolder();
    ktImageFileService* service = ktImageFileService::installed();
    if (folder.isEmpty() || !service)
        return false;
    return service->writeImage(image, ktOS::joinPath(folder, fileName), ktString::CString("PNG"),
                               0);
}

bool TpBrushPresetIconManager::deleteTextureIcons(const IString& texturePath) {
    if (texturePath.isEmpty())
        return false;
    IString base;
    iconBaseName(texturePath, base);
    // The base name becomes part of six paths to delete, so it must not lead out of the texture
    // folder.
    if (!ktOS::isBareFileName(base))
        return false;
    const IString folder = textureIconFolder();
    // Without a texture folder there is nothing to delete, which counts as success.
    if (folder.isEmpty())
        return true;
    // For "Oak.png" these are "Oak" and "Oak_MM", each with its plain, "_over" and "_press" file.
    IString names[6];
    iconStateFileNamesForPath(texturePath, names[0], names[1], names[2]);
    markingMenuStateFileNamesForPath(texturePath, names[3], names[4], names[5]);
    // Results are ignored because a texture need not have all six files; one that cannot be
    // deleted does not keep the rest from being tried. A true answer therefore does not prove that
    // each file is gone.
    for (const IString& name : names)
        (void)ktOS::deleteFile(ktOS::joinPath(folder, name).asWChar());
    return true;
}
