/*
 * Collects the addresses of live settings in one struct, so that its holder can read and write
 * them without knowing where each is kept. Some are fields of the document's shared preferences;
 * the others are looked up by key in the user preferences, each with a default. The struct owns
 * nothing, and a write through one of its pointers changes the setting itself at once.
 */
#include "Application/Dialogs/TpPreferenceBindings.h"

#include "Application/Document/TpSketchDocument.h"

#include "Components/Base/Values/ktUserPreference.h"

TpPreferenceBindings TpPreferenceBindings::bind() {
    // This has to be a reference: the addresses of a local copy's fields would dangle once bind
    // returns.
    TpSketchDocument::Preferences& document = TpSketchDocument::preferences();
    TpPreferenceBindings b;
    b.undoQueueSize = &document.undoQueueSize;
    b.pageUpIsPrevious = &document.pageUpIsPrevious;
    b.displayLayersIntroduction = &document.displayLayersIntroduction;
    b.importImageIntoNewLayer = &document.importImageIntoNewLayer;
    b.defaultSaveFormatIsTiff = &document.defaultSaveFormatIsTiff;
    b.defaultBackgroundIsTransparent = &document.defaultBackgroundIsTransparent;
    b.defaultSymmetryStopAtCenter = &document.defaultSymmetryStopAtCenter;
    b.newCanvasSizeFromWindow = &document.newCanvasSizeFromWindow;
    b.newCanvasWidth = &document.newCanvasWidth;
    b.newCanvasWidthUnit = &document.newCanvasWidthUnit;
    b.newCanvasHeight = &document.newCanvasHeight;
    b.newCanvasHeightUnit = &document.newCanvasHeightUnit;
    b.newCanvasResolution = &document.newCanvasResolution;
    b.newCanvasResolutionUnit = &document.newCanvasResolutionUnit;
    // The canvas view controller's and the brush tool's, with the defaults
    // they register.
    b.useScrollBar = &userPreferenceBool(u"UseScrollBar", false);
    // Bound as an integer, not a flag, as is the start page below; the pointer's type has to match
    // the lookup used.
    b.showBrushCursor = &userPreferenceInt(u"Show Brush Cursor", 1);
    b.autoCollapse = &userPreferenceBool(u"AutoCollapse", false);
    b.prefStartPage = &userPreferenceInt(u"PrefStartPage", 0);
    b.displayBrushOutline = &userPreferenceBool(u"Display Brush Outline", true);
    b.displayBrushOutlineForEraser = &userPreferenceBool(u"Display Brush Outline For Eraser", true);
    b.displayBrushOutlineForSmear = &userPreferenceBool(u"Display Brush Outline For Smear", true);
    b.displayBrushOutlineForShape = &userPreferenceBool(u"Display Brush Outline For Shape", true);
    b.displayBrushOutlineForBlur = &userPreferenceBool(u"Display Brush Outline For Blur", true);
    // The application's.
    b.enableRotateCanvas = &userPreferenceBool(u"Enable Rotate Canvas", true);
    b.enableBrushResizeOpacity = &userPreferenceBool(u"Enable Brush Resize Opacity", false);
    // With these defaults the combined brightness and saturation setting is on and the two single
    // ones are off. They are three separate flags, and nothing here keeps them exclusive.
    b.enableColorBrightnessSaturation =
        &userPreferenceBool(u"Enable Color Brightness Saturation", true);
    b.enableColorBrightnessOnly = &userPreferenceBool(u"Enable Color Brightness Only", false);
    b.enableColorSaturationOnly = &userPreferenceBool(u"Enable Color Saturation Only", false);
    // Returning by value copies the pointers only, so each copy of the struct refers to the same
    // settings.
    return b;
}
