// Speed of saving and opening a layered document of 4000 x 3000 pixels with
// ten sparse layers (a painted 400 x 300 patch each):
// - as the native layered TIFF, beside libtiff writing and reading the same
//   ten layers as full-canvas plain scanlines (Deflate with the predictor,
//   one directory a layer): what shrink-wrapped sub-images save;
// - as PSD, beside a plain zlib compress and uncompress of the same channel
//   bytes (the floor under any PSD writer and reader).
//
// Counters: ours_ms is ours, reference_ms the reference's, ratio the reference's
// time over ours (above 1: we are faster).

#include "Application/FileIO/ktFilePixels.h"
#include "Application/FileIO/ktLayeredDocument.h"
#include "Application/FileIO/ktLayeredTiff.h"
#include "Application/FileIO/ktPsdFormat.h"

#include <benchmark/benchmark.h>
#include <tiffio.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr int32_t kWidth = 4000, kHeight = 3000, kLayers = 10;
constexpr int32_t kPatchWidth = 400, kPatchHeight = 300;

using Clock = std::chrono::steady_clock;

double secondsOf(const std::function<void()>& fn) {
    const auto t0 = Clock::now();
    fn();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void compare(benchmark::State& state, const std::function<void()>& ours,
             const std::function<void()>& reference) {
    double oursTotal = 0, referenceTotal = 0;
    for (auto _ : state) {
        const double t = secondsOf(ours);
        state.SetIterationTime(t);
        oursTotal += t;
        referenceTotal += secondsOf(reference);
    }
    const double n = double(state.iterations());
    state.counters["ours_ms"] = oursTotal / n * 1e3;
    state.counters["reference_ms"] = referenceTotal / n * 1e3;
    state.counters["ratio"] = referenceTotal / oursTotal;
}

std::string scratch(const char* name) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/bench-fileio-" + std::to_string(::getpid()) +
           "-" + name;
}

ktString::IString u8(const std::string& path) {
    return ktString::IString(path.c_str(), ktString::UTF8);
}

const ktLayeredDocument& document() {
    static const ktLayeredDocument d = [] {
        ktLayeredDocument out;
        out.width = kWidth;
        out.height = kHeight;
        ktString::CString error;
        for (int32_t i = 0; i < kLayers; ++i) {
            ktDocumentLayer layer;
            layer.name = ("Patch " + std::to_string(i)).c_str();
            ktDocumentImage& image = layer.image;
            image.allocate(kPatchWidth, kPatchHeight, 4, error);
            image.x = 300 * i;
            image.y = 250 * i;
            for (int32_t y = 0; y < kPatchHeight; ++y)
                for (int32_t x = 0; x < kPatchWidth; ++x) {
                    uint8_t* p = image.row(y) + size_t(x) * 4;
                    const uint8_t a = uint8_t(128 + ((x + y + i) & 127));
                    p[0] = uint8_t((x * 3 + i * 20) % (a + 1));
                    p[1] = uint8_t((y * 2) % (a + 1));
                    p[2] = uint8_t(((x ^ y) + i) % (a + 1));
                    p[3] = a;
                }
            out.layers.push_back(std::move(layer));
        }
        out.currentLayer = 0;
        out.composite = out.flatten();
        return out;
    }();
    return d;
}

/// One full-canvas image of a layer, file order, top row first.
std::vector<uint8_t> fullCanvasRows(const ktDocumentLayer& layer) {
    std::vector<uint8_t> rows(size_t(kWidth) * kHeight * 4, 0);
    const ktDocumentImage& image = layer.image;
    std::vector<uint8_t> file = ktFilePixels::toFileRows(image, ktFilePixels::Alpha::Associated);
    for (int32_t r = 0; r < image.height; ++r) {
        const int32_t canvasRow = kHeight - 1 - (image.y + image.height - 1 - r);
        std::memcpy(&rows[(size_t(canvasRow) * kWidth + image.x) * 4],
                    &file[size_t(r) * image.rowBytes()], image.rowBytes());
    }
    return rows;
}

const std::vector<std::vector<uint8_t>>& fullCanvasLayers() {
    static const std::vector<std::vector<uint8_t>> layers = [] {
        std::vector<std::vector<uint8_t>> out;
        for (const ktDocumentLayer& layer : document().layers)
            out.push_back(fullCanvasRows(layer));
        return out;
    }();
    return layers;
}

void writePlainTiff(const std::string& path) {
    TIFF* t = TIFFOpen(path.c_str(), "w");
    for (const std::vector<uint8_t>& rows : fullCanvasLayers()) {
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(kWidth));
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(kHeight));
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 4);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        const uint16_t extra[1] = {EXTRASAMPLE_ASSOCALPHA};
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
        TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 4u);
        std::vector<uint8_t> row(size_t(kWidth) * 4);
        for (int32_t y = 0; y < kHeight; ++y) {
            std::memcpy(row.data(), &rows[size_t(y) * row.size()], row.size());
            TIFFWriteScanline(t, row.data(), uint32_t(y), 0);
        }
        TIFFWriteDirectory(t);
    }
    TIFFClose(t);
}

