// respack: builds a resource pack from a manifest and its text sources.
//
//   respack <manifest> <output pack> [--also <manifest>]... [--depfile <file>]
//
// Each --also manifest adds its resources to the same pack (the pictures
// that the build draws, for one).
// The depfile, when asked for, lists every file read so that the build runs
// the tool again when any of them changes.

#include "Components/Platform/Resources/ResourceCompiler.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string escapeForDepfile(const std::string& path) {
    std::string out;
    for (char c : path) {
        if (c == ' ' || c == '#' || c == '\\')
            out += '\\';
        if (c == '$')
            out += '$';
        out += c;
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    std::string manifest, output, depfile;
    std::vector<std::string> also;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--depfile") == 0 && i + 1 < argc)
            depfile = argv[++i];
        else if (std::strcmp(argv[i], "--also") == 0 && i + 1 < argc)
            also.push_back(argv[++i]);
        else if (manifest.empty())
            manifest = argv[i];
        else if (output.empty())
            output = argv[i];
        else
            manifest.clear(), i = argc;
    }
    if (manifest.empty() || output.empty()) {
        std::fprintf(stderr, "usage: respack <manifest> <output pack> [--also <manifest>]... "
                             "[--depfile <file>]\n");
        return 2;
    }
    std::string error;
    std::vector<std::string> inputs;
    PlatResourceCompiler::PackWriter writer;
    bool ok = PlatResourceCompiler::compileManifest(manifest, &writer, &error, &inputs);
    for (size_t i = 0; ok && i < also.size(); ++i)
        ok = PlatResourceCompiler::compileManifest(also[i], &writer, &error, &inputs);
    if (!ok || !writer.write(output, &error)) {
        std::fprintf(stderr, "respack: %s\n", error.c_str());
        return 1;
    }
    if (!depfile.empty()) {
        FILE* f = std::fopen(depfile.c_str(), "w");
        if (!f) {
            std::fprintf(stderr, "respack: cannot write %s\n", depfile.c_str());
            return 1;
        }
        std::fprintf(f, "%s:", escapeForDepfile(output).c_str());
        for (const std::string& in : inputs)
            std::fprintf(f, " \\\n  %s", escapeForDepfile(in).c_str());
        std::fprintf(f, "\n");
        std::fclose(f);
    }
    return 0;
}
