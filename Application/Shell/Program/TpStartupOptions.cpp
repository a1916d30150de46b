/*
 * Carries out test playback from the options held in one shared record: it sizes the canvas, loads
 * the recording, plays it, saves the picture if one was named, and prints the time taken. The
 * first step that fails sets `exitStatus`, and later steps do not replace it. The return value is
 * separate from success: it depends only on whether a picture path was given.
 */
#include "Application/Shell/Program/TpStartupOptions.h"

#include "Application/Actions/TpCanvasCommands.h"
#include "Application/Actions/ktActionManager.h"
#include "Application/Actions/ktActionXMLDataFile.h"
#include "Application/Actions/ktPlaybackResult.h"
#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/TpSketchDocumentManager.h"
#include "Application/Document/TpSketchViewController.h"

#include "Components/Base/OS/ktOSFilename.h"
#include "Components/Base/OS/ktOSStopwatch.h"

#include <cstdio>

using ktString::IString;

namespace {

// A picture named without an extension is saved in the default format, as
// the image file manager saves a document whose format is not named: TIFF,
// under the name with ".tif" added, so that the file says what it holds.
IString withDefaultExtension(const IString& path) {
    // "sketch.png" is returned unchanged, while "sketch" and "sketch." both become "sketch.tif",
    // because a lone final dot is dropped before the extension is added. The length test keeps
    // charAt() from being asked for index -1 on an empty path.
    if (!ktOS::Filename(path).extension().isEmpty())
        return path;
    IString named = path;
    if (!named.isEmpty() && named.charAt(named.length() - 1) == u'.')
        named = named.substr(0, named.length() - 1);
    return named + IString(u".tif");
}

} // namespace

TpStartupOptions& TpStartupOptions::instance() {
    static TpStartupOptions options;
    return options;
}

bool TpStartupOptions::runTestRecording() {
    exitStatus = ExitOk;
    // The resize comes before zoomToFit(), so that the view is fitted to the playback size and not
    // to the earlier one.
    resizeCanvas(canvasWidth, canvasHeight);
    if (TpSketchViewController* view = TpSketchViewController::current())
        view->zoomToFit();

    IString reason;
    if (!ktActionXMLDataFile::instance().loadRecording(testRecordingPath, &reason)) {
        std::fprintf(stderr, "Test recording \"%s\" could not be loaded: %s\n",
                     testRecordingPath.asUTF8(), reason.isEmpty() ? "unreadable" : reason.asUTF8());
        exitStatus = ExitRecordingNotLoaded;
        // Even after a failed load the program goes on into its message loop if no picture was
        // asked for; the status is already set.
        return testSaveImagePath.isEmpty();
    }

    ktActionManager& actions = ktActionManager::instance();
    ktPlaybackResult result;
    bool played = false;
    ktOS::Stopwatch stopwatch;
    stopwatch.start();
    for (int32_t loop = 0; loop < loopCount; ++loop) {
        actions.setSpeed(playbackSpeed);
        played = actions.play(result);
    }
    // With a loop count of 0 or less `played` is still false though no action failed, so the count
    // is tested too.
    if (loopCount > 0 && !played) {
        std::fprintf(stderr, "Test playback: %d action(s) failed\n",
                     static_cast<int>(result.failures));
        exitStatus = ExitActionFailed;
    }

    if (!testSaveImagePath.isEmpty()) {
        TpSketchDocument* document = TpSketchDocumentManager::instance().current();
        const IString target = withDefaultExtension(testSaveImagePath);
        // The && chain stops early: nothing is written unless playback succeeded and a document is
        // current.
        const bool saved = played && document && document->save(target);
        if (saved && !(target == testSaveImagePath))
            std::printf("Test playback: the picture was saved as TIFF to \"%s\"\n",
                        target.asUTF8());
        // A failed action also leaves the picture unsaved, but its status 2 is kept and no second
        // message is printed.
        if (!saved && exitStatus == ExitOk) {
            if (loopCount <= 0)
                std::fprintf(stderr,
                             "Test playback: a loop count of %d plays nothing, so no picture "
                             "was saved\n",
                             static_cast<int>(loopCount));
            else
                std::fprintf(stderr, "Test playback: the picture could not be saved to \"%s\"\n",
                             target.asUTF8());
            exitStatus = ExitPictureNotSaved;
        }
    }
    // The stopwatch is read after the save, so the figure covers playback and saving but not the
    // loading of the recording.
    std::printf("\nElipseTime=%f\n", stopwatch.elapsed());
    std::fflush(stdout);
    return testSaveImagePath.isEmpty();
}
