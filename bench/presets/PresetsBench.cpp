// Speed of the brush preset library, each beside a reference doing the same
// amount of the plainest work on the same data, interleaved in one loop
// (ours, then the reference, every iteration, after one warm-up of each):
//
//   BuildFactoryLibrary   the library's construction with the factory
//                         groups and quick group, beside copying as many
//                         `TpBrushParameters` records as the library holds
//                         (both sets of every preset)
//   SaveAndLoad/<n>       `saveLibrary` then `load` into a new library, of
//                         the factory library (n = 0) and of a library of n
//                         presets, beside libxml2's xmlTextReader walking
//                         every node of the same file
//
// Both references are bounds, not the same work: a copy of the records,
// and a walk of the file that builds nothing, the least any library or
// reader built on libxml2 pays, with no output of their own to compare
// (reference_bound; scripts/bench prints "bound"). Before timing, the
// library loaded back must hold the saved library's groups and presets.
//
// Counters: ratio = reference time / our time (above 1: we are faster),
// reference_ms the reference's time per iteration, and the file's bytes.

#include "Application/Presets/TpBrushPresetIO.h"
#include "Application/Presets/TpBrushPresetLibrary.h"

#include <benchmark/benchmark.h>
#include <libxml/xmlreader.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using ktString::IString;

double secondsOf(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

fs::path benchFolder() {
    const char* tmp = std::getenv("TMPDIR");
    fs::path dir = fs::path(tmp && *tmp ? tmp : "/tmp") / "kt_presets_bench";
    fs::create_directories(dir);
    return dir;
}

void buildFactory(TpBrushPresetLibrary& library) {
    library.buildDefaultLibrary();
    library.buildDefaultQuickGroup();
}

// Both parameter sets of every preset the library holds.
std::vector<TpBrushParameters> recordsOf(const TpBrushPresetLibrary& library) {
    std::vector<TpBrushParameters> records;
    auto both = [&records](const TpBrushPreset& p) {
        records.push_back(p.parameters);
        records.push_back(p.defaultParameters);
    };
    for (const auto& p : library.toolPresets())
        both(*p);
    for (const auto& p : library.brandPresets())
        both(*p);
    for (TpBrushPreset* p : {library.syntheticPaintPrototype(), library.smudgePrototype(),
                             library.colorlessBlenderPrototype()})
        both(*p);
    for (int32_t g = 0; g < library.groupCount(); ++g)
        for (int32_t pos = 0; pos < library.presetCount(g); ++pos)
            both(*library.group(g)->memberAt(pos));
    return records;
}

void BM_BuildFactoryLibrary(benchmark::State& state) {
    std::vector<TpBrushParameters> source;
    {
        TpBrushPresetLibrary library;
        buildFactory(library);
        source = recordsOf(library);
    }
    std::vector<TpBrushParameters> copies(source.size());
    auto ours = [] {
        TpBrushPresetLibrary library;
        buildFactory(library);
        benchmark::DoNotOptimize(library.groupCount());
    };
    auto reference = [&] {
        for (size_t i = 0; i < source.size(); ++i)
            copies[i] = source[i];
        benchmark::DoNotOptimize(copies.data());
    };
    ours();
    reference();
    double referenceSeconds = 0;
    double oursSeconds = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        ours();
        const double mine = secondsOf(start);
        state.SetIterationTime(mine);
        oursSeconds += mine;
        start = Clock::now();
        reference();
        referenceSeconds += secondsOf(start);
    }
    const double n = double(state.iterations());
    state.counters["records"] = double(source.size());
    state.counters["reference_bound"] = 1;
    state.counters["reference_ms"] = referenceSeconds / n * 1e3;
    state.counters["ratio"] = referenceSeconds / oursSeconds;
}

// The factory library, or n user presets copied from the factory's in
// sets of 36.
void fillLibrary(TpBrushPresetLibrary& library, int32_t presets) {
    if (presets == 0) {
        buildFactory(library);
        return;
    }
    TpBrushPresetLibrary factory;
    buildFactory(factory);
    const std::vector<TpBrushParameters> records = recordsOf(factory);
    int32_t group = -1;
    for (int32_t i = 0; i < presets; ++i) {
        if (i % 36 == 0)
            library.addGroup(IString(), group, false);
        int32_t id = 0;
        const TpBrushParameters& p = records[size_t(i) % records.size()];
        library.addCustomPreset(group, p, p, id, false, false, nullptr);
        if (i % 20 == 0)
            library.addToQuickGroup(id);
    }
}

// Every node of the file through libxml2's reader: the floor of any reader
// built on it.
bool walkWithTextReader(const fs::path& file) {
    xmlTextReaderPtr reader = xmlReaderForFile(file.c_str(), nullptr, 0);
    if (!reader)
        return false;
    int status;
    long attributes = 0;
    while ((status = xmlTextReaderRead(reader)) == 1)
        attributes += xmlTextReaderAttributeCount(reader);
    xmlFreeTextReader(reader);
    benchmark::DoNotOptimize(attributes);
    return status == 0;
}

void BM_SaveAndLoad(benchmark::State& state) {
    const int32_t presets = int32_t(state.range(0));
    TpBrushPresetLibrary library;
    fillLibrary(library, presets);
    const fs::path folder = benchFolder() / ("saveload" + std::to_string(presets));
    fs::create_directories(folder);
    TpBrushPresetIO io(false);
    io.setFolder(ktOS::Filename(IString(folder.c_str(), ktString::UTF8)));
    const fs::path file = folder / "brushPresets.xml";
    bool ok = true;
    auto ours = [&] {
        ok = io.saveLibrary(library) && ok;
        TpBrushPresetLibrary loaded;
        ok = io.load(loaded) && ok;
        benchmark::DoNotOptimize(loaded.groupCount());
    };
    auto reference = [&] { ok = walkWithTextReader(file) && ok; };
    ours();
    reference();
    {
        // What was saved comes back: the same groups with as many presets.
        TpBrushPresetLibrary loaded;
        bool same = io.load(loaded) && loaded.groupCount() == library.groupCount();
        for (int32_t g = 0; same && g < library.groupCount(); ++g)
            same = loaded.presetCount(g) == library.presetCount(g);
        if (!same) {
            state.SkipWithError("the library loaded back differs from the one saved");
            return;
        }
    }
    double referenceSeconds = 0;
    double oursSeconds = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        ours();
        const double mine = secondsOf(start);
        state.SetIterationTime(mine);
        oursSeconds += mine;
        start = Clock::now();
        reference();
        referenceSeconds += secondsOf(start);
    }
    if (!ok)
        state.SkipWithError("a save, load or reference parse failed");
    const double n = double(state.iterations());
    state.counters["bytes"] = double(fs::file_size(file));
    state.counters["reference_bound"] = 1;
    state.counters["reference_ms"] = referenceSeconds / n * 1e3;
    state.counters["ratio"] = referenceSeconds / oursSeconds;
}

} // namespace

BENCHMARK(BM_BuildFactoryLibrary)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_SaveAndLoad)
    ->Arg(0)
    ->Arg(2000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3);

BENCHMARK_MAIN();
