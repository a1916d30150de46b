// The gallery's two costs that grow with the works: the thumbnail of a
// large picture and a full refresh of the works grid.
//
// Thumbnail: a 4000 x 3000 picture of 4-channel pixels fitted to 256 (256 x
// 192) by the gallery's `fitImage` (halvings, then one bilinear step)
// beside pixman reducing the same pixels to the same size with a separable
// box convolution (its filter for reductions) in one composite.
//
// Refresh: the grid of 200 works with 256 x 192 thumbnails rebuilt as the
// window does after a change (the line group emptied, given the works
// again, every cell's thumbnail copied from its provider, fitted to 128 x
// 96 and framed) beside the blit floor: a memcpy of the 200 display
// thumbnails' bytes into the grid's image.
//
// Counters (BesideReference.h): ours_ms, reference_ms, ratio = reference
// time / our time (above 1: we are faster).
//
// What is compared: the thumbnail rows are not like for like. The two
// filters differ (three halvings and a bilinear step against one box of
// 15.6 pixels, whose weights pixman rounds so that even the alpha comes
// out at 253-255), and on the striped picture every pixel of the two
// thumbnails differs by more than 8 steps, so no tolerance would say
// anything; the row's label says so. The refresh's memcpy is a bound: the
// same thumbnails' bytes copied, with no output of its own
// (reference_bound).

#include "Application/Online/TpFolderCloudService.h"
#include "Application/Online/TpGalleryDataProvider.h"
#include "Application/Online/TpGalleryWindowController.h"
#include "Application/Online/TpWorksItemBgRep.h"
#include "Application/Online/TpWorksItemLayout.h"
#include "Application/Online/TpWorksLineGroupLayout.h"
#include "Application/Online/TpWorksLineLayout.h"
#include "Application/FileIO/ktGdiplusFileIO.h"
#include "Application/FileIO/ktImageFileManager.h"
#include "Components/Base/OS/Win32/ktGdiplusImages.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "bench/BesideReference.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using ktString::IString;

namespace {

ilImageRef patterned(int w, int h) {
    auto* image =
        new ilDKMemoryImg(ilSize(w, h, 1, 4), DataType::UChar, DimensionOrder::Interleaved);
    ilImageRef held(image);
    image->validate();
    auto* p = static_cast<uint32_t*>(image->getBuffer());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p[size_t(y) * w + x] = 0xFF000000u | uint32_t((x * 7) & 0xFF) << 16 |
                                   uint32_t((y * 3) & 0xFF) << 8 | uint32_t((x + y) & 0xFF);
    return held;
}

void BM_Thumbnail4000x3000To256(benchmark::State& state) {
    const ilImageRef source = patterned(4000, 3000);
    auto* pixels = static_cast<uint32_t*>(static_cast<ilDKMemoryImg*>(source.get())->getBuffer());
    std::vector<uint32_t> target(256 * 192);
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, 4000, 3000, pixels, 4000 * 4);
    pixman_image_t* dst =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, 256, 192, target.data(), 256 * 4);
    pixman_transform_t scale;
    pixman_transform_init_scale(&scale, pixman_double_to_fixed(4000.0 / 256),
                                pixman_double_to_fixed(3000.0 / 192));
    pixman_image_set_transform(src, &scale);
    int n = 0;
    pixman_fixed_t* params = pixman_filter_create_separable_convolution(
        &n, pixman_double_to_fixed(4000.0 / 256), pixman_double_to_fixed(3000.0 / 192),
        PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, 1, 1);
    pixman_image_set_filter(src, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, n);
    free(params);
    BenchComparison::runBesideReference(
        state,
        [&] {
            ilImageRef thumb = fitImage(source.get(), 256);
            benchmark::DoNotOptimize(thumb.get());
        },
        [&] {
            pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, 256, 192);
            benchmark::DoNotOptimize(target.data());
        });
    state.SetLabel("other filter, not compared");
    pixman_image_unref(src);
    pixman_image_unref(dst);
}
BENCHMARK(BM_Thumbnail4000x3000To256)
    ->UseManualTime()
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);

// A folder of 200 pictures watched until every thumbnail is made.
struct Vault {
    fs::path folder;
    std::unique_ptr<TpFolderCloudServiceManager> manager;
    Vault() {
        (void)gdiplusStartup();
        folder = fs::temp_directory_path() / ("gallerybench_" + std::to_string(::getpid()));
        fs::create_directories(folder);
        const ilImageRef picture = patterned(256, 192);
        for (const auto& plugin : ktImageFileManager::instance()->plugins())
            if (auto* flat = dynamic_cast<ktGdiplusFileIO*>(plugin.get()))
                for (int i = 0; i < 200; ++i)
                    (void)flat->writeImage(
                        picture.get(),
                        IString((folder / ("w" + std::to_string(i) + ".png")).c_str(),
                                ktString::UTF8),
                        ktString::CString("PNG"), false, 0);
        manager =
            std::make_unique<TpFolderCloudServiceManager>(IString(folder.c_str(), ktString::UTF8));
        TpCloudServiceManager::install(manager.get());
        TpGalleryWindowController* controller = TpGalleryWindowController::instance();
        controller->releaseProviders();
        controller->createProviders();
        controller->startWatching();
        for (int wait = 0; wait < 600 && pending(controller); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    static bool pending(TpGalleryWindowController* controller) {
        TpGalleryDataProvider* provider = controller->currentProvider();
        return provider->items().size() < 200 || provider->pendingPaths().size() > 0;
    }
    ~Vault() {
        TpGalleryWindowController::instance()->releaseProviders();
        TpCloudServiceManager::install(nullptr);
        fs::remove_all(folder);
    }
};

void BM_RefreshOf200Works(benchmark::State& state) {
    Vault vault;
    TpGalleryWindowController* controller = TpGalleryWindowController::instance();
    const ktDynArrayOf<IString> works = controller->items();
    kt::RefPtr<TpWorksLineGroupLayout> group(
        new TpWorksLineGroupLayout("WorksLineGroup", works, 429));
    // The floor: the display thumbnails' bytes copied into the grid image.
    const int lines = (works.size() + 4) / 5;
    std::vector<uint32_t> grid(size_t(worksLineWidth()) * lines * 154);
    std::vector<ilImageRef> shown;
    for (const IString& work : works)
        shown.push_back(worksDisplayImage(work, 1.0f));
    BenchComparison::runBesideReference(
        state,
        [&] {
            group->clearAll();
            group->setItems(works);
            for (TpWorksLineLayout* line : group->lines())
                for (TpWorksItemLayout* cell : line->items())
                    if (auto* look = dynamic_cast<TpWorksItemBgRep*>(cell->thumbnailItem()->rep()))
                        benchmark::DoNotOptimize(look->currentImage());
        },
        [&] {
            for (size_t i = 0; i < shown.size(); ++i) {
                auto* image = static_cast<ilDKMemoryImg*>(shown[i].get());
                const int w = image->getWidth(), h = image->getHeight();
                const auto* from = static_cast<const uint32_t*>(image->getBuffer());
                const size_t line = i / 5, column = i % 5;
                for (int y = 0; y < h; ++y)
                    std::memcpy(&grid[(line * 154 + y) * worksLineWidth() + column * 154],
                                from + size_t(y) * w, size_t(w) * 4);
            }
            benchmark::DoNotOptimize(grid.data());
        });
    state.counters["works"] = double(works.size());
    state.counters["reference_bound"] = 1;
}
BENCHMARK(BM_RefreshOf200Works)->UseManualTime()->Repetitions(5)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
