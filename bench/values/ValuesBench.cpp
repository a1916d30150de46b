// Writing and parsing a key/value document of 10,000 dictionary entries
// (integers, reals, strings, booleans and two-element arrays in turn),
// beside `xmllint --noout` on the same file as the plain libxml2 parse of a
// separate program (its process start included). Each reports the document
// bytes per second; the xmllint run is skipped when the program is absent
// (Debian package libxml2-utils). The file lives in a scratch folder in /tmp
// for the whole run and is removed at the end.

#include "Components/Base/Values/ktArray.h"
#include "Components/Base/Values/ktDictionary.h"
#include "Components/Base/Values/ktNumberValue.h"
#include "Components/Base/Values/ktStringValue.h"
#include "Components/Base/Values/ktValueXML.h"
#include "Components/Base/Values/ktValueXMLContentHandler.h"
#include "Components/Base/Values/ktXMLSAXContentHandler.h"
#include "Components/Base/Values/ktXMLSAXXMLReader.h"
#include "Components/Base/Values/ktXMLXMLWriter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using ktString::IString;

// A multiple of five, so each of the five value kinds in makeDocument gets exactly 2,000 entries.
constexpr int kEntries = 10000;

// Stays empty until setUp has made the scratch folder; setUp and main both test it to learn
// whether one exists.
std::string folder;
std::string documentPath;

// Returns the dictionary with one reference taken for the caller, who must unref it. The index
// fixes every key and value, so each call builds the same content and the file size does not vary
// between benchmarks.
ktDictionary* makeDocument() {
    auto* dict = new ktDictionary;
    dict->ref();
    for (int i = 0; i < kEntries; ++i) {
        IString key;
        key.format(u"entry%05d", i);
        ktValue* value = nullptr;
        // The casts and operand types pick the ktNumberValue constructor. Entry 0 is the integer
        // -5000, entry 1 the real 0.125, entry 3 the boolean false and entry 8 true; entry 4 is an
        // array of unsigned 4 and "x". The ampersand in the strings has to be escaped in XML, so
        // writing and parsing both pay for that too.
        switch (i % 5) {
        case 0:
            value = new ktNumberValue(int32_t(i * 37 - 5000));
            break;
        case 1:
            value = new ktNumberValue(i * 0.125);
            break;
        case 2: {
            IString text;
            text.format(u"brush preset %d & friends", i);
            value = new ktStringValue(text);
            break;
        }
        case 3:
            value = new ktNumberValue(i % 2 == 0);
            break;
        default: {
            auto* array = new ktArray;
            array->append(new ktNumberValue(uint32_t(i)));
            array->append(new ktStringValue(IString(u"x")));
            value = array;
        }
        }
        dict->set(key, value);
    }
    return dict;
}

// Needs folder and documentPath set. The steps stop at the first failure, and close counts as one
// of them, so true means the file was also closed successfully.
bool writeDocument(const ktValue* value) {
    ktXML::XMLWriter writer;
    if (!writer.open(IString(documentPath.c_str(), ktString::UTF8)) || !writer.writeDeclaration())
        return false;
    ktValueXML::SideFileContext context;
    context.folder = IString(folder.c_str(), ktString::UTF8);
    return ktValueXML::writeValue(writer, context, value) && writer.close();
}

// Gives 0 when the file cannot be examined, which turns the reported rate into zero instead of
// stopping the run.
int64_t documentBytes() {
    struct stat st {};
    return ::stat(documentPath.c_str(), &st) == 0 ? st.st_size : 0;
}

// Each benchmark calls this first, so any subset chosen by a filter finds the document; later
// calls return at once. mkdtemp replaces the X's in place, hence the writable array. Both path
// globals must be set before writeDocument, which reads them.
void setUp() {
    if (!folder.empty())
        return;
    char pattern[] = "/tmp/ktvalues-bench-XXXXXX";
    if (!::mkdtemp(pattern))
        return;
    folder = pattern;
    documentPath = folder + "/document.xml";
    ktDictionary* document = makeDocument();
    writeDocument(document);
    document->unref();
}

