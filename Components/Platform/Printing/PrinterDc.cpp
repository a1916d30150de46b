/*
 * Keeps a registry of printer contexts and turns what is drawn on them into a PDF through cairo. A
 * context is registered with its paper measured in pixels; StartDocW then opens a temporary file
 * and a cairo surface that streams into it, StartPage and EndPage bracket the bitmaps drawn by
 * platPrinterStretchDIBits, and EndDoc closes the PDF and renames it or submits it to CUPS. One
 * mutex guards the registry, and dropDocument is the common way out that frees whatever a document
 * still holds. Document and page calls made out of order answer SP_ERROR.
 */
#include "Components/Platform/Printing/Printing.h"

#include "Components/Platform/Base/ErrorCodes.h"
#include "Components/Platform/GDI/DeviceContextPrivate.h"
#include "Components/Platform/Printing/PrintingPrivate.h"
#include "Components/Platform/Shell/ShellFolders.h"
#include "Components/Platform/Shell/UserFolders.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A document being made: the PDF written to a temporary file, moved into
// place or handed to CUPS when it ends.
struct Document {
    // Must stay at one address while the PDF surface lives, because writeToFd is given a pointer
    // to it. -1 means there is nothing to close.
    int fd = -1;
    // While this is not empty, dropDocument deletes the file of that name; EndDoc clears it once
    // the rename has succeeded.
    std::string temporary;
    std::string target; ///< the final file ("PDF file"), empty for CUPS
    std::string title;
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    bool pageOpen = false;
    // Sticks once set: later bitmaps are skipped, and EndPage and EndDoc answer SP_ERROR.
    bool failed = false;
};

struct Printer {
    PlatPrintDestination destination;
    int physicalWidth = 0; ///< pixels at 300 dpi
    int physicalHeight = 0;
    // From the paper's edge to the printable area, in pixels; drawing coordinates are shifted by
    // it.
    int offsetX = 0;
    int offsetY = 0;
    int width = 0; ///< the printable area
    int height = 0;
    // Not null means a document is open, from StartDocW until EndDoc, AbortDoc or the deletion of
    // the context.
    std::unique_ptr<Document> document;
    int nextJob = 1;
};

// The map owns the Printer records; the HDC used as key is a separate allocation that
// platDeletePrinterDc frees.
struct Printers {
    std::mutex mutex;
    std::map<HDC, std::unique_ptr<Printer>> live;
    std::string lastPrinted;
};

Printers& printers() {
    // Allocated once and not destroyed, so the registry is still there while other statics are
    // torn down at exit.
    static Printers* p = new Printers;
    return *p;
}

// The printer of a context, under the registry's lock; null for others.
Printer* printerOf(HDC dc) {
    auto it = printers().live.find(dc);
    return it == printers().live.end() ? nullptr : it->second.get();
}

// An inch is 2540 hundredths of a millimetre, so a paper width of 21590 gives 21590 * 300 / 2540 =
// 2550 pixels.
int pixelsOf(int hundredthsOfMm) {
    return int(std::lround(double(hundredthsOfMm) * kPlatPrinterDpi / 2540.0));
}

// PDF surfaces are measured in points of 1/72 inch: 72 / 300 = 0.24, which makes 2550 pixels 612
// points.
constexpr double kPointsPerPixel = 72.0 / kPlatPrinterDpi;

// The output callback of the PDF surface; closure points to Document::fd. A write may take fewer
// bytes than offered, so the loop goes on until all of them are out.
cairo_status_t writeToFd(void* closure, const unsigned char* data, unsigned int length) {
    const int fd = *static_cast<int*>(closure);
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n < 0 && errno == EINTR)
            continue;
        // Writing 0 bytes counts as an error too, since retrying it might never end.
        if (n <= 0)
            return CAIRO_STATUS_WRITE_ERROR;
        data += n;
        length -= unsigned(n);
    }
    return CAIRO_STATUS_SUCCESS;
}

// A file name from a document name: no folders, no control characters.
std::string fileNameOf(const std::string& title) {
    std::string name;
    for (unsigned char c : title)
        name.push_back(c < 0x20 || c == '/' || c == 0x7F ? '_' : char(c));
    // Leading dots would hide the file or name a parent folder: the title "../a/b" is ".._a_b" by
    // now and ends as "_a_b". A title with nothing left becomes "Document".
    while (!name.empty() && (name.front() == '.' || name.front() == ' '))
        name.erase(name.begin());
    return name.empty() ? std::string("Document") : name.substr(0, 200);
}

