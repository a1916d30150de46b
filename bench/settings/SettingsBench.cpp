// Speed of the settings files: writing and parsing a brush library of
// 10,000 brushes (each a current and a default parameter set) and a
// preferences file of 1,000 entries, with `xmllint --noout` on the same
// files as the reference for a bare libxml2 parse (process start included).

#include "Components/Base/Values/TpBrushPresetBody.h"
#include "Components/Base/Values/ktUserPreference.h"
#include "Components/Base/Values/ktUserPreferenceIO.h"
#include "Components/Base/Values/ktXMLConversions.h"
#include "Components/Base/Values/ktXMLSAXContentHandler.h"
#include "Components/Base/Values/ktXMLSAXXMLReader.h"
#include "Components/Base/Values/ktXMLXMLWriter.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ktString::IString;

// Uses TMPDIR when it is set and not empty, otherwise /tmp. Creating a folder that already exists
// is no error, so each benchmark may call this again; a folder that can't be made throws.
fs::path benchFolder() {
    const char* tmp = std::getenv("TMPDIR");
    fs::path dir = fs::path(tmp && *tmp ? tmp : "/tmp") / "kt_settings_bench";
    fs::create_directories(dir);
    return dir;
}

// On POSIX, c_str() of a path is a plain char string, which is read here as UTF-8.
IString path16(const fs::path& p) {
    return IString(p.c_str(), ktString::UTF8);
}

constexpr int kBrushes = 10000;
constexpr int kPreferences = 1000;

// The result depends only on i, so each run writes the same library. The different moduli vary the
// flags and numbers from brush to brush: i = 12 gives 0.1 * 5 as the first value, both i-dependent
// flags true, and 20 + 12 = 32 where i % 50 is used.
TpBrushParameters sampleBrush(int i) {
    TpBrushParameters p(0.1f * (i % 7), 0.05f, 0.2f, i % 2 == 0, false, i % 3 == 0, i % 9, 1.5f,
                        20.0f + i % 50, 0.1f, 0.9f, 0.5f, 30.0f, 1.0f, false, false, i % 24, i % 6);
    p.cmdId = 33000 + i;
    p.metaParameters[u"grain"] = {0.5f, 0.0f, 1.0f, 0.1f};
    // Only every fourth brush carries strings, 2,500 of the 10,000.
    if (i % 4 == 0) {
        p.personalizedName = u"Brush";
        p.customBrushType = u"texture";
        p.customBrushName = u"paper";
    }
    return p;
}

// Each call is joined to ok with &&, so after the first failure no further writer call is made,
// close() included, and the result is false.
bool writeLibrary(const fs::path& file, const std::vector<TpBrushParameters>& brushes) {
    ktXML::XMLWriter w;
    bool ok = w.open(path16(file)) && w.writeDeclaration() && w.startElement(u"brushPresets") &&
              w.attribute(u"version", u"1.0");
    // One default set serves for all brushes; it is written inside each brush element after the
    // brush's own parameters.
    TpBrushParameters defaults;
    for (const TpBrushParameters& p : brushes) {
        ok = ok && w.startElement(u"brush") && writeBrushParameters(w, p) &&
             w.startElement(u"default") && writeBrushParameters(w, defaults) && w.endElement() &&
             w.endElement();
    }
    return ok && w.close();
}

