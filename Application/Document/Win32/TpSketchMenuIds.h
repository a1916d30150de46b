#pragma once

#include <cstdint>

/// Command numbers of the main window's menu ("IDR_SKETCH_MENU") and
/// accelerator table ("IDR_SKETCH_MENU_ACCEL") in res/menus and
/// res/accelerators; both must agree with these.
namespace TpSketchMenuIds {

// File.
constexpr int32_t kNew = 33001;
constexpr int32_t kOpen = 33002;
constexpr int32_t kSave = 33003;
constexpr int32_t kSaveAs = 33004;
constexpr int32_t kPageSetup = 33005;
constexpr int32_t kPrint = 33006;
constexpr int32_t kOpenNext = 33007;
constexpr int32_t kOpenPrevious = 33008;
constexpr int32_t kExit = 33010;
constexpr int32_t kSendMail = 33020;
/// The recent files: kRecentFirst + index, at most kRecentCount.
constexpr int32_t kRecentFirst = 33100;
constexpr int32_t kRecentCount = 10;

// Edit.
constexpr int32_t kCopy = 33011;
constexpr int32_t kPaste = 33012;
constexpr int32_t kUndo = 33014;
constexpr int32_t kRedo = 33015;
constexpr int32_t kCut = 33016;
constexpr int32_t kCopyMerged = 33017;
constexpr int32_t kClear = 33019;
constexpr int32_t kSelectAll = 33021;
constexpr int32_t kDeselect = 33022;
constexpr int32_t kPreferences = 33023;
constexpr int32_t kStylusResponsiveness = 33024;
constexpr int32_t kSteadyStrokeSettings = 33025;

// Image.
constexpr int32_t kCropToSelection = 33030;
constexpr int32_t kCrop = 33031;
constexpr int32_t kAddImage = 33032;
constexpr int32_t kCanvasSize = 33046;
constexpr int32_t kImageSize = 33047;
constexpr int32_t kBrightnessContrast = 33033;
constexpr int32_t kHueSaturation = 33034;
constexpr int32_t kColorBalance = 33035;
constexpr int32_t kGrayscale = 33036;
constexpr int32_t kInvert = 33037;
constexpr int32_t kRotateCCW = 33038;
constexpr int32_t kRotateCW = 33039;
constexpr int32_t kMirrorCanvas = 33040;
constexpr int32_t kFlipCanvasVertically = 33041;
constexpr int32_t kMirrorLayer = 33042;
constexpr int32_t kFlipLayerVertically = 33043;
/// Makes the warp tool current on the current layer.
constexpr int32_t kWarpLayer = 33048;
/// The text layer editor over the current text layer.
constexpr int32_t kEditTextLayer = 603;

// View.
constexpr int32_t kSymmetryX = 33044;
constexpr int32_t kSymmetryY = 33045;

// Window.
constexpr int32_t kColorPuck = 33050;
constexpr int32_t kBrushPuck = 33051;
constexpr int32_t kDefaultLayout = 33052;
constexpr int32_t kShowLagoonHotspots = 33053;
/// Shows or hides the colour editor window (recorded as "DisplayEditors").
constexpr int32_t kColorEditor = 33054;
constexpr int32_t kBrushProperties = 33055;
/// Shows or hides the marker-colour library (recorded as "DisplayEditors").
constexpr int32_t kNuvexLibrary = 33056;

// Recording (shown only with "KLV_ACTION" set).
constexpr int32_t kRecord = 33060;
constexpr int32_t kStop = 33061;
constexpr int32_t kPlay = 33062;
constexpr int32_t kSaveRecording = 33063;
constexpr int32_t kLoadRecording = 33064;
constexpr int32_t kLoopParameters = 33175;

// Help.
constexpr int32_t kNews = 33070;
constexpr int32_t kAbout = 33018;
constexpr int32_t kUpdateMonitorCheck = 33117;
constexpr int32_t kCheckForUpdates = 33182;
/// The paint core's diagnostic window (shown only with "KLV_ACTION" set).
constexpr int32_t kPaintCoreInfo = 33190;

// Application (shown only when the sibling product is installed).
constexpr int32_t kOpenInDesigner = 33187;

/// The accelerator commands that stand for hotkeys: fit to view, actual
/// size, nub, full screen, new layer, merge down.
constexpr int32_t kHotkeyCommands[] = {33129, 33130, 33132, 33133, 33135, 33136};

/// Items of the "Tools" popup carry command-catalogue ids, in this range;
/// the tool command entry (`toolServices().executeCommand`) runs them.
constexpr int32_t kCatalogueFirst = 500;
constexpr int32_t kCatalogueLast = 999;

} // namespace TpSketchMenuIds