bool exists(const std::string& path) {
    // lstat does not follow links, so a dangling symbolic link also counts as a name already
    // taken.
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// Opens a new temporary file beside the target (or in the private folder).
int openTemporary(const std::string& folder, std::string* path) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        *path = folder + "/.print-" + std::to_string(::getpid()) + "-" +
                std::to_string(std::rand() % 1000000) + ".pdf.tmp";
        // O_EXCL refuses a name that exists, and only that error leads to another random number.
        // Other errors, such as a missing folder, would only repeat and are returned at once.
        const int fd = ::open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Takes a document at any stage, since each resource is released only if it is still held. The
// caller holds the registry's lock or has already taken the printer out of the registry.
void dropDocument(Printer& p) {
    if (!p.document)
        return;
    Document& d = *p.document;
    if (d.cr)
        cairo_destroy(d.cr);
    if (d.surface) {
        // Finishing writes the rest of the PDF through writeToFd, so it has to come before the
        // descriptor is closed.
        cairo_surface_finish(d.surface);
        cairo_surface_destroy(d.surface);
    }
    if (d.fd >= 0)
        ::close(d.fd);
    if (!d.temporary.empty())
        ::unlink(d.temporary.c_str());
    p.document.reset();
}

} // namespace

std::string platPrintDirectory() {
    const std::string chosen = platXdgFolder("PLAT_PRINT_DIR");
    if (!chosen.empty())
        return chosen;
    char16_t documents[MAX_PATH] = {};
    if (SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, documents) == S_OK)
        return platToUtf8(documents);
    return platHomeFolder();
}

std::string platLastPrintedFile() {
    std::lock_guard<std::mutex> lock(printers().mutex);
    return printers().lastPrinted;
}

