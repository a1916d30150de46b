/*
 * Lists the places a document can be printed to and hands finished files to CUPS. The CUPS queues
 * come first, with the default one at the front, and the PDF file destination is added at the end,
 * so the full list is never empty. Lookup by name builds that list again on each call and so asks
 * CUPS anew.
 */
#include "Components/Platform/Printing/Printing.h"

#include "Components/Platform/Printing/PrintingPrivate.h"

#include <cups/cups.h>

std::vector<PlatPrintDestination> platCupsDestinations() {
    std::vector<PlatPrintDestination> list;
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    for (int i = 0; i < count; ++i) {
        cups_dest_t& dest = dests[i];
        if (dest.instance)
            continue; // instances of a destination print like the destination
        PlatPrintDestination d;
        d.name = platToUtf16(dest.name);
        d.isDefault = dest.is_default != 0;
        // The destination's default paper and what it cannot print on; the
        // customary letter paper without margins when it does not say.
        if (cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, &dest)) {
            cups_size_t size;
            // CUPS gives these sizes in hundredths of a millimetre, the unit the dialogs convert
            // from.
            if (cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, &dest, info, 0, &size) &&
                size.width > 0 && size.length > 0) {
                d.paperWidth = size.width;
                d.paperLength = size.length;
                d.left = size.left;
                d.right = size.right;
                d.top = size.top;
                d.bottom = size.bottom;
            }
            cupsFreeDestInfo(info);
        }
        if (d.isDefault)
            list.insert(list.begin(), d);
        else
            list.push_back(d);
    }
    cupsFreeDests(count, dests);
    return list;
}

bool platSubmitToCups(const std::u16string& destination, const std::string& file,
                      const std::string& title) {
    // cupsPrintFile2 answers the job number, or 0 when the job was not accepted.
    const std::string name = platToUtf8(destination);
    return cupsPrintFile2(CUPS_HTTP_DEFAULT, name.c_str(), file.c_str(), title.c_str(), 0,
                          nullptr) > 0;
}

std::vector<PlatPrintDestination> platPrintDestinations() {
    std::vector<PlatPrintDestination> list = platCupsDestinations();
    PlatPrintDestination pdf;
    pdf.name = kPlatPdfFileDestination;
    pdf.isPdfFile = true;
    // With queues but no default among them, no entry is marked; defaultDestination then takes the
    // first.
    pdf.isDefault = list.empty();
    list.push_back(pdf);
    return list;
}

// The name must match exactly, case included; on a miss `out` keeps its value.
bool platFindPrintDestination(const std::u16string& name, PlatPrintDestination* out) {
    for (const PlatPrintDestination& d : platPrintDestinations())
        if (d.name == name) {
            *out = d;
            return true;
        }
    return false;
}
