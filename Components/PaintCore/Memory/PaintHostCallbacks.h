#pragma once

#include <cstdint>

class ilImage;
class PaintManager;
struct ImageBox;
struct ShapeEdge;
struct ViewerParms;
struct AG_CURVE;
struct AG_SPLINE;

/// The host's view of one layer stack, opaque to the paint core: whatever
/// entry 22 returned, handed back as the first argument of the view entries.
using PaintHostView = void*;

/// Callback of a host timer; called with the context given at its start.
using PaintHostTimerCallback = void (*)(void* context);

/// The table of 65 functions through which the paint core calls its host
/// (the application): paper colour, timers, screen and memory figures, the
/// canvas view of each layer stack, notifications after edits, and the
/// curve services of the geometry library. The entries sit in a fixed order,
/// index by index, and the paint core calls them by their index (the member
/// names below carry the index). The application fills one table at
/// start-up and the paint manager keeps the live copy (PaintCoreContext);
/// an entry the application leaves empty is null.
/// Threads: every entry is called on the UI thread.
struct PaintHostCallbacks {
    /// 0: the paper colour packed as red in bits 0-7, green 8-15, blue
    /// 16-23, alpha 24-31.
    uint32_t (*defaultBackgroundColor)() = nullptr;
    /// 1: a layer stack's content or order changed.
    void (*layerStackEdited)() = nullptr;
    /// 2: display offsets and scales (a scale of 0 counts as 1).
    void (*getDisplayOffsetAndScale)(ilImage* display, int32_t* x, int32_t* y, float* scaleX,
                                     float* scaleY) = nullptr;
    /// 3: width and height of a display image.
    void (*getDisplayImageSize)(ilImage* display, int32_t* width, int32_t* height) = nullptr;
    /// 4: whether the host paints the display's background itself.
    bool (*displayHasHostBackground)(ilImage* display) = nullptr;
    /// 5: the pixel storage of a display image, brought up to date.
    void* (*getDisplayPixels)(ilImage* display) = nullptr;
    /// 6: spare.
    bool (*spare6)() = nullptr;
    /// 7: marks a timer (by number) as keeping time for something that goes
    /// on by itself for as long as it lasts (a repeat while the pen is held,
    /// an animation), which does not keep the program from being at rest.
    void (*setTimerAmbient)(int32_t timer) = nullptr;
    /// 8: starts a repeating timer; its number 1..256, or -1.
    int32_t (*startTimer)(int32_t delayMs, PaintHostTimerCallback callback,
                          void* context) = nullptr;
    /// 9: stops a timer by number; numbers below 1 are ignored.
    void (*stopTimer)(int32_t timer) = nullptr;
    /// 10, 11: total and available physical memory in bytes.
    uint64_t (*getTotalMemory)() = nullptr;
    uint64_t (*getAvailableMemory)() = nullptr;
    /// 12: the screen's width and height in pixels.
    void (*getScreenSize)(int32_t* width, int32_t* height) = nullptr;
    /// 13: true to postpone the display update of the current stack.
    bool (*postponeDisplayUpdate)() = nullptr;
    /// 14: the view redraws itself at once.
    void (*redrawViewNow)(PaintHostView view) = nullptr;
    /// 15, 16: the view rebuilds its display image from its stack.
    void (*updateViewDisplay)(PaintHostView view, bool flag) = nullptr;
    void (*updateViewDisplayPlain)(PaintHostView view) = nullptr;
    /// 17: spare.
    void (*spare17)() = nullptr;
    /// 18: replaces a pending redraw of the view by one after delayMs.
    void (*requestViewRedraw)(PaintHostView view, int32_t delayMs) = nullptr;
    /// 19: stops the view's pending redraw.
    void (*cancelViewRedraw)(PaintHostView view) = nullptr;
    /// 20: whether the view takes redraws.
    bool (*viewCanRedraw)(PaintHostView view) = nullptr;
    /// 21: the view's viewer parameters.
    ViewerParms* (*getViewerParms)(PaintHostView view) = nullptr;
    /// 22: creates the view of a new layer stack.
    PaintHostView (*createLayerStackView)(int32_t stackHandle, ViewerParms* parms) = nullptr;
    /// 23, 24: take and drop a reference on a view.
    void (*retainView)(PaintHostView view) = nullptr;
    void (*releaseView)(PaintHostView view) = nullptr;
    /// 25: hands the view new viewer parameters.
    void (*setViewerParms)(PaintHostView view, ViewerParms* parms) = nullptr;
    /// 26: the image the view displays.
    ilImage* (*getViewDisplay)(PaintHostView view) = nullptr;
    /// 27: whether the current stack's view belongs to that stack handle.
    bool (*isCurrentStack)(int32_t stackHandle) = nullptr;
    /// 28: the host's debug level (traces at 8001, 8110, 8214, 8220, 8302).
    int32_t (*getDebugLevel)() = nullptr;
    /// 29: spare.
    void (*spare29)() = nullptr;
    /// 30: a refused operation reported to the user (x, y -1 when none).
    bool (*reportMessage)(int32_t x, int32_t y, int32_t kind, const char* message,
                          const char* detail) = nullptr;
    /// 31: spare.
    bool (*spare31)() = nullptr;
    /// 32: true before and false after long image operations.
    void (*setBusy)(bool busy) = nullptr;
    /// 33: four scale factors and four offsets of a display image.
    void (*getDisplayTransform)(ilImage* display, float* scale0, float* scale1, float* scale2,
                                float* scale3, int32_t* offset0, int32_t* offset1, int32_t* offset2,
                                int32_t* offset3) = nullptr;
    /// 34: spare.
    void (*spare34)(void* unused, int32_t* x, int32_t* y) = nullptr;
    /// 35: a stack's view option changed.
    void (*setViewOption)(ilImage* display, bool flag) = nullptr;
    /// 36: a stack announces a change of its layer list.
    void (*layerListChanged)(bool flag) = nullptr;
    /// 37: the current layer changed; the tools refresh.
    void (*stackChangedForTools)() = nullptr;
    /// 38: the display image's content changed (after a redraw).
    void (*displayContentChanged)(ilImage* display) = nullptr;
    /// 39: layers changed, told once editing pauses.
    void (*layersChanged)(PaintManager* manager) = nullptr;
    /// 40: an error text for the user.
    void (*showErrorText)(const char* message) = nullptr;
    /// 41: notice from an image generator's controller.
    void (*imageGeneratorNotice)(void* controller) = nullptr;
    /// 42-45, 47-49, 51-54: the geometry library's curve services.
    void* (*ag_free)(void** object) = nullptr;
    int (*ag_curve_ends_meet)(AG_CURVE* curve) = nullptr;
    AG_CURVE* (*ag_curve_from_spline)(AG_SPLINE* spline) = nullptr;
    double (*ag_curve_length)(AG_CURVE* curve, double tolerance, int* count) = nullptr;
    /// 46: empty.
    void (*empty46)() = nullptr;
    int (*ag_eval_derivative)(void* object, double t, double* derivative) = nullptr;
    int (*ag_length_to)(void* object, double* point, double* t, double* length) = nullptr;
    int (*ag_curve_param_at_length)(AG_CURVE* curve, double length, double tolerance, double* point,
                                    double* t, int* flag) = nullptr;
    /// 50: the cached box of a shape curve, or null: a record of two
    /// pointers, to the minimum and to the maximum point (x, y as doubles;
    /// the geometry library's AG_BOX), owned by the curve.
    void* (*getShapeOutlineCache)(AG_CURVE* curve) = nullptr;
    AG_CURVE* (*ag_curve_copy)(AG_CURVE* curve, AG_CURVE* into) = nullptr;
    AG_SPLINE* (*ag_spline_copy)(AG_SPLINE* spline, AG_SPLINE* next, AG_SPLINE* prev) = nullptr;
    double (*ag_spline_length)(AG_SPLINE* spline, double tolerance, int* count) = nullptr;
    int (*ag_spline_param_at_length)(AG_SPLINE* spline, double length, double tolerance,
                                     double* point, double* t, int* flag) = nullptr;
    /// 55: the edges of a shape curve inside a box (a new array the caller
    /// frees with delete[], its count through the last argument), or null.
    ShapeEdge* (*getShapeFillPoints)(AG_CURVE* curve, ImageBox* box, int32_t* count) = nullptr;
    /// 56: points along one B-spline (AG_SPLINE) of a shape curve: a new
    /// array of (x, y) float pairs that the caller frees with delete[], its
    /// count through the last argument; or null.
    void* (*getShapeStrokeItems)(void* shapeNode, int32_t* count) = nullptr;
    /// 57: corresponding points of a deformed and a rest curve: two new
    /// arrays of (x, y) float pairs (freed with delete[]), p on the deformed
    /// curve and q on the rest curve, and their count; the application
    /// leaves it empty.
    void (*matchCurvePoints)(AG_CURVE* deformed, AG_CURVE* rest, float** p, float** q,
                             int32_t* count) = nullptr;
    /// 58: called per 128 x 128 tile by the paged image code.
    void (*tileHook)(void* data, void* destination, void* out, int32_t width, int32_t height,
                     int32_t value0, int32_t value1) = nullptr;
    /// 59-62: spare.
    void (*spare59)() = nullptr;
    void (*spare60)() = nullptr;
    void (*spare61)() = nullptr;
    void (*spare62)() = nullptr;
    /// 63: a new temporary file name (allocated with malloc; the caller
    /// frees it), or null.
    char* (*makeTempFileName)() = nullptr;
    /// 64: true while the current canvas view holds back its updates.
    bool (*areViewUpdatesHeld)(void* context) = nullptr;
};

/// Number of entries of the table.
inline constexpr int kPaintHostCallbackCount = 65;

static_assert(sizeof(PaintHostCallbacks) == kPaintHostCallbackCount * sizeof(void (*)()),
              "the host table is 65 function pointers and nothing else");

/// Entry `index` (0..64) as an untyped function pointer, for code that
/// copies or compares the table entry by entry; null outside the range.
using PaintHostEntry = void (*)();
PaintHostEntry paintHostEntry(const PaintHostCallbacks& table, int index);