HDC platCreatePrinterDc(const PlatPrintDestination& destination) {
    auto p = std::make_unique<Printer>();
    p->destination = destination;
    p->physicalWidth = pixelsOf(destination.paperWidth);
    p->physicalHeight = pixelsOf(destination.paperLength);
    p->offsetX = pixelsOf(destination.left);
    p->offsetY = pixelsOf(destination.top);
    // With side margins of 635 on a width of 21590 this is 2550 - 75 - 75 = 2400. Margins wider
    // than the paper give 0 instead of a negative size.
    p->width = std::max(0, p->physicalWidth - p->offsetX - pixelsOf(destination.right));
    p->height = std::max(0, p->physicalHeight - p->offsetY - pixelsOf(destination.bottom));
    if (p->physicalWidth <= 0 || p->physicalHeight <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* dc = new HDC__;
    dc->kind = HDC__::Kind::Printer;
    std::lock_guard<std::mutex> lock(printers().mutex);
    printers().live[dc] = std::move(p);
    return dc;
}

bool platIsPrinterDc(HDC dc) {
    std::lock_guard<std::mutex> lock(printers().mutex);
    return dc && printerOf(dc);
}

void platDeletePrinterDc(HDC dc) {
    std::unique_ptr<Printer> p;
    {
        // The lock covers only the removal from the map. Finishing the PDF and deleting its file
        // happen afterwards, without holding up other contexts.
        std::lock_guard<std::mutex> lock(printers().mutex);
        auto it = printers().live.find(dc);
        if (it == printers().live.end())
            return;
        p = std::move(it->second);
        printers().live.erase(it);
    }
    dropDocument(*p);
    delete dc;
}

int platPrinterDeviceCaps(HDC dc, int index) {
    std::lock_guard<std::mutex> lock(printers().mutex);
    const Printer* p = printerOf(dc);
    if (!p)
        return 0;
    // HORZRES and VERTRES describe the printable area, the PHYSICAL values the whole sheet and
    // where that area starts on it.
    switch (index) {
    case HORZRES:
        return p->width;
    case VERTRES:
        return p->height;
    case LOGPIXELSX:
    case LOGPIXELSY:
        return kPlatPrinterDpi;
    case PHYSICALWIDTH:
        return p->physicalWidth;
    case PHYSICALHEIGHT:
        return p->physicalHeight;
    case PHYSICALOFFSETX:
        return p->offsetX;
    case PHYSICALOFFSETY:
        return p->offsetY;
    case BITSPIXEL:
        return 24;
    case PLANES:
        return 1;
    case NUMCOLORS:
        return -1;
    default:
        return 0;
    }
}

int platPrinterStretchDIBits(HDC dc, int x, int y, int width, int height, int sx, int sy,
                             int sourceWidth, int sourceHeight, const void* bits,
                             const BITMAPINFO* info, UINT usage, DWORD rop) {
    // CAPTUREBLT is masked out, so SRCCOPY counts with or without it. Other raster operations and
    // negative (mirrored) sizes draw nothing and answer 0.
    if ((rop & ~CAPTUREBLT) != SRCCOPY || width <= 0 || height <= 0 || sourceWidth <= 0 ||
        sourceHeight <= 0 || !info || !bits)
        return 0;
    // The source rectangle as 32-bit pixels, through the memory contexts'
    // conversions of every DIB form.
    BITMAPINFO wanted{};
    wanted.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    wanted.bmiHeader.biWidth = sourceWidth;
    // A negative height asks for rows from the top down, the order cairo images use.
    wanted.bmiHeader.biHeight = -sourceHeight;
    wanted.bmiHeader.biPlanes = 1;
    wanted.bmiHeader.biBitCount = 32;
    void* pixels = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, &wanted, DIB_RGB_COLORS, &pixels, nullptr, 0);
    if (!section)
        return 0;
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(memory, section);
    const int copied = StretchDIBits(memory, 0, 0, sourceWidth, sourceHeight, sx, sy, sourceWidth,
                                     sourceHeight, bits, info, usage, SRCCOPY);
    // The bitmap is taken out of the memory context before that context goes; its pixels are still
    // read below, so the section itself is deleted last.
    SelectObject(memory, old);
    DeleteDC(memory);

    int result = 0;
    std::lock_guard<std::mutex> lock(printers().mutex);
    Printer* p = printerOf(dc);
    Document* d = p && p->document ? p->document.get() : nullptr;
    if (copied && d && d->pageOpen && !d->failed) {
        cairo_surface_t* image =
            cairo_image_surface_create(CAIRO_FORMAT_RGB24, sourceWidth, sourceHeight);
        if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
            cairo_surface_flush(image);
            unsigned char* to = cairo_image_surface_get_data(image);
            const int stride = cairo_image_surface_get_stride(image);
            // Copied row by row because cairo chooses its own stride, which need not equal
            // sourceWidth * 4.
            for (int row = 0; row < sourceHeight; ++row)
                std::memcpy(to + size_t(row) * size_t(stride),
                            static_cast<const uint8_t*>(pixels) + size_t(row) * sourceWidth * 4,
                            size_t(sourceWidth) * 4);
            cairo_surface_mark_dirty(image);
            cairo_t* cr = d->cr;
            cairo_save(cr);
            // With an offset of 75 pixels, x = 0 lands at 75 * 0.24 = 18 points from the paper's
            // left edge.
            const double left = (x + p->offsetX) * kPointsPerPixel;
            const double top = (y + p->offsetY) * kPointsPerPixel;
            cairo_rectangle(cr, left, top, width * kPointsPerPixel, height * kPointsPerPixel);
            cairo_clip(cr);
            cairo_translate(cr, left, top);
            // One unit is now one source pixel: 300 source pixels drawn 600 device pixels wide
            // scale by 600 * 0.24 / 300 = 0.48.
            cairo_scale(cr, width * kPointsPerPixel / sourceWidth,
                        height * kPointsPerPixel / sourceHeight);
            cairo_set_source_surface(cr, image, 0, 0);
            cairo_paint(cr);
            cairo_restore(cr);
            // A cairo context keeps its first error, so nothing drawn later could succeed and the
            // whole document is marked failed.
            if (cairo_status(cr) == CAIRO_STATUS_SUCCESS)
                result = sourceHeight;
            else
                d->failed = true;
        }
        cairo_surface_destroy(image);
    }
    DeleteObject(section);
    return result;
}