// Parameter elements carry no hint of which set they belong to, so target_ remembers the last
// brush or default element started. Nothing resets it at an element's end: this works because
// writeLibrary puts a brush's own parameters before its default element.
class LibraryHandler : public ktXML::SAXContentHandler {
public:
    bool startElement(const IString&, const IString& name, const IString&,
                      const ktXML::SAXAttributes& a) override {
        if (ktXML::equalsIgnoreCase(name, u"brush")) {
            brushes.emplace_back();
            // Growing the vector can move its elements, so the pointer is taken again after each
            // emplace_back and never kept across one.
            target_ = &brushes.back();
        } else if (ktXML::equalsIgnoreCase(name, u"default")) {
            // The default sets all go into one scratch object: reading them counts as work, but
            // only the current sets are kept.
            target_ = &defaults_;
        } else if (ktXML::equalsIgnoreCase(name, u"strokeParameters")) {
            // The names cross here: strokeParameters goes to the stamp reader, and brushParameters
            // to the stroke reader.
            readBrushStampParameters(a, target_);
        } else if (ktXML::equalsIgnoreCase(name, u"brushParameters")) {
            readBrushStrokeParameters(a, target_);
        } else if (ktXML::equalsIgnoreCase(name, u"mediaType")) {
            readBrushMediaType(a, target_);
        } else if (ktXML::equalsIgnoreCase(name, u"metaParameter")) {
            readMetaParameter(a, target_);
        } else if (ktXML::equalsIgnoreCase(name, u"personalized")) {
            readBrushName(a, target_);
        } else if (ktXML::equalsIgnoreCase(name, u"customBrush")) {
            readBrushType(a, target_);
        }
        return true;
    }
    std::vector<TpBrushParameters> brushes;

private:
    // Not owned: points to the last element of brushes or to defaults_, and is null until one of
    // them has started.
    TpBrushParameters* target_ = nullptr;
    TpBrushParameters defaults_;
};

// The static is initialised by the first call, so the file is written once per process and shared
// by the parse and xmllint cases. Both ask for it before their loops, which keeps the writing out
// of the timing.
const fs::path& libraryFile() {
    static const fs::path file = [] {
        fs::path f = benchFolder() / "brushLibrary.xml";
        std::vector<TpBrushParameters> brushes;
        for (int i = 0; i < kBrushes; ++i)
            brushes.push_back(sampleBrush(i));
        writeLibrary(f, brushes);
        return f;
    }();
    return file;
}

// Ties persistentDataMapDestroy to the scope, so the entries are released on every way out.
struct PreferenceRegistry {
    ktPersistentDataMap map;
    ~PreferenceRegistry() { persistentDataMapDestroy(map); }
};

// Cycles through nine kinds of value. 1,000 is 111 * 9 + 1, so there are 112 booleans and 111 of
// each other kind.
void fillPreferences(ktPersistentDataMap& map) {
    for (int i = 0; i < kPreferences; ++i) {
        IString name;
        // Padding to four digits gives names such as "Preference 0007". They must stay distinct,
        // since the load case expects exactly kPreferences entries.
        name.format(u"Preference %04d", i);
        switch (i % 9) {
        case 0:
            userPreferenceBoolIn(name, true, map);
            break;
        case 1:
            userPreferenceIntIn(name, i, map);
            break;
        case 2:
            userPreferenceUIntIn(name, static_cast<uint32_t>(i), map);
            break;
        case 3:
            userPreferenceFloatIn(name, i * 0.5f, map);
            break;
        case 4:
            // The ampersand has to be escaped in XML, so saving and loading both include that
            // work.
            userPreferenceStringIn(name, u"some text & more", map);
            break;
        case 5:
            userPreferenceDateIn(name, ktDateTime(2020, 1, 2, 3, 4, 5), map);
            break;
        case 6:
            userPreferenceColorIn(name, ktColor(0.1f, 0.2f, 0.3f, 1.0f), map);
            break;
        case 7:
            userPreferenceRectIn(name, ktIntRect(0, 0, 1680, 1050), map);
            break;
        default:
            userPreferencePointIn(name, ktIntPoint(10, 20), map);
            break;
        }
    }
}

// Saved once, on the first call. The save benchmark uses a folder of its own, so it never rewrites
// the file the load and xmllint cases read.
const fs::path& preferencesFolder() {
    static const fs::path dir = [] {
        fs::path d = benchFolder() / "prefs";
        fs::create_directories(d);
        PreferenceRegistry r;
        fillPreferences(r.map);
        ktUserPreferenceIO io;
        io.setFolder(ktOS::Filename(path16(d)));
        io.save(r.map);
        return d;
    }();
    return dir;
}

