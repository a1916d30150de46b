#pragma once

#include "Application/Shell/Win32/TpWin32Dialog.h"
#include "Components/Base/Utility/ktString.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

#include <cstdint>
#include <memory>

class TpWin32SimpleSketchWindow;

/// The modal "Name Layer" dialog (template 2004): the layer's name, whether
/// its row shows the name and whether it shows the layer's thumbnail or
/// its label picture, which the user can draw on in a pad of 272 x 132.
/// The caller's two switches and name are edited in place; OK writes the
/// name (and, when the label picture shows, the pad's drawing into it).
/// Paint undo is suspended while it runs, so drawing on the pad records
/// nothing.
/// Ownership: made on the stack for one run.
/// Threads: UI thread.
class TpWin32LayerNameEditor : public TpWin32Dialog {
public:
    static constexpr int32_t kTemplateId = 2004;
    enum : int32_t {
        kThumbnailBox = 1001,
        kNameSwitch = 1002,
        kNameEdit = 1003,
        kSeparator = 1005,
        kClearImage = 2005,
    };

    TpWin32LayerNameEditor(bool* nameShown, bool* thumbnailShown, ktString::IString* name,
                           ilImage* labelImage, int32_t x, int32_t y, HWND parent);
    ~TpWin32LayerNameEditor() override;

    /// Modal; the dialog's result (IDOK or 0).
    INT_PTR run();

    void setNameShown(bool shown);
    void setThumbnailShown(bool shown);
    void setName(const ktString::IString& name);
    TpWin32SimpleSketchWindow* sketchWindow() const { return sketchWindow_.get(); }
    /// The picture file shown by the name switch.
    const char16_t* nameSwitchPicture() const;

    INT_PTR onInitDialog() override;
    INT_PTR onCommand(int32_t code, int32_t id) override;

private:
    void showPicture(int32_t id, const char16_t* name);

    std::unique_ptr<TpWin32SimpleSketchWindow> sketchWindow_;
    ilImageRef labelImage_;
    ilImageRef thumbnailImage_;
    int32_t x_ = 0;
    int32_t y_ = 0;
    HWND parent_ = nullptr;
    bool* nameShown_ = nullptr;
    bool* thumbnailShown_ = nullptr;
    ktString::IString* name_ = nullptr;
    HBITMAP pictures_[2] = {};
};

/// Runs the dialog over the main window at (x, y) on the screen; true on
/// OK. False, with no dialog, when the pane interface is off.
bool runLayerNameEditor(bool* nameShown, bool* thumbnailShown, ktString::IString* name,
                        ilImage* labelImage, int32_t x, int32_t y);
