// artgen: draws the pictures of the art manifests (ArtManifest.h).
//
//   artgen --program-dir <folder> --pack-dir <folder> <manifest>...
//
// Pictures "into folder X" are written to <program-dir>/X; pictures "into
// pack" to <pack-dir>, with <pack-dir>/pack.manifest naming each one as a
// DATA resource for the resource compiler. A file is rewritten only when its
// bytes change, and files of those folders that no manifest draws any more
// are removed, so the build redoes only what changed.

#include "ArtManifest.h"
#include "ArtRecipes.h"

#include <cairo.h>
#include <jpeglib.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes the bytes unless the file holds them already; by a temporary file
// and a rename, so that a build stopped half-way leaves no cut file.
bool writeIfChanged(const fs::path& path, const std::string& bytes) {
    std::error_code ec;
    if (fs::exists(path, ec) && slurp(path) == bytes)
        return true;
    const fs::path temporary = path.string() + ".artgen-" + std::to_string(::getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush())
            return false;
    }
    fs::rename(temporary, path, ec);
    return !ec;
}

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

std::string pngBytes(cairo_surface_t* surface) {
    std::string bytes;
    cairo_surface_write_to_png_stream(surface, appendBytes, &bytes);
    return bytes;
}

// A baseline JPEG of the drawing at quality 92, flattened on white (the
// format keeps no alpha); empty when the encoder fails.
std::string jpegBytes(cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&info, &out, &outSize);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 92, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(static_cast<size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint32_t pixel;
            std::memcpy(&pixel, data + static_cast<size_t>(y) * stride + x * 4, 4);
            // Premultiplied ARGB over white.
            const uint32_t a = pixel >> 24;
            for (int c = 0; c < 3; ++c) {
                const uint32_t v = (pixel >> (16 - 8 * c)) & 0xFF;
                row[static_cast<size_t>(x) * 3 + c] = static_cast<unsigned char>(v + 255 - a);
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string bytes(reinterpret_cast<const char*>(out), outSize);
    std::free(out);
    return bytes;
}

// The coverage of a drawing: its alpha channel, top row first.
Art::Coverage coverageOf(cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    Art::Coverage c;
    c.width = cairo_image_surface_get_width(surface);
    c.height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    c.alpha.resize(static_cast<size_t>(c.width) * c.height);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            uint32_t pixel;
            std::memcpy(&pixel, data + static_cast<size_t>(y) * stride + x * 4, 4);
            c.alpha[static_cast<size_t>(y) * c.width + x] = static_cast<uint8_t>(pixel >> 24);
        }
    return c;
}

// A one-channel 8-bit TIFF of the coverage, deflate-compressed.
bool tiffBytes(const Art::Coverage& c, const fs::path& scratch, std::string& bytes) {
    TIFF* tiff = TIFFOpen(scratch.c_str(), "w");
    if (!tiff)
        return false;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(c.width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(c.height));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(c.height));
    bool ok = true;
    for (int y = 0; ok && y < c.height; ++y) {
        std::vector<uint8_t> row(c.alpha.begin() + static_cast<long>(y) * c.width,
                                 c.alpha.begin() + static_cast<long>(y + 1) * c.width);
        ok = TIFFWriteScanline(tiff, row.data(), static_cast<uint32_t>(y), 0) >= 0;
    }
    TIFFClose(tiff);
    if (ok)
        bytes = slurp(scratch);
    std::error_code ec;
    fs::remove(scratch, ec);
    return ok;
}

// "name.ext" with the state's suffix and the scale's mark before the
// extension.
std::string fileNameFor(const std::string& file, const std::string& suffix, bool doubled) {
    const size_t dot = file.rfind('.');
    return file.substr(0, dot) + suffix + (doubled ? "@2x" : "") + file.substr(dot);
}

// Removes the files of a folder that were not drawn now.
void removeStale(const fs::path& folder, const std::set<std::string>& kept) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.is_regular_file() && !kept.count(entry.path().filename().string()))
            fs::remove(entry.path(), ec);
}

