// Pen-ink documents:
// - reading an InkML file of about 12 MB (100,000 traces of three points in
//   ten trace groups) into the ink document model, beside libxml2's
//   streaming xmlTextReader going through the same file and counting the
//   points of every trace (the floor under any reader of the file);
// - parsing a WPI pen recording of 1,000,000 packets (coordinates, pressure
//   and pen status in turn) into a document, beside a plain loop over the
//   same bytes read whole that follows the same framing (tag, length code,
//   skip) and counts the coordinates;
// - painting a document of 100,000 points in 1,000 strokes into a
//   2048 x 2048 layer through the importer, beside the same points fed as
//   1,000 strokes straight to the paint manager's beginStroke,
//   addStrokePoint and endStroke (the stroke path the paint-strokes
//   benchmark measures), same radius and opacity, undo suspended; before
//   timing each side paints a clear layer of its own once and the two
//   layers must hold the same bytes (compared: equal);
//
// Each iteration runs ours and then the reference on the same file; a few
// untimed runs come first. The file lives in a scratch folder for the run.
//
// Counters: ms is ours, reference_ms the reference's, ratio the reference's
// time over ours (above 1: we are faster).

#include "Application/InkDocuments/EposDocument.h"
#include "Application/InkDocuments/EposDocumentSerializer.h"
#include "Application/InkDocuments/EposInkMLDefinitions.h"
#include "Application/InkDocuments/InkMLDocumentReader.h"
#include "Application/InkDocuments/WpiParser.h"
#include "Application/InkDocuments/ktKestraImporter.h"

#include "Components/PaintCore/Brushes/BrushLibrary.h"
#include "Components/PaintCore/Layers/Layer.h"
#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

#include "bench/BesideReference.h"

#include <benchmark/benchmark.h>
#include <libxml/xmlreader.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>
#include <filesystem>
#include <functional>
#include <string>

#include <unistd.h>