void readPlainTiff(const std::string& path, std::vector<uint8_t>& rows) {
    TIFF* t = TIFFOpen(path.c_str(), "r");
    rows.resize(size_t(kWidth) * kHeight * 4);
    do {
        for (int32_t y = 0; y < kHeight; ++y)
            TIFFReadScanline(t, &rows[size_t(y) * kWidth * 4], uint32_t(y), 0);
    } while (TIFFReadDirectory(t));
    TIFFClose(t);
}

void BM_LayeredTiffSave(benchmark::State& state) {
    const ktLayeredDocument& d = document();
    fullCanvasLayers();
    const std::string ours = scratch("layered.tif"), plain = scratch("plain.tif");
    compare(
        state,
        [&] {
            ktString::CString error;
            if (!ktLayeredTiff::write(d, u8(ours), nullptr, error))
                state.SkipWithError(error.asChar());
        },
        [&] { writePlainTiff(plain); });
    std::remove(ours.c_str());
    std::remove(plain.c_str());
}

void BM_LayeredTiffOpen(benchmark::State& state) {
    const std::string ours = scratch("layered.tif"), plain = scratch("plain.tif");
    ktString::CString error;
    ktLayeredTiff::write(document(), u8(ours), nullptr, error);
    writePlainTiff(plain);
    std::vector<uint8_t> rows;
    compare(
        state,
        [&] {
            ktLayeredDocument back;
            if (!ktLayeredTiff::read(u8(ours), back, nullptr, error))
                state.SkipWithError(error.asChar());
            benchmark::DoNotOptimize(back.layers.data());
        },
        [&] { readPlainTiff(plain, rows); });
    std::remove(ours.c_str());
    std::remove(plain.c_str());
}

/// The channel planes PSD keeps for the layers: alpha, red, green, blue.
const std::vector<std::vector<uint8_t>>& channelPlanes() {
    static const std::vector<std::vector<uint8_t>> planes = [] {
        std::vector<std::vector<uint8_t>> out;
        for (const ktDocumentLayer& layer : document().layers) {
            const std::vector<uint8_t> rows =
                ktFilePixels::toFileRows(layer.image, ktFilePixels::Alpha::Straight);
            for (int c : {3, 0, 1, 2}) {
                std::vector<uint8_t> plane(rows.size() / 4);
                for (size_t i = 0; i < plane.size(); ++i)
                    plane[i] = rows[i * 4 + size_t(c)];
                out.push_back(std::move(plane));
            }
        }
        return out;
    }();
    return planes;
}

std::vector<std::vector<uint8_t>> compressPlanes() {
    std::vector<std::vector<uint8_t>> out;
    for (const std::vector<uint8_t>& plane : channelPlanes()) {
        uLongf size = compressBound(uLong(plane.size()));
        std::vector<uint8_t> packed(size);
        compress2(packed.data(), &size, plane.data(), uLong(plane.size()), 6);
        packed.resize(size);
        out.push_back(std::move(packed));
    }
    return out;
}

void BM_PsdSave(benchmark::State& state) {
    const ktLayeredDocument& d = document();
    channelPlanes();
    const std::string ours = scratch("doc.psd");
    compare(
        state,
        [&] {
            ktString::CString error;
            if (!ktPsd::write(d, u8(ours), nullptr, error))
                state.SkipWithError(error.asChar());
        },
        [&] { benchmark::DoNotOptimize(compressPlanes()); });
    std::remove(ours.c_str());
}

void BM_PsdOpen(benchmark::State& state) {
    const std::string ours = scratch("doc.psd");
    ktString::CString error;
    ktPsd::write(document(), u8(ours), nullptr, error);
    const std::vector<std::vector<uint8_t>> packed = compressPlanes();
    std::vector<uint8_t> plane(size_t(kPatchWidth) * kPatchHeight);
    compare(
        state,
        [&] {
            ktLayeredDocument back;
            if (!ktPsd::read(u8(ours), back, nullptr, error))
                state.SkipWithError(error.asChar());
            benchmark::DoNotOptimize(back.layers.data());
        },
        [&] {
            for (const std::vector<uint8_t>& p : packed) {
                uLongf size = uLongf(plane.size());
                uncompress(plane.data(), &size, p.data(), uLong(p.size()));
            }
            benchmark::DoNotOptimize(plane.data());
        });
    std::remove(ours.c_str());
}

} // namespace

BENCHMARK(BM_LayeredTiffSave)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LayeredTiffOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PsdSave)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PsdOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
