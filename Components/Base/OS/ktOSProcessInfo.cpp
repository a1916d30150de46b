/*
 * Derives the program's name, its surrounding folders and the plug-in folders from the path of the
 * program file, and keeps them. Each folder getter first calls the getter it depends on, so
 * callers may ask in any order, and an unreadable program path leaves them all empty. The search
 * path is kept in the same object and shared by the lookups and changes made through it.
 */
#include "Components/Base/OS/ktOSProcessInfo.h"

#include "Components/Base/OS/ktOSFileUtilities.h"
#include "Components/Base/OS/ktOSFileUtilitiesPrivate.h"
#include "Components/Base/OS/ktOSFilename.h"

#include <cstdlib>

using ktString::IString;

namespace ktOS {

namespace {

void* moduleHandle = nullptr;

void addIfDirectory(ktIStringArray& list, const IString& path) {
    if (path.isEmpty() || !isDirectoryPath(path))
        return;
    // The first occurrence stays, so the list keeps the order in which folders were tried.
    for (const IString& existing : list)
        if (existing == path)
            return;
    list.pushBack(path);
}

} // namespace

ProcessInfo& processInfo() {
    // Built by the first call, so uptime counts from that call and not from the start of the
    // process.
    static ProcessInfo info;
    return info;
}

ProcessInfo::ProcessInfo() {
    uptime_.start();
}

const IString& ProcessInfo::programPath() {
    // A flag, not a test for empty text, so that a failed read is remembered and not repeated.
    if (!programPathRead_) {
        programPath_ = programFilePath();
        programPathRead_ = true;
    }
    return programPath_;
}

const IString& ProcessInfo::programName() {
    // Empty text means not yet computed; the other folder getters use the same convention.
    if (programName_.isEmpty() && !programPath().isEmpty())
        programName_ = Filename(programPath()).fileName();
    return programName_;
}

const IString& ProcessInfo::programDirectory() {
    if (programDirectory_.isEmpty() && !programName().isEmpty())
        programDirectory_ = Filename(programPath()).directory();
    return programDirectory_;
}

const IString& ProcessInfo::moduleDirectory() {
    // The code is linked into the program, so the module is the program.
    if (moduleDirectory_.isEmpty() && !programPath().isEmpty())
        moduleDirectory_ = Filename(programPath()).directory();
    return moduleDirectory_;
}

const IString& ProcessInfo::moduleParentDirectory() {
    if (moduleParentDirectory_.isEmpty() && !moduleDirectory().isEmpty())
        moduleParentDirectory_ = Filename(moduleDirectory()).directory();
    return moduleParentDirectory_;
}

bool ProcessInfo::moduleGrandparentDirectory(IString& out) {
    if (moduleGrandparentDirectory_.isEmpty() && !moduleParentDirectory().isEmpty())
        moduleGrandparentDirectory_ = Filename(moduleParentDirectory()).directory();
    out = moduleGrandparentDirectory_;
    return !out.isEmpty();
}

// For /opt/app/bin/prog this tries /opt/app/bin/plug-ins, meets the same folder again as
// parent/bin/plug-ins and drops it, then tries /opt/app/plug-ins and /opt/bin/plug-ins. Folders
// that do not exist are left out.
void ProcessInfo::pluginDirectories(ktIStringArray& out) {
    const IString plugins(u"plug-ins");
    const IString bin(u"bin");
    ktIStringArray found;
    if (!moduleDirectory().isEmpty())
        addIfDirectory(found, joinPath(moduleDirectory(), plugins));
    if (!programDirectory().isEmpty() && programDirectory() != moduleDirectory())
        addIfDirectory(found, joinPath(programDirectory(), plugins));
    if (!moduleParentDirectory().isEmpty()) {
        addIfDirectory(found, joinPath3(moduleParentDirectory(), bin, plugins));
        addIfDirectory(found, joinPath(moduleParentDirectory(), plugins));
    }
    IString grandparent;
    if (moduleGrandparentDirectory(grandparent))
        addIfDirectory(found, joinPath3(grandparent, bin, plugins));
    // Swapping replaces whatever the caller's array held before.
    out.swap(found);
}

SearchPath& ProcessInfo::searchPath() {
    // Loading just once keeps directories added or removed later from being overwritten by PATH.
    if (!searchPath_.isLoaded()) {
        const char* path = std::getenv("PATH");
        searchPath_.setFromText(IString(path, kSystemEncoding), pathListSeparator());
    }
    return searchPath_;
}

IString ProcessInfo::findInSearchPath(const IString& name) {
    return searchPath().findDirectory(name);
}

void ProcessInfo::addToSearchPath(const IString& directory) {
    searchPath().add(directory);
}

void ProcessInfo::removeFromSearchPath(const IString& directory) {
    searchPath().remove(directory);
}

void argumentArray(int count, const char* const* narrow, const char16_t* const* wide,
                   ktIStringArray& out) {
    out.clear();
    for (int i = 0; i < count; ++i) {
        // The 8-bit pointers win when both are given; with neither, the array stays empty.
        if (narrow)
            out.pushBack(IString(narrow[i], kSystemEncoding));
        else if (wide)
            out.pushBack(IString(wide[i]));
    }
}

// Reasons other than 0 and 1 leave the handle as it is.
bool recordModuleHandle(void* module, int reason, void*) {
    if (reason == 1)
        moduleHandle = module;
    else if (reason == 0)
        moduleHandle = nullptr;
    return true;
}

void* recordedModuleHandle() {
    return moduleHandle;
}

} // namespace ktOS