void BM_WriteKeyValue(benchmark::State& state) {
    setUp();
    // Built outside the loop so that only opening, serialising and closing are timed.
    ktDictionary* document = makeDocument();
    for (auto _ : state)
        if (!writeDocument(document))
            state.SkipWithError("the document could not be written");
    document->unref();
    state.SetBytesProcessed(state.iterations() * documentBytes());
}
BENCHMARK(BM_WriteKeyValue)->Unit(benchmark::kMillisecond);

void BM_ParseKeyValue(benchmark::State& state) {
    setUp();
    std::unique_ptr<ktXML::SAXXMLReader> reader(ktXML::createSAXXMLReader());
    const IString path(documentPath.c_str(), ktString::UTF8);
    for (auto _ : state) {
        // Context and handler are new for each pass, so no values carry over and their
        // construction and destruction are timed. The reader is shared, and its handler pointer
        // must be set again before each parse because the previous handler has gone out of scope.
        ktValueXML::SideFileContext context;
        ktValueXML::ContentHandler handler(&context);
        reader->contentHandler = &handler;
        if (!reader->parse(path) || !handler.value())
            state.SkipWithError("the document could not be read");
        benchmark::DoNotOptimize(handler.value());
    }
    state.SetBytesProcessed(state.iterations() * documentBytes());
}
BENCHMARK(BM_ParseKeyValue)->Unit(benchmark::kMillisecond);

/// The reader with a handler that ignores every event: the cost of libxml2
/// and of the UTF-16 conversions alone.
void BM_ParseEventsOnly(benchmark::State& state) {
    setUp();
    std::unique_ptr<ktXML::SAXXMLReader> reader(ktXML::createSAXXMLReader());
    const IString path(documentPath.c_str(), ktString::UTF8);
    ktXML::SAXContentHandler ignore;
    // One handler can serve all passes here, as no result is read from it. BM_ParseKeyValue's
    // extra time over this row is roughly the cost of building the values.
    reader->contentHandler = &ignore;
    for (auto _ : state)
        if (!reader->parse(path))
            state.SkipWithError("the document could not be read");
    state.SetBytesProcessed(state.iterations() * documentBytes());
}
BENCHMARK(BM_ParseEventsOnly)->Unit(benchmark::kMillisecond);

std::string findProgram(const char* name) {
    const char* path = std::getenv("PATH");
    std::string list = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // The test is <= so that an empty last entry is still visited: in "/bin:" the second round
    // starts at 5, the list's length, and yields an empty name, which means the current directory.
    // For "/usr/bin:/bin" the colon is at 8, so the next entry starts at 9.
    while (start <= list.size()) {
        const size_t end = list.find(':', start);
        const std::string dir = list.substr(start, end == std::string::npos ? end : end - start);
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return std::string();
}

void BM_XmllintNoout(benchmark::State& state) {
    setUp();
    const std::string xmllint = findProgram("xmllint");
    if (xmllint.empty()) {
        state.SkipWithError("xmllint is not installed (Debian package libxml2-utils)");
        // The skip set beforehand makes this loop run no passes.
        for (auto _ : state) {
        }
        return;
    }
    // argv needs writable, null-terminated strings that outlive every spawn, so the arguments are
    // held in local strings. posix_spawn does not search PATH, which is why the full path is
    // looked up first.
    std::string arg0 = xmllint, arg1 = "--noout", arg2 = documentPath;
    char* argv[] = {arg0.data(), arg1.data(), arg2.data(), nullptr};
    for (auto _ : state) {
        pid_t pid = 0;
        int status = 0;
        // The order matters: status is read only after waitpid has collected this child, and the
        // exit code only after a normal exit is confirmed. Waiting in each pass also keeps
        // finished children from piling up.
        if (::posix_spawn(&pid, xmllint.c_str(), nullptr, nullptr, argv, environ) != 0 ||
            ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError("xmllint failed");
    }
    state.SetBytesProcessed(state.iterations() * documentBytes());
}
// Real time is used because the parsing happens in the child, whose processor time is not part of
// this thread's.
BENCHMARK(BM_XmllintNoout)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The file goes first, since rmdir removes only empty folders. An empty name means setUp made
    // no folder, for instance when the filter matched no benchmark.
    if (!folder.empty()) {
        std::remove(documentPath.c_str());
        ::rmdir(folder.c_str());
    }
    return 0;
}
