#pragma once

#include "Components/Base/Utility/ktString.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

#include <cstdint>

/// The process-wide resource service: the text of every user-facing string
/// in the current language, and pictures and text resources by name.
/// Strings are looked up by their English text (or a symbolic key with an
/// English default) in the string tables of the language pack; the key or
/// the default is the answer whenever no translation exists, so the program
/// runs in English without any language pack.
///
/// The one instance is a `ktWinResourceManager` (Win32/ktWinResourceManager.h),
/// made on the first `instance` call and destroyed at process exit.
///
/// Threads: UI thread only; nothing is locked.
class ktResourceManager {
public:
    virtual ~ktResourceManager();
    ktResourceManager(const ktResourceManager&) = delete;
    ktResourceManager& operator=(const ktResourceManager&) = delete;

    /// The picture of the "DATA" resource of that name as an 8-bit, 4-channel
    /// in-memory image (row 0 the bottom row; PNG premultiplied, other
    /// formats straight); null when the resource is missing or does not
    /// decode.
    virtual ilImageRef loadImage(const ktString::IString& name) = 0;
    /// The text of the "DATA" resource of that name, decoded from UTF-8
    /// (with or without its mark) or UTF-16 (either byte order, with its
    /// mark); empty when it is missing, empty or in UTF-32.
    virtual ktString::IString loadText(const ktString::IString& name) = 0;
    /// `localize` (key, "Localizable").
    virtual ktString::IString localizedString(const ktString::IString& key) = 0;
    /// `localize` (key, "Localizable", default text).
    virtual ktString::IString localizedString(const ktString::IString& key,
                                              const ktString::IString& defaultText) = 0;
    /// The text of the key in the table, or the key itself.
    virtual ktString::IString localize(const ktString::IString& key,
                                       const ktString::IString& table) = 0;
    /// The text of the key in the table, or the default text.
    virtual ktString::IString localize(const ktString::IString& key, const ktString::IString& table,
                                       const ktString::IString& defaultText) = 0;

    /// The process-wide manager; the common path is one pointer test.
    static ktResourceManager* instance() { return instance_ ? instance_ : createInstance(); }
    /// `localizedString` of the process-wide manager: the text the user
    /// reads for a key of the "Localizable" table.
    static ktString::IString localized(const ktString::IString& key) {
        return instance()->localizedString(key);
    }

    /// A drawing setting the manager only keeps: 0 normal images, 1
    /// double-resolution images. Panes set it for a drawing pass and restore
    /// it afterwards.
    void setImageScaleMode(int mode) { imageScaleMode_ = mode; }
    int imageScaleMode() const { return imageScaleMode_; }

protected:
    ktResourceManager() = default;

private:
    static ktResourceManager* createInstance();
    friend class ktWinResourceManager;
    static ktResourceManager* instance_;

    int32_t imageScaleMode_ = 0;
};
