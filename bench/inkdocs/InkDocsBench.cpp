// Pen-ink documents:
// - reading an InkML file of about 12 MB (100,000 traces of three points in
//   ten trace groups) into the ink document model, beside libxml2's
//   streaming xmlTextReader going through the same file and counting the
//   points of every trace (the floor under any reader of the file);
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

#include <benchmark/benchmark.h>
#include <libxml/xmlreader.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    if (oursPoints != referencePoints || oursPoints != size_t(kTraces) * kPointsPerTrace)
        state.SkipWithError("the two reads counted different points");
    state.SetBytesProcessed(state.iterations() * int64_t(std::filesystem::file_size(path)));
}

} // namespace

BENCHMARK(BM_InkMLRead)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(3);

BENCHMARK_MAIN();