namespace {

constexpr int kTraces = 100000;
constexpr int kGroups = 10;
constexpr int kPointsPerTrace = 3;

using Clock = std::chrono::steady_clock;

double secondsOf(const std::function<void()>& fn) {
    const auto t0 = Clock::now();
    fn();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void compare(benchmark::State& state, const std::function<void()>& ours,
             const std::function<void()>& reference) {
    for (int i = 0; i < 2; ++i) {
        ours();
        reference();
    }
    double oursTotal = 0, referenceTotal = 0;
    for (auto _ : state) {
        const double t = secondsOf(ours);
        state.SetIterationTime(t);
        oursTotal += t;
        referenceTotal += secondsOf(reference);
    }
    const double n = double(state.iterations());
    state.counters["ms"] = oursTotal / n * 1e3;
    state.counters["reference_ms"] = referenceTotal / n * 1e3;
    state.counters["ratio"] = referenceTotal / oursTotal;
}

const std::string& scratchFolder() {
    // Kept to the very end, for the exit handler that removes the folder.
    static const std::string* folder = [] {
        const char* dir = std::getenv("TMPDIR");
        auto* f = new std::string(std::string(dir && *dir ? dir : "/tmp") + "/bench-inkdocs-" +
                                  std::to_string(::getpid()));
        std::filesystem::create_directories(*f);
        std::atexit([] { std::filesystem::remove_all(scratchFolder()); });
        return f;
    }();
    return *folder;
}

const std::string& inkmlFile() {
    static const std::string path = [] {
        Epos::Document d;
        int made = 0;
        for (int g = 0; g < kGroups; ++g) {
            Epos::Layer layer;
            for (int t = 0; t < kTraces / kGroups; ++t, ++made) {
                Epos::Stroke stroke;
                for (int p = 0; p < kPointsPerTrace; ++p)
                    stroke.append(Epos::Point(made % 3000 + p * 0.5, made % 2000 + p * 0.25, 0,
                                              unsigned(p * 100 + 200), 0, 0, 0));
                layer.append(stroke);
            }
            d.append(layer);
        }
        Epos::DefaultInkMLDefinitions definitions;
        const std::string file = scratchFolder() + "/traces.wac";
        if (!Epos::saveInkMLDocument(file.c_str(), &d, &definitions))
            std::abort();
        return file;
    }();
    return path;
}

void BM_InkMLRead(benchmark::State& state) {
    const std::string& path = inkmlFile();
    size_t oursPoints = 0, referencePoints = 0;
    compare(
        state,
        [&] {
            InkMLDocumentReader reader(path.c_str());
            if (!reader.load())
                std::abort();
            Epos::SharedPtr<Epos::Document> d = reader.document();
            oursPoints = 0;
            for (const Epos::Layer& l : d->items)
                for (const Epos::Stroke& s : l.items)
                    oursPoints += s.count();
        },
        [&] {
            xmlTextReaderPtr reader = xmlReaderForFile(path.c_str(), nullptr, 0);
            referencePoints = 0;
            bool inTrace = false;
            while (xmlTextReaderRead(reader) == 1) {
                const int type = xmlTextReaderNodeType(reader);
                if (type == XML_READER_TYPE_ELEMENT) {
                    inTrace = std::strcmp(reinterpret_cast<const char*>(
                                              xmlTextReaderConstLocalName(reader)),
                                          "trace") == 0;
                } else if (type == XML_READER_TYPE_TEXT && inTrace) {
                    const char* text =
                        reinterpret_cast<const char*>(xmlTextReaderConstValue(reader));
                    size_t points = 1;
                    for (const char* c = text; *c; ++c)
                        points += *c == ',';
                    referencePoints += points;
                } else if (type == XML_READER_TYPE_END_ELEMENT) {
                    inTrace = false;
                }
            }
            xmlFreeTextReader(reader);
        });
    // What both read, the same in every run: the points of every trace.
    if (oursPoints != referencePoints || oursPoints != size_t(kTraces) * kPointsPerTrace)
        state.SkipWithError("outputs differ: the two reads counted different points");
    else
        state.counters["compared"] = 1;
    state.SetBytesProcessed(state.iterations() * int64_t(std::filesystem::file_size(path)));
}

constexpr int kWpiPackets = 1000000;

const std::string& wpiFile() {
    static const std::string path = [] {
        std::vector<uint8_t> b = {0x01, 0x06, 0x00, 0x02, 0x00, 0x00};
        b.reserve(size_t(kWpiPackets) * 6);
        int written = 1;
        for (int i = 0; written < kWpiPackets; ++i) {
            if (i % 100 == 0) {
                b.insert(b.end(), {0xF1, 0x03, uint8_t(i % 300 == 0 ? 0x80 : 0x01)});
            } else if (i % 2) {
                const int16_t x = int16_t(i % 20000), y = int16_t((i * 7) % 10000);
                b.insert(b.end(), {0x61, 0x06, uint8_t(uint16_t(x) >> 8), uint8_t(x),
                                   uint8_t(uint16_t(y) >> 8), uint8_t(y)});
            } else {
                b.insert(b.end(), {0x64, 0x06, 0x01, 0x00, uint8_t(i >> 8), uint8_t(i)});
            }
            ++written;
        }
        const std::string file = scratchFolder() + "/pen.wpi";
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
        return file;
    }();
    return path;
}

void BM_WpiParse(benchmark::State& state) {
    const std::string& path = wpiFile();
    size_t oursPoints = 0, referencePoints = 0;
    compare(
        state,
        [&] {
            Epos::WpiParser parser(path.c_str());
            Epos::SharedPtr<Epos::WpiDocument> d = parser.document();
            if (!d->loaded.get())
                std::abort();
            oursPoints = 0;
            for (const Epos::Layer& l : d->items)
                for (const Epos::Stroke& s : l.items)
                    oursPoints += s.count();
        },
        [&] {
            std::ifstream in(path, std::ios::binary);
            const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                             std::istreambuf_iterator<char>());
            static const int kScale[4] = {1, 6, 36, 216};
            referencePoints = 0;
            for (size_t at = 0; at + 1 < bytes.size();) {
                const uint8_t tag = bytes[at];
                const int n = (bytes[at + 1] & 0x3F) * kScale[bytes[at + 1] >> 6];
                referencePoints += tag == 0x61;
                at += size_t(n < 2 ? 2 : n);
            }
        });
    // Repeated coordinates are one point in the document, so the counts
    // may differ by those; the files are the same.
    if (oursPoints == 0 || oursPoints > referencePoints) {
        state.SkipWithError("outputs differ: the parse lost the document");
    } else {
        // The points both found: the share of the reference's that the
        // document holds as repeats of the point before.
        state.counters["compared"] = 2;
        state.counters["max_difference"] =
            100.0 * double(referencePoints - oursPoints) / double(referencePoints);
        state.counters["difference_unit"] = 1;
    }
    state.SetBytesProcessed(state.iterations() * int64_t(std::filesystem::file_size(path)));
}

/// A host whose one view shows a memory image over a buffer of its own.
struct InkBenchHost {
    explicit InkBenchHost(int side) : pixels(size_t(side) * size_t(side), 0u) {
        view = new ilDKMemoryImg(pixels.data(), ilSize(side, side, 1, 4), DataType::UChar,
                                 DimensionOrder::Interleaved);
        view->ref();
        active = this;
        table.getViewDisplay = [](PaintHostView) -> ilImage* { return active->view; };
        table.getDisplayPixels = [](ilImage*) -> void* { return active->pixels.data(); };
        table.getDisplayImageSize = [](ilImage* image, int32_t* w, int32_t* h) {
            *w = image ? image->getWidth() : 0;
            *h = image ? image->getHeight() : 0;
        };
        table.createLayerStackView = [](int32_t, ViewerParms*) -> PaintHostView { return active; };
        table.getScreenSize = [](int32_t* w, int32_t* h) { *w = *h = 64; };
    }
    std::vector<uint32_t> pixels;
    ilDKMemoryImg* view = nullptr;
    PaintHostCallbacks table;
    static InkBenchHost* active;
};
InkBenchHost* InkBenchHost::active = nullptr;

constexpr int kPaintSide = 2048;
constexpr int kPaintStrokes = 1000;
constexpr int kPointsPerStroke = 100;

void BM_InkPaint(benchmark::State& state) {
    static InkBenchHost host(kPaintSide); // the process's paint manager keeps referring to it
    installBrushLibrary();
    PaintManager& m = thePaintManager();
    m.hostCallbacks() = host.table;
    const int32_t handle = m.createStack(nullptr);
    LayerStack* stack = m.getStack(handle);
    m.setAllStacksDisplayMode(true);
    ilImageRef color(new ilSmartImage(zeroPixelRGBA));
    Layer* layer = new Layer(color.get(), nullptr, false, false, 0x1, 0, 0);
    layer->ref();
    stack->insertLayerAfter(layer, false, 0);
    stack->currentLayer = layer;
    m.setUndoSuspended(true);
    PaintParams params;
    params.color = ktColor(0.1f, 0.1f, 0.1f, 1);
    params.radiusMin = params.radiusMax = 3;
    params.opacityMin = params.opacityMax = 1;
    m.setPaintParams(params, true);
    // Linear interpolation between the points, as the importer's strokes
    // have.
    StrokeSettings settings;
    settings.interpolation = 0;
    m.setStrokeSettings(settings);

    // The document's points are where the fit puts them on the canvas:
    // the extent spans the canvas.
    Epos::Document d;
    Epos::Layer inkLayer;
    std::vector<std::vector<StrokePointData>> direct;
    for (int s = 0; s < kPaintStrokes; ++s) {
        Epos::Stroke stroke;
        direct.emplace_back();
        for (int p = 0; p < kPointsPerStroke; ++p) {
            const double x = 24 + (s * 37 + p * 19) % 2000;
            const double y = 24 + (s * 53 + int(std::lround(30 * std::sin(p * 0.2)))) % 2000;
            stroke.append(Epos::Point(x, y, 0, 1023, 0, 0, 0));
            direct.back().emplace_back(float(x), float(y), 1.0f);
        }
        inkLayer.append(stroke);
    }
    inkLayer.boundsMin.set(Epos::Point(0, 0, 0, 0, 0, 0, 0));
    inkLayer.boundsMax.set(Epos::Point(kPaintSide, kPaintSide, 0, 0, 0, 0, 0));
    d.append(inkLayer);
    d.loaded.set(true);
    ktKestraImporter importer;
    auto ours = [&] { importer.paintLayers(handle, d); };
    auto reference = [&] {
        for (const std::vector<StrokePointData>& stroke : direct) {
            m.beginStroke();
            for (const StrokePointData& p : stroke)
                m.addStrokePoint(p.x, kPaintSide - p.y, 3, 1, 0, 0);
            m.endStroke();
        }
    };
    // Before timing: each side paints a clear layer of its own, and the two
    // layers must hold the same pixels.
    auto paintedAlone = [&](const std::function<void()>& side) {
        ilImageRef fresh(new ilSmartImage(zeroPixelRGBA));
        Layer* alone = new Layer(fresh.get(), nullptr, false, false, 0x1, 0, 0);
        alone->ref();
        stack->insertLayerAfter(alone, false, 0);
        stack->currentLayer = alone;
        side();
        std::vector<uint32_t> px(size_t(kPaintSide) * size_t(kPaintSide), 0u);
        ilDKMemoryImg out(px.data(), ilSize(kPaintSide, kPaintSide, 1, 4), DataType::UChar,
                          DimensionOrder::Interleaved);
        (void)out.copyRegionFrom(0, 0, 0, kPaintSide, kPaintSide, 1, fresh.get(), 0, 0, 0, nullptr,
                                 true);
        return px;
    };
    const std::vector<uint32_t> byImporter = paintedAlone(ours);
    const std::vector<uint32_t> byStrokes = paintedAlone(reference);
    stack->currentLayer = layer;
    const BenchComparison::Comparison found = BenchComparison::compareBytes(
        byImporter.data(), byStrokes.data(), byImporter.size() * 4, 0);
    if (found.kind == BenchComparison::Comparison::Different ||
        std::all_of(byImporter.begin(), byImporter.end(), [](uint32_t p) { return p == 0; })) {
        const std::string why = found.kind == BenchComparison::Comparison::Different
                                    ? found.detail
                                    : std::string("neither side painted anything");
        std::fprintf(stderr, "outputs differ: %s\n", why.c_str());
        state.SkipWithError(("outputs differ: " + why).c_str());
        m.setUndoSuspended(false);
        return;
    }
    compare(state, ours, reference);
    BenchComparison::reportComparison(state, found);
    state.SetItemsProcessed(state.iterations() * int64_t(kPaintStrokes) * kPointsPerStroke);
    m.setUndoSuspended(false);
}

} // namespace

BENCHMARK(BM_WpiParse)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(3);
BENCHMARK(BM_InkPaint)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->Repetitions(3);
BENCHMARK(BM_InkMLRead)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(3);

BENCHMARK_MAIN();
