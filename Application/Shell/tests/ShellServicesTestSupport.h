#pragma once

// Helpers of the shell services' tests: pictures written to files, a
// stand-in program file with a resource pack of its own, and a scratch
// folder per test.

#include "Components/Base/OS/Win32/ktGdiplusImages.h"
#include "Components/Base/Utility/ktString.h"
#include "Components/Platform/Imaging/Gdiplus.h"
#include "Components/Platform/Resources/ResourceCompiler.h"
#include "Components/Platform/Resources/Resources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace ShellServicesTest {

namespace fs = std::filesystem;

inline std::string utf8(const ktString::IString& s) {
    return s.asUTF8();
}

/// A fresh folder named after the running test.
inline fs::path scratchFolder(const std::string& prefix) {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    fs::path dir = fs::path(testing::TempDir()) /
                   (prefix + "_" + test->test_suite_name() + "_" + test->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

inline std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

/// The bytes of a picture of one colour (blue, green, red, alpha) encoded
/// in the format of the MIME type.
inline std::string encodedPicture(int width, int height, uint32_t bgra,
                                  const char16_t* mimeType = u"image/png") {
    Gdiplus::Bitmap bitmap(width, height, PixelFormat32bppARGB);
    Gdiplus::Rect rect(0, 0, width, height);
    Gdiplus::BitmapData data;
    EXPECT_EQ(bitmap.LockBits(&rect, Gdiplus::ImageLockModeWrite, PixelFormat32bppARGB, &data),
              Gdiplus::Ok);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            std::memcpy(static_cast<uint8_t*>(data.Scan0) + y * data.Stride + x * 4, &bgra, 4);
    bitmap.UnlockBits(&data);
    CLSID encoder;
    EXPECT_GE(encoderClsidForMimeType(mimeType, encoder), 0);
    const fs::path temporary = fs::path(testing::TempDir()) / "encoded-picture.tmp";
    EXPECT_EQ(bitmap.Save(temporary.u16string().c_str(), &encoder), Gdiplus::Ok);
    const std::string bytes = readFile(temporary);
    fs::remove(temporary);
    return bytes;
}

inline void writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

/// Makes the program answer as the file <dir>/Program with a pack of these
/// DATA resources (name -> bytes); undone when the object goes.
class StandInProgram {
public:
    StandInProgram(const fs::path& dir, const std::map<std::string, std::string>& data) {
        PlatResourceCompiler::PackWriter writer;
        std::string error;
        for (const auto& [name, bytes] : data)
            EXPECT_TRUE(writer.add(PlatResourceCompiler::nameFrom("DATA"),
                                   PlatResourceCompiler::nameFrom(name),
                                   std::vector<uint8_t>(bytes.begin(), bytes.end()), &error))
                << error;
        const std::string program = (dir / "Program").string();
        EXPECT_TRUE(writer.write(program + ".res", &error)) << error;
        platSetProgramFileName(program.c_str());
    }
    ~StandInProgram() { platSetProgramFileName(nullptr); }
    StandInProgram(const StandInProgram&) = delete;
    StandInProgram& operator=(const StandInProgram&) = delete;
};

} // namespace ShellServicesTest
