#pragma once

#include "Components/Base/Utility/ktColor.h"
#include "Components/Base/Utility/ktString.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

#include <cstdint>

class ilImage;

/// Icons of the textures of do-it-yourself brushes. A brush made from the
/// canvas or imported from a brush set carries a texture (a TIFF file of
/// the user's textures); the brush pane, the palette and the marking menus
/// show it with icons built from that texture: stretched into the icon
/// frames, cut by the icon mask and saved as PNG files in the texture icon
/// folder, at normal and double resolution. A "texture" brush shows the
/// texture's own colours, a "shape" brush its first channel filled with the
/// brush colour.
///
/// The frames and masks are decoded once, on first use, from the program's
/// pictures. One instance for the process (`textureIconMaker`); tests make
/// their own from given pictures. Threads: UI thread.
class TpTextureIconMaker {
public:
    /// The twelve pictures: the palette frames (normal, hover, pressed),
    /// the mask, the marking-menu frames (normal, hover); then the same at
    /// double resolution.
    enum Slot {
        PaletteFrame = 0,
        PaletteHoverFrame = 1,
        PalettePressedFrame = 2,
        Mask = 3,
        MenuFrame = 4,
        MenuHoverFrame = 5,
        kSlotsPerPass = 6,
        kSlotCount = 12,
    };
    /// The pictures' names, slot 0 to 5 (the double-resolution ones insert
    /// "@2x" before ".png").
    static const char16_t* const kPictureNames[kSlotsPerPass];

    /// Loads the twelve pictures from the program's pictures.
    TpTextureIconMaker();
    /// Takes the given pictures (null: missing); masks are made from
    /// `pictures[Mask]` and `pictures[kSlotsPerPass + Mask]` as from the
    /// program's.
    explicit TpTextureIconMaker(const ilImageRef (&pictures)[kSlotCount]);
    ~TpTextureIconMaker();
    TpTextureIconMaker(const TpTextureIconMaker&) = delete;
    TpTextureIconMaker& operator=(const TpTextureIconMaker&) = delete;

    /// The icons of a "texture" brush, written into the texture icon
    /// folder; nothing when the texture cannot be loaded. A pass (normal or
    /// double resolution) whose palette frame is missing is skipped.
    void makeTextureIcons(const ktString::IString& textureName);
    /// The icons of a "shape" brush in the colour.
    void makeShapeIcons(const ktString::IString& textureName, const ktColor& color);

    /// The texture stretched to the frame's size, cut by the mask, with the
    /// frame behind it; null without a texture or frame.
    static ilImageRef composeTextureIcon(ilImage* texture, ilImage* frame, ilImage* mask);
    /// The colour (packed for display) where the texture's first channel is
    /// bright, cut by the mask, with the frame behind it; the picture is of
    /// the size of the frame, else of the mask.
    static ilImageRef composeShapeIcon(ilImage* texture, ilImage* frame, ilImage* mask,
                                       uint32_t packedColor);
    /// A one-channel mask of the picture's size: a one-channel picture
    /// copied, a four-channel one's alpha; any other picture leaves it
    /// empty (0). Null without a picture.
    static ilImageRef makeMask(ilImage* picture);

    ilImage* picture(int32_t slot) const;

private:
    using Compose = ilImageRef (*)(ilImage* texture, ilImage* frame, ilImage* mask,
                                   uint32_t packedColor);
    void makeIcons(const ktString::IString& textureName, Compose compose, uint32_t packedColor);

    ilImageRef pictures_[kSlotCount];
};

/// The process's icon maker, built on first use.
TpTextureIconMaker& textureIconMaker();

/// Keeps a captured texture: writes it as TIFF into the user's textures
/// under the name and makes its icons ("texture", in any letter case, in
/// its own colours; anything else as a shape in the brush tool's colour).
/// False, with nothing written, for a missing picture or an empty name, or
/// when the texture cannot be written.
bool saveCustomTexture(ilImage* image, const ktString::IString& textureName,
                       const ktString::IString& type);
/// Copies sourceFolder/sourceName into the user's textures under a new
/// name and makes its icons; answers the new name (also when the source
/// does not exist: then nothing is copied and no icon made).
ktString::IString importCustomTexture(const ktString::IString& sourceFolder,
                                      const ktString::IString& sourceName,
                                      const ktString::IString& type);
/// The texture of that name; null for an empty name or one that cannot be
/// read.
ilImageRef loadCustomTexture(const ktString::IString& textureName);

/// A new texture file name: a new identifier as text followed by ".tif";
/// "DIY.tif" when no identifier can be made. Never empty.
ktString::IString newCustomTextureName();

/// Where new identifiers come from: a function that writes the identifier's
/// text and answers whether it could make one. Null restores the system's
/// random identifiers (tests give a fixed sequence).
using TextureUuidSource = bool (*)(ktString::IString& text);
void setTextureUuidSource(TextureUuidSource source);
