#pragma once

#include "Components/Base/OS/ktOSFilename.h"
#include "Components/Base/Utility/ktString.h"

#include <vector>

class TpBrushPresetIconManager;
class TpSketchWindowController;

/// The rules of the "Identify Custom Brush" dialog: the brush's display
/// name and the icon that stands for it, chosen from the user's and the
/// program's icon files, the brush type's default icon or, for a brush with
/// a texture, the icon made from the texture. It shows the three state
/// pictures of the choice and allows OK only while all three show.
///
/// The caller fills the public fields, runs it, and on true reads `name`,
/// `iconName` and `useTextureAsIcon` back. Everything shown goes through
/// the abstract view operations, which the window side implements.
/// Ownership: made by the caller for one use (`createBrushPersonalizationController`).
/// Threads: UI thread.
class TpBrushPersonalizationController {
public:
    TpBrushPersonalizationController();
    virtual ~TpBrushPersonalizationController();
    TpBrushPersonalizationController(const TpBrushPersonalizationController&) = delete;
    TpBrushPersonalizationController& operator=(const TpBrushPersonalizationController&) = delete;

    /// Runs the dialog modally over the window controller's main window;
    /// true when it ended with OK.
    virtual bool run(TpSketchWindowController* windowController) = 0;

    /// Fills the dialog from the fields when it opens.
    virtual void initialise();
    /// OK: reads the name and the chosen icon into the fields; always true.
    virtual bool apply();
    virtual void cancel();
    /// Opens the program's help document; nothing here.
    virtual void help();
    /// Shows the three pictures of the chosen icon ("Default": the default
    /// icon's).
    virtual void refreshIconImages();
    /// On: the texture's icon, the list cleared and disabled. Off: the list
    /// back on the icon the dialog started with.
    virtual void setUseTextureAsIcon(bool on);

    // View operations; each does nothing while there is no dialog.
    virtual void setNameText(const ktString::IString& text) = 0;
    virtual void getNameText(ktString::IString& text) = 0;
    virtual void addIconName(const ktString::IString& text) = 0;
    /// Empty for row 0 ("Default") and when no row is selected.
    virtual void getSelectedIconName(ktString::IString& name) = 0;
    /// Row 0 for an empty name or a name no row holds (case ignored).
    virtual void selectIconName(const ktString::IString& name) = 0;
    virtual void clearIconSelection() = 0;
    /// Each shows a picture by file name with its tip (none when empty);
    /// false when the picture cannot be shown.
    virtual bool setNormalImage(const ktString::IString& file, const ktString::IString& tip) = 0;
    virtual bool setOverImage(const ktString::IString& file, const ktString::IString& tip) = 0;
    virtual bool setPressedImage(const ktString::IString& file, const ktString::IString& tip) = 0;
    virtual void enableOK(bool on) = 0;
    virtual void enableIconList(bool on) = 0;
    virtual void enableUseTexture(bool on) = 0;
    virtual void setUseTextureChecked(bool on) = 0;

    /// The rows after "Default": the base names of the user's icons, then
    /// the program's, each name once (letter case ignored; the first kept).
    static std::vector<ktString::IString> iconRowNames(const std::vector<ktOS::Filename>& user,
                                                       const std::vector<ktOS::Filename>& program);

    /// The pictures shown in place of a state that cannot be shown.
    static constexpr char16_t kMissingPicture[] = u"palette_missing.png";
    static constexpr char16_t kInvalidPicture[] = u"palette_invalid.png";

    ktString::IString name;
    /// Empty stands for the default icon.
    ktString::IString iconName;
    ktString::IString defaultIconName;
    ktString::IString textureName;
    bool cancelled = false;
    bool useTextureAsIcon = false;
    ktString::IString missingText;
    ktString::IString invalidText;

protected:
    /// The icon folders' manager; the published one here.
    virtual TpBrushPresetIconManager* iconManager();

private:
    void fillIconList();
    /// Shows the three state files; OK is enabled exactly when all show.
    void showIconFiles(const ktString::IString& normal, const ktString::IString& over,
                       const ktString::IString& pressed);
};

/// A new controller of this platform; null when memory runs out. The
/// caller owns it. The window side defines it.
TpBrushPersonalizationController* createBrushPersonalizationController();
