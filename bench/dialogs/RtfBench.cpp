// The rich-text converter of text layers on a text of 10,000 characters in
// 100 runs (styles changing from run to run, one run in four holding
// accented letters, one in ten Japanese), in memory:
// - writing the text object as rich text, beside a plain loop that copies
//   the same rich-text bytes into a new string;
// - reading that rich text into a text object, beside a plain scan of the
//   same bytes that sorts each one as the reader's loop does (group,
//   control word, text) and counts them.
// Each iteration runs ours and then the reference on the same bytes; a few
// untimed runs come first. Both references are bounds, not the same work:
// a copy of the bytes and a scan that builds nothing, the least any writer
// or reader of them costs, with no output of their own to compare
// (reference_bound; scripts/bench prints "bound").
//
// Counters: ms is ours, reference_ms the reference's, ratio the reference's
// time over ours (above 1: we are faster).

#include "Application/Dialogs/TpRtfConverter.h"

#include "Components/PaintCore/Layers/LayerTextObj.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kRuns = 100;
constexpr int kCharsPerRun = 100;

using Clock = std::chrono::steady_clock;

double secondsOf(const std::function<void()>& fn) {
    const auto t0 = Clock::now();
    fn();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void compare(benchmark::State& state, const std::function<void()>& ours,
             const std::function<void()>& reference) {
    for (int i = 0; i < 3; ++i) {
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
    state.counters["reference_bound"] = 1;
}

/// 100 runs of 100 characters each.
LayerTextObj* benchText() {
    std::vector<std::string> texts;
    std::vector<TextRunStyle> styles(kRuns);
    for (int r = 0; r < kRuns; ++r) {
        std::string text;
        for (int c = 0; c < kCharsPerRun; ++c) {
            if (r % 10 == 9)
                text += "\xE6\x97\xA5"; // one Japanese character
            else if (r % 4 == 3 && c % 5 == 0)
                text += "\xC3\xA9"; // é
            else if (c == kCharsPerRun - 1)
                text += '\n';
            else
                text += char('a' + (r + c) % 26);
        }
        texts.push_back(text);
        TextRunStyle& s = styles[size_t(r)];
        std::strcpy(s.fontName, r % 3 == 0 ? "Liberation Serif" : "DejaVu Sans");
        s.size = float(12 + r % 5 * 6);
        s.color.setBytes(r * 2, 255 - r * 2, r % 7 * 30, 255);
        s.bold = r % 2;
        s.italic = r % 3 == 1;
        s.underline = r % 5 == 2;
    }
    std::vector<char*> pointers;
    for (std::string& t : texts)
        pointers.push_back(t.data());
    const float position[2] = {0, 0};
    return new LayerTextObj(pointers.data(), styles.data(), kRuns, 1, 1, 0, position);
}

const LayerTextObj& text() {
    static LayerTextObj* t = [] {
        LayerTextObj* made = benchText();
        made->ref();
        return made;
    }();
    return *t;
}

const std::string& rtfBytes() {
    static const std::string bytes = [] {
        TpRtfConverter converter;
        return std::string(converter.rtfFromTextObject(&text()).asUTF8());
    }();
    return bytes;
}

void BM_RtfWrite(benchmark::State& state) {
    const std::string& bytes = rtfBytes();
    compare(
        state,
        [] {
            // A fresh converter, so the tables do not grow between runs.
            TpRtfConverter converter;
            ktString::IString rtf = converter.rtfFromTextObject(&text());
            benchmark::DoNotOptimize(rtf.length());
        },
        [&bytes] {
            std::string copy;
            for (char c : bytes)
                copy += c;
            benchmark::DoNotOptimize(copy.data());
        });
    state.SetBytesProcessed(state.iterations() * int64_t(bytes.size()));
}

void BM_RtfRead(benchmark::State& state) {
    const std::string& bytes = rtfBytes();
    compare(
        state,
        [&bytes] {
            TpRtfConverter converter;
            int32_t error = 0;
            LayerTextObj* t = converter.textObjectFromRtf(bytes.data(), bytes.size(), &error);
            benchmark::DoNotOptimize(t->runCount);
            t->ref();
            t->unref();
        },
        [&bytes] {
            size_t groups = 0, words = 0, chars = 0;
            bool inWord = false;
            for (char c : bytes) {
                if (c == '{' || c == '}') {
                    ++groups;
                    inWord = false;
                } else if (c == '\\') {
                    ++words;
                    inWord = true;
                } else if (inWord && ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) {
                    // part of the control word
                } else {
                    inWord = false;
                    ++chars;
                }
            }
            benchmark::DoNotOptimize(groups + words + chars);
        });
    state.SetBytesProcessed(state.iterations() * int64_t(bytes.size()));
}

} // namespace

BENCHMARK(BM_RtfWrite)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_RtfRead)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5);

BENCHMARK_MAIN();
