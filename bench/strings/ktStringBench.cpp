// The string classes beside the standard library's strings doing the same
// work: construction and destruction, repeated requests for the 8-bit copy
// (cached by IString, converted each time from a std::u16string), and
// comparison.

#include "Components/Base/Utility/ktString.h"

#include <benchmark/benchmark.h>

#include <string>

using ktString::CString;
using ktString::IString;

namespace {

// With its 12 characters this fits the inline buffer of libstdc++'s std::string (15), but not that
// of its std::u16string (7), so there even the short 16-bit case allocates.
const char16_t* const kShort = u"brushPresets";
// Both texts are plain ASCII, so in these benchmarks toUTF8 takes only its one-byte branch.
const char16_t* const kLong =
    u"C:/Users/artist/AppData/Roaming/Verniq/Quillmere Atlas/2.0/brushPresets.xml";
const char* const kShortNarrow = "brushPresets";

// The conversion a caller without a cache repeats on every request.
std::string toUTF8(const std::u16string& s) {
    std::string out;
    // Three bytes per unit is the upper bound: a single unit needs at most 3, and a surrogate pair
    // 4 for its two units. The appends below therefore never reallocate.
    out.reserve(s.size() * 3);
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        // Joins a surrogate pair into one code point: D83D DE00 gives 0x10000 + (0x3D << 10) +
        // 0x200 = 0x1F600. The length test keeps s[i + 1] inside the text; a high surrogate in
        // last place falls through to the three-byte form.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size()) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            // The second half has been used up and must not be encoded again.
            ++i;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // Two bytes: 0xE9 becomes C3 A9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // Three bytes: 0x20AC becomes E2 82 AC.
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // Four bytes, reached only by joined pairs: 0x1F600 becomes F0 9F 98 80.
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// One byte per 16-bit unit: 0xE9 is kept as it is, 0x20AC becomes '?', and a surrogate pair
// becomes two of them.
std::string toLatin1(const std::u16string& s) {
    std::string out(s.size(), '\0');
    for (std::size_t i = 0; i < s.size(); ++i)
        out[i] = s[i] <= 0xFF ? static_cast<char>(s[i]) : '?';
    return out;
}

// Maps the benchmark argument to a text: Arg(0) is the short one, any other value the long one.
const char16_t* textFor(int64_t which) {
    return which == 0 ? kShort : kLong;
}

// ------------------------------------------------ construct and destroy

void IStringConstruct(benchmark::State& state) {
    const char16_t* t = textFor(state.range(0));
    for (auto _ : state) {
        IString s(t);
        // Handing the pointer to DoNotOptimize keeps the compiler from dropping the unused string.
        // The destructor runs at the end of each iteration and is timed too.
        benchmark::DoNotOptimize(s.asWChar());
    }
}
BENCHMARK(IStringConstruct)->Arg(0)->Arg(1);

void U16StringConstruct(benchmark::State& state) {
    const char16_t* t = textFor(state.range(0));
    for (auto _ : state) {
        std::u16string s(t);
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(U16StringConstruct)->Arg(0)->Arg(1);

void IStringCopy(benchmark::State& state) {
    // Built outside the loop, so that only the copy and its destruction are timed.
    const IString source(textFor(state.range(0)));
    for (auto _ : state) {
        IString s(source);
        benchmark::DoNotOptimize(s.asWChar());
    }
}
BENCHMARK(IStringCopy)->Arg(0)->Arg(1);

void U16StringCopy(benchmark::State& state) {
    const std::u16string source(textFor(state.range(0)));
    for (auto _ : state) {
        std::u16string s(source);
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(U16StringCopy)->Arg(0)->Arg(1);

void CStringConstruct(benchmark::State& state) {
    for (auto _ : state) {
        CString s(kShortNarrow);
        benchmark::DoNotOptimize(s.asChar());
    }
}
BENCHMARK(CStringConstruct);

void StdStringConstruct(benchmark::State& state) {
    for (auto _ : state) {
        std::string s(kShortNarrow);
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(StdStringConstruct);

// ------------------------------------------------------ cached 8-bit copy

void IStringAsUTF8Repeated(benchmark::State& state) {
    // The same unchanged object answers every request, so a conversion made for the first one can
    // serve the rest.
    const IString s(textFor(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(s.asUTF8());
}
BENCHMARK(IStringAsUTF8Repeated)->Arg(0)->Arg(1);

void U16StringToUTF8Repeated(benchmark::State& state) {
    const std::u16string s(textFor(state.range(0)));
    for (auto _ : state) {
        // The result is built and freed in each iteration, so its allocation counts along with the
        // conversion.
        std::string u = toUTF8(s);
        benchmark::DoNotOptimize(u.data());
    }
}
BENCHMARK(U16StringToUTF8Repeated)->Arg(0)->Arg(1);

void IStringAsCharRepeated(benchmark::State& state) {
    const IString s(textFor(state.range(0)));
    bool ok = false;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.asChar(ktString::Locale, &ok));
        // Makes the flag count as used, so that setting it stays part of the measured work.
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(IStringAsCharRepeated)->Arg(0)->Arg(1);

void U16StringToLatin1Repeated(benchmark::State& state) {
    const std::u16string s(textFor(state.range(0)));
    for (auto _ : state) {
        std::string n = toLatin1(s);
        benchmark::DoNotOptimize(n.data());
    }
}
BENCHMARK(U16StringToLatin1Repeated)->Arg(0)->Arg(1);

// The worst case for the cache: every request follows a change.
void IStringAsUTF8AfterChange(benchmark::State& state) {
    IString s(textFor(state.range(0)));
    for (auto _ : state) {
        // From the second iteration on this stores the same letter again; what matters is the
        // write access through at(), not a different text.
        s.at(0) = u'c';
        benchmark::DoNotOptimize(s.asUTF8());
    }
}
BENCHMARK(IStringAsUTF8AfterChange)->Arg(0)->Arg(1);

// ---------------------------------------------------------------- compare

void IStringCompare(benchmark::State& state) {
    const IString a(textFor(state.range(0)));
    IString b(a);
    // Only the last character differs, so the comparison has to go through the whole common part
    // first. '!' sorts before the letter it replaces, which makes a < b false.
    b.at(b.lastIndex()) = u'!';
    for (auto _ : state)
        benchmark::DoNotOptimize(a < b);
}
BENCHMARK(IStringCompare)->Arg(0)->Arg(1);

void U16StringCompare(benchmark::State& state) {
    const std::u16string a(textFor(state.range(0)));
    std::u16string b(a);
    // The same change as in IStringCompare, so both sides compare equal work.
    b.back() = u'!';
    for (auto _ : state)
        benchmark::DoNotOptimize(a < b);
}
BENCHMARK(U16StringCompare)->Arg(0)->Arg(1);

void IStringCompareNoCase(benchmark::State& state) {
    const IString a(textFor(state.range(0)));
    IString b(a);
    // The two differ in case alone, so no early mismatch can end the comparison.
    b.toUpper();
    for (auto _ : state)
        benchmark::DoNotOptimize(a.compareNoCase(b));
}
BENCHMARK(IStringCompareNoCase)->Arg(0)->Arg(1);

void CStringCompare(benchmark::State& state) {
    const CString a(kShortNarrow);
    // Here at() gives a pointer to the character, hence the dereference below, whereas IString's
    // at() is assigned to directly.
    CString b(a);
    *b.at(b.lastIndex()) = '!';
    for (auto _ : state)
        benchmark::DoNotOptimize(a < b);
}
BENCHMARK(CStringCompare);

void StdStringCompare(benchmark::State& state) {
    const std::string a(kShortNarrow);
    std::string b(a);
    // Gives the same pair of texts as CStringCompare, again differing only at the end.
    b.back() = '!';
    for (auto _ : state)
        benchmark::DoNotOptimize(a < b);
}
BENCHMARK(StdStringCompare);

} // namespace

BENCHMARK_MAIN();
