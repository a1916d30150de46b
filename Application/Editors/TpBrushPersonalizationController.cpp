/*
 * Holds the rules for naming a custom brush and choosing its icon, with the dialog itself behind
 * abstract view calls. initialise() moves the public fields into the view, and apply() reads the
 * name and icon back. A choice of icon goes through refreshIconImages() or setUseTextureAsIcon();
 * both end in showIconFiles(), which decides whether OK is enabled. The icon manager may be null:
 * the list then holds just the default row, and pictures that fail count as missing.
 */
#include "Application/Editors/TpBrushPersonalizationController.h"

#include "Application/Shell/TpBrushPresetIconManager.h"
#include "Components/Base/OS/ktResourceManager.h"

#include <set>

using ktString::IString;

namespace {

IString localizedText(const char16_t* english) {
    ktResourceManager* resources = ktResourceManager::instance();
    return resources ? resources->localizedString(IString(english)) : IString(english);
}

} // namespace

TpBrushPersonalizationController::TpBrushPersonalizationController()
    : missingText(localizedText(u"Missing. See Help for more details.")),
      invalidText(localizedText(u"This is not a valid icon. See Help for more details.")) {}

TpBrushPersonalizationController::~TpBrushPersonalizationController() = default;

TpBrushPresetIconManager* TpBrushPersonalizationController::iconManager() {
    return TpBrushPresetIconManager::instance();
}

std::vector<IString>
TpBrushPersonalizationController::iconRowNames(const std::vector<ktOS::Filename>& user,
                                               const std::vector<ktOS::Filename>& program) {
    std::vector<IString> rows;
    std::set<std::u16string> seen;
    // The user's files come first, so their spelling wins: user "Oak" with program "oak" and
    // "Pine" gives the rows Oak and Pine.
    for (const std::vector<ktOS::Filename>* files : {&user, &program}) {
        for (const ktOS::Filename& file : *files) {
            IString base;
            TpBrushPresetIconManager::iconBaseName(file.string(), base);
            if (base.isEmpty())
                continue;
            // The lower-case copy serves only as the key for spotting duplicates; the row keeps
            // its own spelling.
            IString lower = base;
            lower.toLower();
            if (seen.insert(std::u16string(lower.asWChar())).second)
                rows.push_back(base);
        }
    }
    return rows;
}

void TpBrushPersonalizationController::fillIconList() {
    // Has to be the first row added, because the view operations treat row 0 as the default icon
    // and report it as an empty name.
    addIconName(localizedText(u"Default"));
    std::vector<ktOS::Filename> user, program;
    if (TpBrushPresetIconManager* icons = iconManager()) {
        (void)icons->listUserIcons(user, true);
        (void)icons->listInstalledIcons(program);
    }
    for (const IString& row : iconRowNames(user, program))
        addIconName(row);
}

void TpBrushPersonalizationController::initialise() {
    cancelled = false;
    setNameText(name);
    fillIconList();
    // Needs the filled list: a name that no row holds falls back to row 0.
    selectIconName(iconName);
    setUseTextureChecked(useTextureAsIcon);
    enableUseTexture(!textureName.isEmpty());
    if (useTextureAsIcon)
        setUseTextureAsIcon(true);
    else
        refreshIconImages();
}

bool TpBrushPersonalizationController::apply() {
    getNameText(name);
    // While the texture's icon is in use no row is selected, so iconName comes back empty and the
    // caller has to look at useTextureAsIcon, which setUseTextureAsIcon() keeps current.
    getSelectedIconName(iconName);
    return true;
}

void TpBrushPersonalizationController::cancel() {
    cancelled = true;
}

void TpBrushPersonalizationController::help() {}

void TpBrushPersonalizationController::refreshIconImages() {
    IString chosen;
    getSelectedIconName(chosen);
    if (chosen.isEmpty())
        chosen = defaultIconName;
    IString normal, over, pressed;
    TpBrushPresetIconManager::iconStateFileNames(chosen, normal, over, pressed);
    showIconFiles(normal, over, pressed);
}

void TpBrushPersonalizationController::setUseTextureAsIcon(bool on) {
    useTextureAsIcon = on;
    if (!on) {
        enableIconList(true);
        // iconName is not written before apply(), so a row picked in the meantime is dropped here
        // in favour of the starting icon.
        selectIconName(iconName);
        refreshIconImages();
        return;
    }
    clearIconSelection();
    enableIconList(false);
    IString normal, over, pressed;
    TpBrushPresetIconManager::iconStateFileNamesForPath(textureName, normal, over, pressed);
    showIconFiles(normal, over, pressed);
}

void TpBrushPersonalizationController::showIconFiles(const IString& normal, const IString& over,
                                                     const IString& pressed) {
    using Setter = bool (TpBrushPersonalizationController::*)(const IString&, const IString&);
    const Setter setters[3] = {&TpBrushPersonalizationController::setNormalImage,
                               &TpBrushPersonalizationController::setOverImage,
                               &TpBrushPersonalizationController::setPressedImage};
    const IString* files[3] = {&normal, &over, &pressed};
    TpBrushPresetIconManager* icons = iconManager();
    bool allShown = true;
    for (int i = 0; i < 3; ++i) {
        if ((this->*setters[i])(*files[i], IString()))
            continue;
        allShown = false;
        // A file that is there but cannot be shown is not a usable icon;
        // one that is not there at all is missing.
        IString path;
        // An empty file name or a null manager counts as missing, without a search.
        const bool exists = icons && !files[i]->isEmpty() && icons->findIconFile(*files[i], path);
        if (exists)
            (void)(this->*setters[i])(IString(kInvalidPicture), invalidText);
        else
            (void)(this->*setters[i])(IString(kMissingPicture), missingText);
    }
    enableOK(allShown);
}