int fail(const std::string& message) {
    std::fprintf(stderr, "artgen: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    fs::path programDir, packDir;
    std::vector<std::string> manifests;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--program-dir") == 0 && i + 1 < argc)
            programDir = argv[++i];
        else if (std::strcmp(argv[i], "--pack-dir") == 0 && i + 1 < argc)
            packDir = argv[++i];
        else
            manifests.push_back(argv[i]);
    }
    if (programDir.empty() || packDir.empty())
        return fail("usage: artgen --program-dir <folder> --pack-dir <folder> <manifest>...");
    std::sort(manifests.begin(), manifests.end(), [](const std::string& a, const std::string& b) {
        return fs::path(a).filename() < fs::path(b).filename();
    });

    Art::Manifest manifest;
    std::string error;
    for (const std::string& m : manifests)
        if (!Art::readManifest(m, manifest, error))
            return fail(error);

    Art::CoverageMap drawn;
    std::map<fs::path, std::set<std::string>> written;
    std::string packManifest = "# Drawn by artgen from the art manifests; do not edit.\n";
    std::error_code ec;
    fs::create_directories(packDir, ec);
    written[packDir];
    for (const Art::Destination& d : manifest.destinations) {
        const fs::path folder = d.pack ? packDir : programDir / d.folder;
        fs::create_directories(folder, ec);
        if (ec)
            return fail("cannot make " + folder.string());
        for (const Art::Picture& p : d.pictures) {
            std::vector<Art::State> states = {Art::State{"", ""}};
            if (!p.states.empty())
                states = manifest.stateSets.at(p.states);
            const bool texture =
                p.file.size() > 4 && p.file.compare(p.file.size() - 4, 4, ".tif") == 0;
            for (const Art::State& state : states) {
                for (int scale = 1; scale <= (p.doubled ? 2 : 1); ++scale) {
                    const int w = p.width * scale, h = p.height * scale;
                    cairo_surface_t* surface =
                        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
                    cairo_t* cr = cairo_create(surface);
                    cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
                    const bool ok = Art::drawRecipe(cr, w, h, state.recipe, drawn, error) &&
                                    Art::drawRecipe(cr, w, h, p.recipe, drawn, error);
                    cairo_destroy(cr);
                    if (!ok) {
                        cairo_surface_destroy(surface);
                        return fail(p.where + ": " + error);
                    }
                    const std::string name = fileNameFor(p.file, state.suffix, scale == 2);
                    const Art::Coverage coverage = coverageOf(surface);
                    std::string bytes;
                    if (texture) {
                        if (!tiffBytes(coverage, folder / (name + ".artgen-scratch"), bytes)) {
                            cairo_surface_destroy(surface);
                            return fail(p.where + ": cannot write " + name);
                        }
                    } else if (p.file.size() > 4 &&
                               p.file.compare(p.file.size() - 4, 4, ".jpg") == 0) {
                        bytes = jpegBytes(surface);
                    } else {
                        bytes = pngBytes(surface);
                    }
                    cairo_surface_destroy(surface);
                    if (bytes.empty() || !writeIfChanged(folder / name, bytes))
                        return fail(p.where + ": cannot write " + (folder / name).string());
                    written[folder].insert(name);
                    if (scale == 1 && state.suffix.empty())
                        drawn[p.file] = coverage;
                    if (d.pack)
                        packManifest += "data \"" + name + "\" \"" + name + "\"\n";
                    if (d.pack && p.cursor && scale == 1)
                        packManifest += "cursor \"" + name.substr(0, name.size() - 4) +
                                        ".cur\" \"" + name + "\" " + std::to_string(p.hotX) + " " +
                                        std::to_string(p.hotY) + "\n";
                }
            }
        }
    }
    for (const auto& [folder, kept] : written) {
        std::set<std::string> keep = kept;
        if (folder == packDir)
            keep.insert("pack.manifest");
        removeStale(folder, keep);
    }
    if (!writeIfChanged(packDir / "pack.manifest", packManifest))
        return fail("cannot write " + (packDir / "pack.manifest").string());
    return 0;
}
