// Copying a 200 MB file through the file facade (ktOS::File::copyTo: 4096-
// byte blocks through C streams into a scratch file that then replaces the
// target) beside the kernel's copy_file_range on the same files. Each reports
// MB/s as the "MB" rate counter; the source lives in /tmp for the whole run
// and both files are removed at the end.

#include "Components/Base/OS/ktOSFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int64_t kFileBytes = 200ll * 1000 * 1000;

std::string sourcePath;
std::string targetPath;

// Fills the source with bytes that no file system can compress or share.
bool makeSource() {
    char pattern[] = "/tmp/ktos-bench-XXXXXX";
    const int fd = ::mkstemp(pattern);
    if (fd < 0)
        return false;
    sourcePath = pattern;
    targetPath = sourcePath + ".copy";
    std::vector<unsigned char> block(1 << 20);
    uint32_t x = 2463534242u;
    for (int64_t written = 0; written < kFileBytes;) {
        for (unsigned char& b : block) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            b = static_cast<unsigned char>(x);
        }
        const size_t n = static_cast<size_t>(std::min<int64_t>(block.size(), kFileBytes - written));
        if (::write(fd, block.data(), n) != static_cast<ssize_t>(n)) {
            ::close(fd);
            return false;
        }
        written += static_cast<int64_t>(n);
    }
    return ::close(fd) == 0;
}

void reportRate(benchmark::State& state) {
    state.counters["MB"] = benchmark::Counter(static_cast<double>(kFileBytes) *
                                                  static_cast<double>(state.iterations()) / 1e6,
                                              benchmark::Counter::kIsRate);
}

void BM_FileFacadeCopy(benchmark::State& state) {
    const ktString::IString source(sourcePath.c_str(), ktString::UTF8);
    const ktString::IString target(targetPath.c_str(), ktString::UTF8);
    for (auto _ : state) {
        ktOS::File from(source);
        ktOS::File to(target);
        ktUtil::Error result = from.copyTo(to);
        if (result.isError()) {
            state.SkipWithError(result.messageAsChar());
            break;
        }
    }
    reportRate(state);
}

void BM_CopyFileRange(benchmark::State& state) {
    for (auto _ : state) {
        const int in = ::open(sourcePath.c_str(), O_RDONLY | O_CLOEXEC);
        const int out = ::open(targetPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        bool ok = in >= 0 && out >= 0;
        while (ok) {
            const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
            if (n == 0)
                break;
            ok = n > 0;
        }
        if (in >= 0)
            ::close(in);
        if (out >= 0 && ::close(out) != 0)
            ok = false;
        if (!ok) {
            state.SkipWithError("copy_file_range failed");
            break;
        }
    }
    reportRate(state);
}

BENCHMARK(BM_FileFacadeCopy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyFileRange)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!makeSource()) {
        std::perror("cannot create the 200 MB source file in /tmp");
        if (!sourcePath.empty())
            ::unlink(sourcePath.c_str());
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ::unlink(sourcePath.c_str());
    ::unlink(targetPath.c_str());
    return 0;
}
