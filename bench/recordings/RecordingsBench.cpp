// Saving and loading a recording of 100,000 events (1,000 persistent actions
// of 100 scroll and pen events each) as XML and as ZIP, each beside a bare
// libxml2 streaming parse (xmlTextReader, reading every node's name and
// value) of the same recording's XML file in the same iteration. Counters:
// ours_ms, reference_ms (the bare parse) and ratio = the bare parse's time
// / ours (above 1: we are faster). Files live in a scratch folder in /tmp,
// removed at the end. The bare parse is a bound, not the same work: the
// least any reader built on libxml2 pays for the file, with no recording
// of its own to compare (reference_bound; scripts/bench prints "bound").
// What ours loads is checked (the 1,000 actions come back).

#include "Application/Actions/TpActionCatalogue.h"
#include "Application/Actions/TpScrollEvent.h"
#include "Application/Actions/TpSimpleFloatEvent.h"
#include "Application/Actions/ktActionManager.h"
#include "Application/Actions/ktActionXMLDataFile.h"
#include "Application/Actions/ktPersistentAction.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include <libxml/xmlreader.h>

namespace {

constexpr int kActions = 1000;
constexpr int kEventsPerAction = 100;

using Clock = std::chrono::steady_clock;

class BenchStroke : public ktPersistentAction {
public:
    BenchStroke() : ktPersistentAction(true) {}
    explicit BenchStroke(bool pending) : ktPersistentAction(pending) {}
    void handleEvent(ktActionEvent*) override {}
    ktPersistentAction* newInstance() override { return new BenchStroke(false); }
    const char* getName() const override { return "BenchStroke"; }
};

std::string folder;

std::string pathOf(const char* name) {
    return folder + "/" + name;
}

ktString::IString text(const std::string& path) {
    return ktString::IString(path.c_str(), ktString::UTF8);
}

void makeRecording() {
    ktDynArrayOf<ktAction*> actions;
    for (int a = 0; a < kActions; ++a) {
        auto* stroke = new BenchStroke(false);
        ktDynArrayOf<ktActionEvent*> events;
        for (int e = 0; e < kEventsPerAction; ++e) {
            if (e % 2 == 0) {
                auto* scroll = new TpScrollEvent(e % 3, e % 7, e * 0.5f);
                scroll->setTimeStamp(e * 0.004);
                events.pushBack(scroll);
            } else {
                events.pushBack(new TpSimpleFloatEvent(2, a + e * 0.25f, e - a * 0.5f));
            }
        }
        stroke->setEvents(events);
        stroke->setStartTime(a * 0.5f);
        actions.pushBack(stroke);
    }
    ktActionManager::instance().replaceRecording(actions, kActions * 0.5f);
}

void setUp() {
    if (!folder.empty())
        return;
    char pattern[] = "/tmp/ktrecordings-bench-XXXXXX";
    if (!::mkdtemp(pattern))
        return;
    folder = pattern;
    registerActionCatalogue();
    ktActionRegistry::instance().registerFactory("BenchStroke", &makeCatalogueAction<BenchStroke>);
    makeRecording();
    ktActionXMLDataFile::instance().saveRecording(text(pathOf("reference.xml")));
}

/// Seconds of a streaming parse of the reference XML that touches every
/// node's name and value.
double bareParse() {
    const Clock::time_point start = Clock::now();
    xmlTextReaderPtr reader = xmlReaderForFile(pathOf("reference.xml").c_str(), nullptr, 0);
    size_t touched = 0;
    if (reader) {
        while (xmlTextReaderRead(reader) == 1) {
            if (const xmlChar* name = xmlTextReaderConstName(reader))
                touched += name[0];
            if (const xmlChar* value = xmlTextReaderConstValue(reader))
                touched += value[0];
        }
        xmlFreeTextReader(reader);
    }
    benchmark::DoNotOptimize(touched);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

/// Runs `ours` each iteration beside the bare parse and reports both.
template <class Work> void compare(benchmark::State& state, Work ours) {
    setUp();
    double oursTotal = 0.0;
    double bareTotal = 0.0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        if (!ours())
            state.SkipWithError("the recording could not be saved or loaded");
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        oursTotal += seconds;
        bareTotal += bareParse();
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = oursTotal / iterations * 1e3;
    state.counters["reference_ms"] = bareTotal / iterations * 1e3;
    state.counters["ratio"] = oursTotal > 0.0 ? bareTotal / oursTotal : 0.0;
    state.counters["reference_bound"] = 1;
}

bool save(const char* name) {
    return ktActionXMLDataFile::instance().saveRecording(text(pathOf(name)));
}

bool load(const char* name) {
    return ktActionXMLDataFile::instance().loadRecording(text(pathOf(name))) &&
           ktActionManager::instance().recordedActions().size() == kActions;
}

void BM_SaveXML(benchmark::State& state) {
    compare(state, [] { return save("saved.xml"); });
}
BENCHMARK(BM_SaveXML)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_SaveZIP(benchmark::State& state) {
    compare(state, [] { return save("saved.zip"); });
}
BENCHMARK(BM_SaveZIP)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_LoadXML(benchmark::State& state) {
    setUp();
    save("load.xml");
    compare(state, [] { return load("load.xml"); });
}
BENCHMARK(BM_LoadXML)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_LoadZIP(benchmark::State& state) {
    setUp();
    save("load.zip");
    compare(state, [] { return load("load.zip"); });
}
BENCHMARK(BM_LoadZIP)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ktActionManager::instance().clearRecording();
    if (!folder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    return 0;
}
