/*
 * Finds the sibling program, starts it, and manages the temporary folder through which image
 * copies reach it. `launchDesigner` locates the program anew at each call, builds the command and
 * passes it to `runProcess`. The program's own folder and the exchange folder are kept in
 * file-level strings, where empty means not yet known, so failed lookups are repeated.
 * `clearExchangeFolder` forgets the kept path and deletes the tree through `removeFolderTree`.
 */
#include "Application/Shell/Win32/TpWinDesignerLauncher.h"

#include "Application/Shell/Win32/DesignerRegistryKey.h"
#include "Application/Shell/Win32/TpWinVersionManager.h"
#include "Components/Base/OS/ktOSFile.h"
#include "Components/Base/OS/ktOSFileInfo.h"
#include "Components/Base/OS/ktOSFileStatus.h"
#include "Components/Base/OS/ktOSFileUtilities.h"
#include "Components/Base/OS/ktOSFilename.h"
#include "Components/Base/OS/ktOSProcessManager.h"
#include "Components/Base/OS/ktOSUuid.h"
#include "Components/Base/Utility/ktThreadCondition.h"
#include "Components/Base/Utility/ktThreadMutex.h"

using ktString::IString;

namespace {

constexpr char16_t kRegistryKey[] = u"SOFTWARE\\Verniq\\QuillmereDesigner\\";
constexpr char16_t kInstallationKey[] = u"\\QuillmereDesigner-1:409";
constexpr char16_t kProgramName[] = u"QuillmereDesigner";
constexpr char16_t kExchangeFolderName[] = u"KLV790407AITIFF";
constexpr uint32_t kLaunchPauseMs = 5000;

IString gProgramFolder;
IString gExchangeFolder;

// A wait on a condition nobody signals: the pause after a start.
void pauseFor(uint32_t milliseconds) {
    ktThread::Condition condition;
    condition.mutex().lock();
    // The wait takes seconds and microseconds: 5000 ms becomes 5 and 0, and 1250 ms would become 1
    // and 250000.
    condition.wait(int(milliseconds / 1000), int(milliseconds % 1000) * 1000);
    condition.mutex().unlock();
}

void (*gWait)(uint32_t) = &pauseFor;

IString programFolder() {
    if (gProgramFolder.isEmpty())
        gProgramFolder = TpWinVersionManager::instance()->programFolder();
    return gProgramFolder;
}

IString programIn(const IString& folder) {
    return ktOS::joinPath3(folder, IString(u"bin"), IString(kProgramName));
}

} // namespace

bool locateDesigner(IString& path) {
    const IString folder = programFolder();
    if (!folder.isEmpty()) {
        // A copy installed beside this program wins over the registry, which is read only when
        // this file does not exist.
        const IString beside = programIn(ktOS::Filename(folder).directory());
        if (ktOS::exists(beside.asWChar())) {
            path = beside;
            return true;
        }
    }
    DesignerRegistryKey products;
    if (!products.open(IString(kRegistryKey)))
        return false;
    const IString version = products.highestVersionSubkey(4.0, 100.0);
    products.close();
    if (version.isEmpty())
        return false;
    DesignerRegistryKey installation;
    // The first constant ends with a separator and the last begins with one, so version "5.0"
    // gives "SOFTWARE\Verniq\QuillmereDesigner\5.0\QuillmereDesigner-1:409".
    if (!installation.open(IString(kRegistryKey) + version + kInstallationKey))
        return false;
    const IString location = installation.readString(IString(u"Installation Location"));
    if (location.isEmpty())
        return false;
    path = programIn(location);
    return ktOS::exists(path.asWChar());
}

bool isDesignerAvailable() {
    IString ignored;
    return locateDesigner(ignored);
}

IString designerPath() {
    IString path;
    // The answer is tested rather than the path, because `locateDesigner` may fill in a path and
    // still return false.
    return locateDesigner(path) ? path : IString();
}

