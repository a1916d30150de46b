/*
 * Adapts the threaded task classes to the plain function pointers that the document and action
 * hooks expect. Each adapter builds its task as a local object, runs execute(), and copies out the
 * results its caller needs before the task is destroyed on return.
 */
#include "Application/Shell/Program/TpThreadedJobSetup.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Document/TpDocumentJobHooks.h"
#include "Application/Online/TpThreadedTaskOpenFile.h"
#include "Application/Online/TpThreadedTaskRotateCanvas.h"
#include "Application/Online/TpThreadedTaskSaveFile.h"
#include "Application/Online/TpThreadedTaskScaleCanvas.h"

namespace {

int32_t openFileJob(ilImageRef& image, const ktString::IString& path, int32_t stack,
                    const ktString::CString& format, bool& readOnly, ImageFileInfo* info) {
    TpThreadedTaskOpenFile job(path, stack, format, readOnly, info);
    const int32_t state = job.execute();
    // The image and the read-only flag are taken from the task only after execute() has returned,
    // whatever state it reports.
    image = job.image();
    readOnly = job.readOnly();
    return state;
}

int32_t saveFileJob(ilImage* image, int32_t stack, ImageFileInfo* info,
                    const ktString::IString& path, const ktString::CString& format, bool flat,
                    bool& succeeded) {
    // Cleared first, so that the early return below also reports a failed save.
    succeeded = false;
    // A folder that takes no new file takes no save either; nothing is
    // left behind.
    const ktOS::Filename temporary = TpThreadedTaskSaveFile::makeTemporaryPath(path);
    if (temporary.isEmpty())
        return 1;
    // The task gets both paths: the temporary one made above and the final one the caller asked
    // for.
    TpThreadedTaskSaveFile job(image, stack, info, temporary, path, format, false, flat);
    const int32_t state = job.execute();
    succeeded = job.succeeded();
    return state;
}

void scaleLayersJob(float sx, float sy, int32_t stack) {
    TpThreadedTaskScaleCanvas job(sx, sy, stack);
    (void)job.execute();
}

bool rotateLayersJob(bool clockwise) {
    TpThreadedTaskRotateCanvas job(clockwise);
    (void)job.execute();
    return job.succeeded();
}

} // namespace

void installThreadedJobs() {
    TpDocumentJobHooks& document = documentJobHooks();
    document.openFile = &openFileJob;
    document.saveFile = &saveFileJob;
    TpActionHooks& actions = actionHooks();
    actions.scaleLayersJob = &scaleLayersJob;
    actions.rotateLayersJob = &rotateLayersJob;
}