int StartDocW(HDC dc, const DOCINFOW* info) {
    std::lock_guard<std::mutex> lock(printers().mutex);
    Printer* p = printerOf(dc);
    if (!p || p->document || !info || info->cbSize != int(sizeof(DOCINFOW))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return SP_ERROR;
    }
    auto d = std::make_unique<Document>();
    d->title = info->lpszDocName ? platToUtf8(info->lpszDocName) : std::string("Document");
    std::string folder;
    if (info->lpszOutput && *info->lpszOutput) {
        d->target = platToUtf8(info->lpszOutput);
        const size_t slash = d->target.rfind('/');
        // The temporary file goes into the target's own folder so that EndDoc can rename it within
        // one file system: "/a/b.pdf" gives "/a", "/b.pdf" gives "/", and "b.pdf" gives ".".
        folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : d->target.substr(0, slash));
    } else if (p->destination.isPdfFile) {
        folder = platPrintDirectory();
        const std::string base = folder + "/" + fileNameOf(d->title);
        d->target = base + ".pdf";
        // A taken name gets a number: "Report.pdf", then "Report (2).pdf", "Report (3).pdf" and so
        // on.
        for (int n = 2; exists(d->target) && n < 1000; ++n)
            d->target = base + " (" + std::to_string(n) + ").pdf";
    } else {
        folder = platUserTempFolder();
    }
    d->fd = folder.empty() ? -1 : openTemporary(folder, &d->temporary);
    if (d->fd < 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return SP_ERROR;
    }
    // The surface covers the whole sheet, margins included, which is why drawing adds the physical
    // offsets.
    d->surface = cairo_pdf_surface_create_for_stream(
        &writeToFd, &d->fd, p->physicalWidth * kPointsPerPixel, p->physicalHeight * kPointsPerPixel);
    cairo_pdf_surface_set_metadata(d->surface, CAIRO_PDF_METADATA_TITLE, d->title.c_str());
    d->cr = cairo_create(d->surface);
    // Moving the unique_ptr leaves the Document where it is, so the address of fd given to cairo
    // stays valid. From here on dropDocument does the cleaning up.
    p->document = std::move(d);
    if (cairo_status(p->document->cr) != CAIRO_STATUS_SUCCESS) {
        dropDocument(*p);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return SP_ERROR;
    }
    return p->nextJob++;
}

int StartPage(HDC dc) {
    std::lock_guard<std::mutex> lock(printers().mutex);
    Printer* p = printerOf(dc);
    if (!p || !p->document || p->document->pageOpen)
        return SP_ERROR;
    // A flag is enough, as cairo offers a blank page at the start and after each cairo_show_page.
    p->document->pageOpen = true;
    return 1;
}

int EndPage(HDC dc) {
    std::lock_guard<std::mutex> lock(printers().mutex);
    Printer* p = printerOf(dc);
    if (!p || !p->document || !p->document->pageOpen)
        return SP_ERROR;
    Document& d = *p->document;
    // Cleared before the status is looked at, so a page that failed is closed as well.
    d.pageOpen = false;
    cairo_show_page(d.cr);
    if (d.failed || cairo_status(d.cr) != CAIRO_STATUS_SUCCESS) {
        d.failed = true;
        return SP_ERROR;
    }
    return 1;
}

int EndDoc(HDC dc) {
    std::unique_lock<std::mutex> lock(printers().mutex);
    Printer* p = printerOf(dc);
    if (!p || !p->document)
        return SP_ERROR;
    Document& d = *p->document;
    // A page left open is still output.
    if (d.pageOpen)
        cairo_show_page(d.cr);
    cairo_destroy(d.cr);
    d.cr = nullptr;
    // The end of the PDF is written here, so the surface's status tells whether the file is
    // complete only after this call.
    cairo_surface_finish(d.surface);
    bool ok = !d.failed && cairo_surface_status(d.surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(d.surface);
    d.surface = nullptr;
    // The system call stands before "&& ok" so that it runs even after an earlier failure; the
    // same holds for close below.
    ok = ::fsync(d.fd) == 0 && ok;
    ok = ::close(d.fd) == 0 && ok;
    d.fd = -1;
    if (ok && !d.target.empty()) {
        ok = ::rename(d.temporary.c_str(), d.target.c_str()) == 0;
        if (ok) {
            d.temporary.clear();
            printers().lastPrinted = d.target;
        }
    } else if (ok) {
        // dropDocument deletes the temporary file right after this, so the submission must be done
        // with it when it returns.
        ok = platSubmitToCups(p->destination.name, d.temporary, d.title);
    }
    dropDocument(*p);
    return ok ? 1 : SP_ERROR;
}

int AbortDoc(HDC dc) {
    std::lock_guard<std::mutex> lock(printers().mutex);
    Printer* p = printerOf(dc);
    if (!p || !p->document)
        return SP_ERROR;
    dropDocument(*p);
    return 1;
}

int Escape(HDC, int escape, int, const char*, void*) {
    (void)escape; // neither banding nor any other escape is offered
    return 0;
}