int launchDesigner(const IString& file) {
    IString program;
    // A program that is not found returns here without the pause. The pause below follows each
    // attempt to start, even a failed one.
    if (!locateDesigner(program))
        return -1;
    ktIStringArray command;
    command.pushBack(program);
    if (!file.isEmpty())
        command.pushBack(file);
    command.pushBack(IString(u"-host"));
    command.pushBack(IString(u"QuillmereAtlas"));
    const int result = runProcess(command, true);
    gWait(kLaunchPauseMs);
    return result;
}

int runProcess(const ktIStringArray& command, bool detached) {
    ktOS::ProcessManager* processes = ktOS::ProcessManager::instance();
    // A detached start reports only whether the process began; the other branch hands back the
    // exit code of the ended process.
    if (detached)
        return processes->start(command, ktOS::Filename()).isError() ? -1 : 0;
    const ktOS::ExitResult result = processes->run(command, ktOS::Filename());
    return result.error.isError() ? -1 : result.exitCode;
}

IString exchangeFolder() {
    if (!gExchangeFolder.isEmpty())
        return gExchangeFolder;
    const ktOS::Filename temporary = ktOS::tempDirectory();
    if (temporary.isEmpty())
        return IString();
    const IString folder = ktOS::joinPath(temporary.string(), IString(kExchangeFolderName));
    ktOS::FileInfo info;
    // A failed query is kept apart from a missing folder: only a clear "does not exist" leads to
    // making one.
    if (ktOS::getFileInfo(folder, info).isError())
        return IString();
    if (info.exists) {
        if (!info.isDirectory)
            return IString();
    } else if (!ktOS::makeDirectory(folder.asUTF8())) {
        return IString();
    }
    // The path is kept only once the folder is there, so each failure above leaves the next call
    // free to try again.
    gExchangeFolder = folder;
    return gExchangeFolder;
}

IString exchangeFilePath(const IString& documentPath) {
    ktOS::Uuid uuid;
    (void)uuid.generate(); // an all-zero identifier still names a file
    IString name(uuid.toString(), ktString::UTF8);
    name.append(u".aicd_dcia.");
    const IString base =
        documentPath.isEmpty() ? IString() : ktOS::Filename(documentPath).baseName();
    // Without a document the name ends in ".aicd_dcia._.tiff", after the identifier.
    name.append(base.isEmpty() ? IString(u"_") : base);
    name.append(u".tiff");
    const IString folder = exchangeFolder();
    return folder.isEmpty() ? name : ktOS::joinPath(folder, name);
}

bool clearExchangeFolder() {
    // This call makes the folder when it is missing, so clearing without earlier use makes an
    // empty folder and then removes it.
    const IString folder = exchangeFolder();
    if (folder.isEmpty())
        return false;
    // A later copy makes the folder again rather than writing into one that
    // is gone.
    gExchangeFolder = IString();
    return removeFolderTree(folder);
}

bool removeFolderTree(const IString& folder) {
    ktOS::File directory(folder);
    ktIStringArray entries;
    bool ok = !directory.list(entries, true).isError();
    for (const IString& entry : entries) {
        const IString name = ktOS::Filename(entry).fileName();
        // Following these two entries would lead the walk back into this folder or up into its
        // parent.
        if (name == IString(u".") || name == IString(u".."))
            continue;
        // Whatever a plain delete removes goes that way: files and symbolic
        // links (so a link to a folder elsewhere is never followed). What is
        // left is a folder of its own.
        if (!ktOS::deleteFileAtPath(entry).isError())
            continue;
        ktOS::FileInfo info;
        if (!ktOS::getFileInfo(entry, info).isError() && info.isDirectory)
            ok = removeFolderTree(entry) && ok;
        else
            ok = false;
    }
    ktOS::File self(folder);
    // The folder's own removal is tried even after failures, and `ok` still carries them into the
    // answer.
    return !self.remove(ktOS::RemovePlain).isError() && ok;
}

void setDesignerLaunchWait(void (*wait)(uint32_t)) {
    gWait = wait ? wait : &pauseFor;
}

void resetDesignerLauncherPaths() {
    gProgramFolder = IString();
    gExchangeFolder = IString();
}
