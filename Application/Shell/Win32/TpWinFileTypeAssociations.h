#pragma once

#include "Components/Base/OS/Win32/ktFileAssociations.h"
#include "Components/Base/Values/ktPreferenceResetEventHandler.h"

/// The user's choice of which image types open in the program from the
/// desktop: the program's table of extensions and ProgIDs, whether each of
/// five image types is associated with the program and may be changed, and
/// the setters the preferences window calls.
///
/// | type | extensions, in the order they are set | read from |
/// |---|---|---|
/// | TIFF | ".tif", ".tiff" | ".tif" |
/// | JPEG | ".jpg", ".jpe", ".jpeg" | ".jpeg" |
/// | PNG | ".png" | ".png" |
/// | GIF | ".gif" | ".gif" |
/// | BMP | ".bmp" | ".bmp" |
///
/// Giving a type back restores the ProgID it had before the program took
/// it; when none was remembered, the system's usual one ("TIFImage.document",
/// "jpegfile", "pngfile", "giffile", "Paint.Picture").
///
/// Owned by `instance` (made on first use, destroyed at exit). UI thread.
class TpWinFileTypeAssociations : public ktPreferenceResetEventHandler {
public:
    TpWinFileTypeAssociations();
    virtual ~TpWinFileTypeAssociations();
    TpWinFileTypeAssociations(const TpWinFileTypeAssociations&) = delete;
    TpWinFileTypeAssociations& operator=(const TpWinFileTypeAssociations&) = delete;

    static TpWinFileTypeAssociations& instance();

    /// Reads the five states again from the registry store.
    void refreshFlags();

    bool isTIFF() const { return tiff_; }
    bool isJPEG() const { return jpeg_; }
    bool isPNG() const { return png_; }
    bool isGIF() const { return gif_; }
    bool isBMP() const { return bmp_; }

    /// True when every extension of the type may be changed.
    bool canChangeTIFF() const;
    bool canChangeJPEG() const;
    bool canChangePNG() const;
    bool canChangeGIF() const;
    bool canChangeBMP() const;

    /// Stores the state and applies it to the type's extensions in order,
    /// stopping at the first failure; true when all succeeded.
    bool setTIFF(bool associate);
    bool setJPEG(bool associate);
    bool setPNG(bool associate);
    bool setGIF(bool associate);
    bool setBMP(bool associate);

    /// With the mask bit 8 (all preference settings): the table is filled
    /// again, TIFF is associated and the other four types are given back.
    void onPreferencesReset(int32_t kinds) override;

    const ktFileAssociations& table() const { return table_; }

private:
    void fillTable();
    bool canChange(std::initializer_list<const char16_t*> extensions) const;
    bool apply(std::initializer_list<const char16_t*> extensions, bool associate);

    ktFileAssociations table_;
    bool tiff_ = false;
    bool png_ = false;
    bool gif_ = false;
    bool bmp_ = false;
    bool jpeg_ = false;
};
