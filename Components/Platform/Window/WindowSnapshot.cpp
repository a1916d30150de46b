/*
 * Saves a window's backing-store pixels as a PNG, snapshotting and encoding wholly in memory
 * before the disk is touched.
 */
#include "Components/Platform/Imaging/ImagingPrivate.h"
#include "Components/Platform/Window/WindowTestHooks.h"

#include <cstdio>
#include <unistd.h>

bool platSnapshotWindowToPng(HWND window, const std::string& path) {
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    if (!platSnapshotWindow(window, &pixels, &width, &height) || width <= 0 || height <= 0)
        return false;
    PlatImaging::EncodeInput in;
    in.width = width;
    in.height = height;
    // A view into `pixels`, which must stay alive and unresized until encodePng returns.
    in.bgra = reinterpret_cast<const uint8_t*>(pixels.data());
    in.hasAlpha = true;
    std::vector<uint8_t> bytes;
    if (PlatImaging::encodePng(in, bytes) != Gdiplus::Ok)
        return false;
    // Written beside the target and moved into place, so a failed write
    // leaves no half file under the name.
    std::string temporary = path + ".partial";
    FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the test so the file is closed even after a short write; its flush can
    // also be where a full disk first shows.
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}
