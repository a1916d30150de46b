// Localised-string look-ups through the resource manager and parsing of a
// string table: 1,000,000 look-ups over a 2,000-entry table of a language
// pack (nine in ten keys found, one in ten answered by the key itself), and
// the parse of that table's text.

#include "Components/Base/OS/Win32/ktWinResourceManager.h"
#include "Components/Base/OS/ktStringTable.h"
#include "Components/Platform/Resources/ResourceCompiler.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

using ktString::IString;

namespace {

constexpr int kEntries = 2000;
constexpr int kLookups = 1000000;

// The text holds a backslash followed by a t where lookupKeys() puts a real tab, so a key is found
// only if the parser turns that escape into a tab.
std::string tableText() {
    std::string text = "/* Benchmark table */\n";
    char line[256];
    for (int i = 0; i < kEntries; ++i) {
        // The literal is split after \xBC because the b, e and f of "befehl" are hex digits and
        // would otherwise be read as part of the escape.
        std::snprintf(line, sizeof line,
                      "\"Menu command number %d\\tCtrl+%d\" = \"Men\xC3\xBC"
                      "befehl Nummer %d\\tStrg+%d\";\n",
                      i, i % 10, i, i % 10);
        text += line;
    }
    return text;
}

std::vector<IString> lookupKeys() {
    std::vector<IString> keys;
    char line[128];
    for (int i = 0; i < kEntries; ++i) {
        // Indices 9, 19, ... 1999 get a text the table lacks, which makes 200 misses in 2,000
        // keys.
        if (i % 10 == 9)
            std::snprintf(line, sizeof line, "Untranslated text %d", i);
        else
            std::snprintf(line, sizeof line, "Menu command number %d\tCtrl+%d", i, i % 10);
        keys.emplace_back(line, ktString::UTF8);
    }
    return keys;
}

void BM_LocalizedStringLookups(benchmark::State& state) {
    std::string pack = "/tmp/kt-bench-resources-" + std::to_string(::getpid()) + ".dll";
    PlatResourceCompiler::PackWriter writer;
    std::string error, text = tableText();
    // write() runs only if add() succeeded, so error describes whichever step failed first.
    if (!writer.add(PlatResourceCompiler::nameFrom("DATA"),
                    PlatResourceCompiler::nameFrom("Localizable.strings"),
                    std::vector<uint8_t>(text.begin(), text.end()), &error) ||
        !writer.write(pack, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    ktWinResourceManager manager;
    if (!manager.loadResourceLibrary(IString(pack.c_str(), ktString::UTF8))) {
        state.SkipWithError("the pack does not load");
        return;
    }
    std::vector<IString> keys = lookupKeys();
    manager.localizedString(keys[0]); // parse the table outside the timing
    for (auto _ : state) {
        uint32_t total = 0;
        // The index wraps at kEntries, so 1,000,000 look-ups make 500 whole passes over the keys
        // and keep the share of misses at exactly one in ten.
        for (int i = 0; i < kLookups; ++i)
            total += manager.localizedString(keys[static_cast<size_t>(i % kEntries)]).length();
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
    std::remove(pack.c_str());
}
BENCHMARK(BM_LocalizedStringLookups)->Unit(benchmark::kMillisecond);

void BM_ParseTable2000(benchmark::State& state) {
    std::string utf8 = tableText();
    // The conversion from UTF-8 happens once, before the loop, and stays out of the timing.
    IString text(utf8.c_str(), ktString::UTF8);
    for (auto _ : state) {
        // A fresh table for each pass keeps entries of the previous parse out of this one; its
        // construction and destruction are timed too.
        ktStringTable table;
        benchmark::DoNotOptimize(parseStringsTable(text, table));
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
    // The byte rate counts the UTF-8 source, not the converted string that is parsed.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(utf8.size()));
}
BENCHMARK(BM_ParseTable2000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