// Asks the shell once and keeps the answer; a status of 0 means the tool was found and ran.
bool haveXmllint() {
    static const bool have = std::system("xmllint --version >/dev/null 2>&1") == 0;
    return have;
}

void runXmllint(benchmark::State& state, const fs::path& file) {
    if (!haveXmllint()) {
        state.SkipWithError("xmllint is not installed (package libxml2-utils)");
        return;
    }
    // The single quotes keep a path with spaces together as one shell argument.
    const std::string command = "xmllint --noout '" + file.string() + "'";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("xmllint failed");
            return;
        }
    }
    state.counters["bytes"] = static_cast<double>(fs::file_size(file));
}

void BM_WriteBrushLibrary(benchmark::State& state) {
    std::vector<TpBrushParameters> brushes;
    for (int i = 0; i < kBrushes; ++i)
        brushes.push_back(sampleBrush(i));
    // A separate file, so that the library read by the other cases is left alone.
    fs::path file = benchFolder() / "brushLibraryWrite.xml";
    for (auto _ : state)
        if (!writeLibrary(file, brushes))
            state.SkipWithError("write failed");
    // This kind of counter is multiplied by the iterations and divided by the time: 50 iterations
    // in 2 seconds give 10,000 * 50 / 2 = 250,000 brushes/s.
    state.counters["brushes/s"] =
        benchmark::Counter(kBrushes, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_WriteBrushLibrary)->Unit(benchmark::kMillisecond);

void BM_ParseBrushLibrary(benchmark::State& state) {
    const fs::path& file = libraryFile();
    for (auto _ : state) {
        // A fresh handler per iteration, because brushes only grows and the count below must start
        // from zero. Freeing the parsed brushes is therefore part of the time.
        LibraryHandler handler;
        std::unique_ptr<ktXML::SAXXMLReader> reader(ktXML::createSAXXMLReader());
        // The reader holds a plain pointer to the handler; being declared later, it is destroyed
        // first.
        reader->contentHandler = &handler;
        if (!reader->parse(path16(file)) || handler.brushes.size() != kBrushes)
            state.SkipWithError("parse failed");
    }
    state.counters["brushes/s"] =
        benchmark::Counter(kBrushes, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ParseBrushLibrary)->Unit(benchmark::kMillisecond);

void BM_XmllintBrushLibrary(benchmark::State& state) {
    runXmllint(state, libraryFile());
}
BENCHMARK(BM_XmllintBrushLibrary)->Unit(benchmark::kMillisecond);

void BM_SavePreferences(benchmark::State& state) {
    // Filled once before the loop, so each iteration saves the same entries over the same file.
    PreferenceRegistry r;
    fillPreferences(r.map);
    fs::path dir = benchFolder() / "prefsWrite";
    fs::create_directories(dir);
    ktUserPreferenceIO io;
    io.setFolder(ktOS::Filename(path16(dir)));
    for (auto _ : state)
        if (!io.save(r.map))
            state.SkipWithError("save failed");
}
BENCHMARK(BM_SavePreferences)->Unit(benchmark::kMicrosecond);

void BM_LoadPreferences(benchmark::State& state) {
    ktUserPreferenceIO io;
    io.setFolder(ktOS::Filename(path16(preferencesFolder())));
    for (auto _ : state) {
        // Starts empty in each iteration and is destroyed at its end, so the time covers releasing
        // the entries as well as loading them.
        PreferenceRegistry r;
        if (!io.load(r.map) || r.map.size() != kPreferences)
            state.SkipWithError("load failed");
    }
}
BENCHMARK(BM_LoadPreferences)->Unit(benchmark::kMicrosecond);

void BM_XmllintPreferences(benchmark::State& state) {
    // The name must match the file ktUserPreferenceIO saves in that folder, otherwise xmllint
    // finds nothing to parse.
    runXmllint(state, preferencesFolder() / "userPreferences.xml");
}
BENCHMARK(BM_XmllintPreferences)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
