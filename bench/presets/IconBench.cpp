// Speed of the brush preset icons, beside libpng decoding the same files:
//
//   FirstIconLoads    `loadIcon` of every icon state of every factory preset
//                     through a new icon manager (empty cache: each file is
//                     found in the folders and decoded by the image file
//                     service), beside libpng reading the same PNG files
//                     into RGBA rows in a loop
//   CachedIconLoads   the same names asked again of a manager that has them
//                     all (answered from the cache), beside the same libpng
//                     loop, to show what the cache saves
//
// The factory icons are resource pictures named "palette_..."; here each is
// a 40 x 40 PNG file of the same name without that prefix in the installed
// icon folder, so that both sides decode the very same bytes. The libpng
// loop leaves the pixels as the image library keeps them (rows bottom up,
// colours premultiplied), as our loads do; before that was added, the
// comparison before timing showed our icons flipped and premultiplied
// against libpng's, work the reference had left out. Every icon ours
// loads must hold the bytes libpng's loop leaves (compared: equal).
// One warm-up of each side, then ours and the reference interleaved every
// iteration (the first loads), or each side in a loop of its own (the
// cached loads, microseconds beside milliseconds), three repetitions.
// Counters: ratio = reference time / our time (above 1: we are faster),
// reference_ms the reference's time per iteration, icons the number of
// files.

#include "Application/FileIO/ktImageFileManager.h"
#include "Application/Presets/TpBrushPresetLibrary.h"
#include "Application/Shell/TpBrushPresetIconManager.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"

#include "bench/BesideReference.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ktString::IString;

fs::path iconBenchFolder() {
    const char* tmp = std::getenv("TMPDIR");
    fs::path dir = fs::path(tmp && *tmp ? tmp : "/tmp") / "kt_presets_icon_bench";
    fs::create_directories(dir / "installed");
    fs::create_directories(dir / "user");
    fs::create_directories(dir / "texture");
    return dir;
}

class BenchIconManager : public TpBrushPresetIconManager {
public:
    explicit BenchIconManager(const fs::path& dir)
        : TpBrushPresetIconManager(IString()), dir_(dir) {}
    IString installedIconFolder() override { return folder("installed"); }
    IString userIconFolder() override { return folder("user"); }
    IString textureIconFolder() override { return folder("texture"); }

private:
    IString folder(const char* name) const {
        return IString((dir_ / name).c_str(), ktString::UTF8);
    }
    fs::path dir_;
};

bool writeIconPng(const fs::path& file, uint8_t shade) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 40;
    image.height = 40;
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(40 * 40 * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i % 4 == 3 ? (i / 4) % 255 : shade + i / 160);
    return png_image_write_to_file(&image, file.c_str(), 0, pixels.data(), 0, nullptr) != 0;
}

bool readIconPng(const fs::path& file, std::vector<uint8_t>& pixels) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str()))
        return false;
    image.format = PNG_FORMAT_RGBA;
    pixels.resize(PNG_IMAGE_SIZE(image));
    // As the image library keeps a picture: the bottom row first (a
    // negative stride) and the colours premultiplied by alpha.
    if (png_image_finish_read(&image, nullptr, pixels.data(),
                              -png_int_32(PNG_IMAGE_ROW_STRIDE(image)), nullptr) == 0)
        return false;
    for (size_t i = 0; i < pixels.size(); i += 4) {
        const unsigned alpha = pixels[i + 3];
        for (size_t k = 0; k < 3; ++k)
            pixels[i + k] = uint8_t((pixels[i + k] * alpha + 127) / 255);
    }
    return true;
}

// The icon file names of every factory preset's three states, written as
// files; answers the names.
std::vector<IString> factoryIconFiles(const fs::path& dir) {
    TpBrushPresetLibrary library;
    library.buildDefaultLibrary();
    std::set<std::string> names;
    for (int32_t g = 0; g < library.groupCount(); ++g)
        for (int32_t pos = 0; pos < library.presetCount(g); ++pos) {
            IString states[3];
            library.iconNamesAt(g, pos, states[0], states[1], states[2]);
            for (const IString& state : states) {
                std::string name = state.asUTF8();
                if (name.rfind("palette_", 0) == 0)
                    name = name.substr(8);
                if (!name.empty())
                    names.insert(name);
            }
        }
    std::vector<IString> files;
    uint8_t shade = 0;
    for (const std::string& name : names) {
        if (!fs::exists(dir / "installed" / name))
            writeIconPng(dir / "installed" / name, shade += 7);
        files.emplace_back(name.c_str(), ktString::UTF8);
    }
    return files;
}

void BM_IconLoads(benchmark::State& state) {
    const bool cached = state.range(0) != 0;
    const fs::path dir = iconBenchFolder();
    (void)ktImageFileManager::instance(); // installs the image file service
    const std::vector<IString> files = factoryIconFiles(dir);
    bool ok = true;
    std::vector<uint8_t> pixels;
    BenchIconManager warm(dir);
    auto ours = [&] {
        BenchIconManager fresh(dir);
        BenchIconManager& icons = cached ? warm : fresh;
        for (const IString& file : files)
            ok = static_cast<bool>(icons.loadIcon(file)) && ok;
    };
    auto reference = [&] {
        for (const IString& file : files)
            ok = readIconPng(dir / "installed" / file.asUTF8(), pixels) && ok;
        benchmark::DoNotOptimize(pixels.data());
    };
    // Before timing: every icon ours loads holds the pixels libpng decodes
    // from its file, row for row.
    BenchComparison::Comparison found = BenchComparison::Comparison::equal();
    {
        BenchIconManager check(dir);
        for (const IString& file : files) {
            const ilImageRef icon = check.loadIcon(file);
            std::vector<uint8_t> decoded;
            if (!icon || !readIconPng(dir / "installed" / file.asUTF8(), decoded)) {
                found = BenchComparison::Comparison::different("an icon could not be read");
                break;
            }
            const int32_t w = icon->getWidth(), h = icon->getHeight();
            std::vector<uint8_t> loaded(size_t(w) * size_t(h) * 4, 0);
            ilDKMemoryImg out(loaded.data(), ilSize(w, h, 1, 4), DataType::UChar,
                              DimensionOrder::Interleaved);
            (void)out.copyRegionFrom(0, 0, 0, w, h, 1, icon.get(), 0, 0, 0, nullptr, true);
            if (loaded.size() != decoded.size()) {
                found = BenchComparison::Comparison::different("an icon's size differs");
                break;
            }
            found = BenchComparison::compareBytes(loaded.data(), decoded.data(), loaded.size(), 0);
            if (found.kind == BenchComparison::Comparison::Different) {
                found.detail = file.asUTF8() + std::string(": ") + found.detail;
                break;
            }
        }
    }
    if (found.kind == BenchComparison::Comparison::Different) {
        state.SkipWithError(("outputs differ: " + found.detail).c_str());
        return;
    }
    ours();
    reference();
    // The cached loads take microseconds beside libpng's milliseconds: in
    // turn, the iteration count picked for ours would run libpng as often
    // and the row would take minutes, so there each side has a loop of its
    // own.
    if (!(cached ? BenchComparison::timeSidesApart(state, ours, reference, {})
                 : BenchComparison::timeSidesInTurn(state, ours, reference, {})))
        return;
    BenchComparison::reportComparison(state, found);
    if (!ok)
        state.SkipWithError("an icon could not be loaded");
    state.counters["icons"] = double(files.size());
}

} // namespace

BENCHMARK(BM_IconLoads)
    ->ArgName("cached")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3);
