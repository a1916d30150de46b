/*
 * Checks at compile time that each member of the host table sits at its fixed index, and reads
 * entries by index at run time. Inserting, removing or swapping a member without updating the list
 * below stops the build instead of making callers reach the wrong function. The header's size
 * check complements this by ruling out anything beyond the 65 pointers.
 */
#include "Components/PaintCore/Memory/PaintHostCallbacks.h"

#include <cstddef>
#include <cstring>

// Callers address the entries by index: every member must sit at its index.
#define KT_HOST_ENTRY_AT(member, index)                                                            \
    static_assert(offsetof(PaintHostCallbacks, member) == (index) * sizeof(PaintHostEntry),        \
                  #member " must be entry " #index)

KT_HOST_ENTRY_AT(defaultBackgroundColor, 0);
KT_HOST_ENTRY_AT(layerStackEdited, 1);
KT_HOST_ENTRY_AT(getDisplayOffsetAndScale, 2);
KT_HOST_ENTRY_AT(getDisplayImageSize, 3);
KT_HOST_ENTRY_AT(displayHasHostBackground, 4);
KT_HOST_ENTRY_AT(getDisplayPixels, 5);
KT_HOST_ENTRY_AT(spare6, 6);
KT_HOST_ENTRY_AT(setTimerAmbient, 7);
KT_HOST_ENTRY_AT(startTimer, 8);
KT_HOST_ENTRY_AT(stopTimer, 9);
// With 8-byte pointers, for example, index 10 requires this member at byte offset 80.
KT_HOST_ENTRY_AT(getTotalMemory, 10);
KT_HOST_ENTRY_AT(getAvailableMemory, 11);
KT_HOST_ENTRY_AT(getScreenSize, 12);
KT_HOST_ENTRY_AT(postponeDisplayUpdate, 13);
KT_HOST_ENTRY_AT(redrawViewNow, 14);
KT_HOST_ENTRY_AT(updateViewDisplay, 15);
KT_HOST_ENTRY_AT(updateViewDisplayPlain, 16);
KT_HOST_ENTRY_AT(spare17, 17);
KT_HOST_ENTRY_AT(requestViewRedraw, 18);
KT_HOST_ENTRY_AT(cancelViewRedraw, 19);
KT_HOST_ENTRY_AT(viewCanRedraw, 20);
KT_HOST_ENTRY_AT(getViewerParms, 21);
KT_HOST_ENTRY_AT(createLayerStackView, 22);
KT_HOST_ENTRY_AT(retainView, 23);
KT_HOST_ENTRY_AT(releaseView, 24);
KT_HOST_ENTRY_AT(setViewerParms, 25);
KT_HOST_ENTRY_AT(getViewDisplay, 26);
KT_HOST_ENTRY_AT(isCurrentStack, 27);
KT_HOST_ENTRY_AT(getDebugLevel, 28);
KT_HOST_ENTRY_AT(spare29, 29);
KT_HOST_ENTRY_AT(reportMessage, 30);
KT_HOST_ENTRY_AT(spare31, 31);
KT_HOST_ENTRY_AT(setBusy, 32);
KT_HOST_ENTRY_AT(getDisplayTransform, 33);
KT_HOST_ENTRY_AT(spare34, 34);
KT_HOST_ENTRY_AT(setViewOption, 35);
KT_HOST_ENTRY_AT(layerListChanged, 36);
KT_HOST_ENTRY_AT(stackChangedForTools, 37);
KT_HOST_ENTRY_AT(displayContentChanged, 38);
KT_HOST_ENTRY_AT(layersChanged, 39);
KT_HOST_ENTRY_AT(showErrorText, 40);
KT_HOST_ENTRY_AT(imageGeneratorNotice, 41);
KT_HOST_ENTRY_AT(ag_free, 42);
KT_HOST_ENTRY_AT(ag_curve_ends_meet, 43);
KT_HOST_ENTRY_AT(ag_curve_from_spline, 44);
KT_HOST_ENTRY_AT(ag_curve_length, 45);
// Empty and spare entries are checked too, since they hold the places that keep later indices
// right.
KT_HOST_ENTRY_AT(empty46, 46);
KT_HOST_ENTRY_AT(ag_eval_derivative, 47);
KT_HOST_ENTRY_AT(ag_length_to, 48);
KT_HOST_ENTRY_AT(ag_curve_param_at_length, 49);
KT_HOST_ENTRY_AT(getShapeOutlineCache, 50);
KT_HOST_ENTRY_AT(ag_curve_copy, 51);
KT_HOST_ENTRY_AT(ag_spline_copy, 52);
KT_HOST_ENTRY_AT(ag_spline_length, 53);
KT_HOST_ENTRY_AT(ag_spline_param_at_length, 54);
KT_HOST_ENTRY_AT(getShapeFillPoints, 55);
KT_HOST_ENTRY_AT(getShapeStrokeItems, 56);
KT_HOST_ENTRY_AT(matchCurvePoints, 57);
KT_HOST_ENTRY_AT(tileHook, 58);
KT_HOST_ENTRY_AT(spare59, 59);
KT_HOST_ENTRY_AT(spare60, 60);
KT_HOST_ENTRY_AT(spare61, 61);
KT_HOST_ENTRY_AT(spare62, 62);
KT_HOST_ENTRY_AT(makeTempFileName, 63);
// The last index is one less than kPaintHostCallbackCount; a new entry at the end needs a line
// here and a higher count.
KT_HOST_ENTRY_AT(areViewUpdatesHeld, 64);

#undef KT_HOST_ENTRY_AT

PaintHostEntry paintHostEntry(const PaintHostCallbacks& table, int index) {
    // Rejecting negative values first also keeps the multiplication below from turning them into
    // huge unsigned offsets.
    if (index < 0 || index >= kPaintHostCallbackCount)
        return nullptr;
    PaintHostEntry entry = nullptr;
    // The members have different function pointer types, so the bytes are copied rather than read
    // through a mismatched type. With 8-byte pointers, index 2 copies bytes 16 to 23.
    std::memcpy(&entry, reinterpret_cast<const unsigned char*>(&table) + index * sizeof(entry),
                sizeof(entry));
    // Null here means either an index out of range or an entry the host left empty. Cast the
    // result back to the member's own type before calling it.
    return entry;
}
