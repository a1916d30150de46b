/*
 * Stands in for picture files and brush folders on disk so that tests control both. While a
 * SizeFileService exists it is the installed image service, and it keeps a picture as its width
 * and height in a text file. ScratchBrushFolders publishes itself as both the icon and the texture
 * manager and answers with subfolders of one base folder. Code that asks the installed service and
 * the published managers thus works on files the test has laid out.
 */
#pragma once

#include "Application/Shell/TpBrushPresetIconManager.h"
#include "Application/Shell/TpCustomBrushManager.h"
#include "Application/Shell/tests/ShellServicesTestSupport.h"
#include "Components/Base/Values/ktImageFileService.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace BrushArtFilesTest {

namespace fs = std::filesystem;

inline ktString::IString pathText(const fs::path& p) {
    return ktString::IString(p.c_str(), ktString::UTF8);
}

/// An image file service whose "files" are the text "<width> <height>":
/// enough to tell which file was read and how large its picture is, and to
/// count the reads. Installed for the life of the object.
class SizeFileService : public ktImageFileService {
public:
    // previous_ is initialised from installed() before the body replaces it, and the destructor
    // puts it back. Nested instances must therefore go in reverse order of creation.
    SizeFileService() : previous_(installed()) { install(this); }
    ~SizeFileService() override { install(previous_); }

    void readImage(ilImageRef& image, const ktString::IString& fileName,
                   ktString::CString& formatName, ImageFileInfo*) override {
        // Counted before the file is opened, so a failed read counts too.
        ++reads;
        std::ifstream in(fs::path(fileName.asUTF8()));
        int width = 0, height = 0;
        // A missing file, text without two numbers or a size such as "0 5" leaves image and
        // formatName as the caller passed them.
        if (!(in >> width >> height) || width <= 0 || height <= 0)
            return;
        image = ilImageRef(new ilDKMemoryImg(ilSize(width, height, 1, 4), DataType::UChar,
                                             DimensionOrder::Interleaved));
        formatName = ktString::CString("PNG");
    }
    bool writeImage(ilImage* image, const ktString::IString& fileName,
                    const ktString::CString& formatName, int32_t) override {
        // The format asked for is only remembered; the file holds nothing but the size.
        lastFormat = formatName.asChar();
        std::ofstream out(fs::path(fileName.asUTF8()));
        out << image->getWidth() << ' ' << image->getHeight();
        // A stream that failed to open or to write converts to false here.
        return static_cast<bool>(out.flush());
    }

    static void write(const fs::path& file, int width, int height) {
        fs::create_directories(file.parent_path());
        // The temporary stream closes at the end of the statement, so the file is complete on
        // return.
        std::ofstream(file) << width << ' ' << height;
    }
    static int widthOf(const ilImageRef& image) { return image ? image->getWidth() : -1; }

    int reads = 0;
    std::string lastFormat;

private:
    ktImageFileService* previous_;
};

/// The icon and texture folders of a test's own under one scratch folder;
/// `unavailable` folders answer an empty path.
class ScratchBrushFolders : public TpBrushPresetIconManager, public TpCustomBrushManager {
public:
    explicit ScratchBrushFolders(const fs::path& base)
        : TpBrushPresetIconManager(ktString::IString()), TpCustomBrushManager(ktString::IString()),
          base_(base) {
        for (const char* folder :
             {"installedIcons", "userIcons", "textureIcons", "installedTextures", "userTextures"})
            fs::create_directories(base / folder);
        // Published last, when the folders exist and base_ is set.
        TpBrushPresetIconManager::publish(this);
        TpCustomBrushManager::publish(this);
    }

    ktString::IString installedIconFolder() override { return folder("installedIcons"); }
    ktString::IString userIconFolder() override { return folder("userIcons"); }
    ktString::IString textureIconFolder() override { return folder("textureIcons"); }
    ktString::IString installedTextureFolder() override { return folder("installedTextures"); }
    // Shares its folder with userTextureFolder(), so making "userTextures" unavailable empties
    // both answers.
    ktString::IString customBrushFolder() override { return folder("userTextures"); }
    ktString::IString userTextureFolder() override { return folder("userTextures"); }
    void setCustomBrushFolder(const ktString::IString&) override {}

    // Gives the real path even for a folder listed in `unavailable`.
    fs::path dir(const char* folder) const { return base_ / folder; }
    std::string unavailable;

private:
    ktString::IString folder(const char* name) {
        // The name is looked for inside `unavailable`, so one string can switch off several
        // folders: "userIcons textureIcons" empties both, and an empty string none.
        return unavailable.find(name) != std::string::npos ? ktString::IString()
                                                           : pathText(base_ / name);
    }
    fs::path base_;
};

} // namespace BrushArtFilesTest
