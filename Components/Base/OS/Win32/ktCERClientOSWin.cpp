/*
 * Prepares crash reporting while the program is healthy and carries it out when an unhandled
 * exception arrives. install and refreshInfo copy the configuration into ready-made strings, and
 * install also prepares the log lines and sets the filter. On a crash the static filter finds the
 * client through g_active, and onCrash writes the dump, counters and log before it starts the
 * sender and waits for it. The crash path works from those copies and from static buffers, so
 * anything new it needs must be prepared beforehand. shutdown records a clean close and takes the
 * filter off.
 */
#include "Components/Base/OS/Win32/ktCERClientOSWin.h"

#include "Components/Base/OS/ktCERInfo.h"
#include "Components/Base/OS/ktCERSessionData.h"
#include "Components/Base/OS/ktOSFilename.h"
#include "Components/Platform/Crash/CrashText.h"
#include "Components/Platform/Registry/Registry.h"

#include <cstring>
#include <string>

using ktString::CString;
using ktString::IString;

namespace ktCER {

/// The configuration's answers as the crash path uses them: texts in the
/// system's encoding (UTF-8), paths joined, attribute values escaped. Made
/// on the UI thread, only read during a crash.
struct CERClientOSWin::Configuration {
    CString productName; // the three attribute values, XML-escaped
    CString buildVersion;
    CString registryVersion;
    CString dumpPath;
    CString logPath;
    CString logHeader;
    CString upiTokenPath;
    CString programPath;
    // Also the working folder in which the sender is started.
    CString sampleDescriptionFolder;
    CString sampleDescriptionPath;
    CString settingsRegistryPath;
    CString server;
    CString senderPath;
    // Used only when senderPath is not executable and this one is.
    CString senderPathWithExtension;
    int iconId = 0;
    int localeId = 0;
    bool reportingOff = false;
};

namespace {

// The client whose filter is in force.
CERClientOSWin* g_active = nullptr;

// Working storage of the crash path, static so that nothing is allocated
// and the possibly exhausted stack of the faulting thread is spared.
constexpr int kMaxArguments = 32;
// Shared by all arguments of one report, terminators included. sendReport passes 23 arguments, the
// program and 11 pairs of switch and value, which stays below kMaxArguments; the extra slot in
// g_argv holds the closing null.
constexpr std::size_t kArgumentCapacity = 64 * 1024;
char g_argumentText[kArgumentCapacity];
const char* g_argv[kMaxArguments + 1];
// The extra 1024 bytes hold the spaces and quotes of the printed line, at most three characters
// for each of 32 arguments.
char g_printed[kArgumentCapacity + 1024];
uint64_t g_frames[CERSessionData::kLineCount];

/// The argument vector of the sender, built into static storage.
class ArgumentList {
public:
    void clear() {
        used_ = 0;
        count_ = 0;
        g_argv[0] = nullptr;
    }
    /// Starts the next argument; finish it with `end`.
    PlatCrashText begin() const {
        // Reserves nothing: a second begin before end would write over the first argument, so only
        // one argument may be open at a time.
        return PlatCrashText(g_argumentText + used_, kArgumentCapacity - used_);
    }
    void end(const PlatCrashText& text) {
        // An argument beyond the limit is dropped, and its text space is reused by the next begin.
        if (count_ == kMaxArguments)
            return;
        g_argv[count_++] = g_argumentText + used_;
        g_argv[count_] = nullptr;
        // Steps past the text and its terminator: a first argument of 7 characters moves used_
        // from 0 to 8.
        used_ += text.length() + 1;
        // Keeps at least one byte for the next begin, so the remaining capacity never reaches zero
        // or wraps round.
        if (used_ >= kArgumentCapacity)
            used_ = kArgumentCapacity - 1;
    }
    void add(const char* text) {
        PlatCrashText t = begin();
        t.add(text);
        end(t);
    }
    void addDecimal(int64_t value) {
        PlatCrashText t = begin();
        t.addDecimal(value);
        end(t);
    }

private:
    std::size_t used_ = 0;
    int count_ = 0;
};

ArgumentList g_arguments;

CString native(const IString& text) {
    return CString(text.asUTF8());
}

// Escapes byte by byte, which is sound for UTF-8 because the bytes of multi-byte characters never
// equal these ASCII ones. "A&B <1>" becomes "A&amp;B &lt;1&gt;". An apostrophe may stay, since
// sendReport puts the values in double quotes.
CString xmlEscaped(const IString& text) {
    CString out;
    for (const char* p = text.asUTF8(); *p; ++p) {
        switch (*p) {
        case '&':
            out.append("&amp;");
            break;
        case '<':
            out.append("&lt;");
            break;
        case '>':
            out.append("&gt;");
            break;
        case '"':
            out.append("&quot;");
            break;
        default:
            out.append(*p);
        }
    }
    return out;
}

// A string value of the key, or nothing when it is missing, empty or not a
// string.
bool readRegistryString(HKEY root, const IString& path, const char16_t* name, IString& out) {
    // out is written only on success, so a caller can put a default in it and call this for one
    // key after another.
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.asWChar(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    bool found = false;
    DWORD type = 0;
    DWORD size = 0;
    // This first query only asks for the type and the size, which is in bytes: "abc" with its
    // terminator takes 8, or 4 units. Anything below 2 bytes cannot hold a single unit.
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ) && size >= 2) {
        std::u16string value(size / 2, u'\0');
        if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value.data()),
                             &size) == ERROR_SUCCESS) {
            value.resize(size / 2);
            // Building from c_str cuts the text at the first zero, so a stored terminator does not
            // become part of it.
            const IString text(value.c_str());
            if (!text.isEmpty()) {
                out = text;
                found = true;
            }
        }
    }
    RegCloseKey(key);
    return found;
}

void printNumberLine(const char* prefix, int64_t value) {
    // Long enough for the prefixes used here: the longest has 24 characters, and with 20 for the
    // number, 2 for the line end and the terminator it comes to 47.
    char buffer[64];
    PlatCrashText text(buffer, sizeof buffer);
    text.add(prefix).addDecimal(value).add("\r\n");
    platCrashPrint(text.text());
}

// The argument vector as one line for the progress output: the program in
// double quotes, arguments that hold a space or are empty in double quotes.
const char* printableCommandLine() {
    // For display only; the sender receives g_argv itself. Quotes inside an argument are not
    // escaped, so the XML element shows its own quotes within the outer pair. The result stays in
    // g_printed until the next call.
    PlatCrashText line(g_printed, sizeof g_printed);
    for (int i = 0; g_argv[i]; ++i) {
        const char* arg = g_argv[i];
        const bool quote = i == 0 || *arg == '\0' || std::strchr(arg, ' ') != nullptr;
        if (i > 0)
            line.add(' ');
        if (quote)
            line.add('"');
        line.add(arg);
        if (quote)
            line.add('"');
    }
    return line.text();
}

} // namespace

CERClientOSWin::CERClientOSWin() : configuration_(new Configuration) {}

CERClientOSWin::~CERClientOSWin() {
    // The filter comes off before the configuration is deleted, because onCrash reads it. A client
    // that is not the active one leaves the filter alone.
    if (g_active == this) {
        SetUnhandledExceptionFilter(previousFilter);
        g_active = nullptr;
    }
    delete configuration_;
}

void CERClientOSWin::install(ICERInfo* newInfo, AfterCrashFunction newAfterCrash) {
    info = newInfo;
    afterCrash = newAfterCrash;
    if (!info)
        return;
    CERSessionData& session = CERSessionData::instance();
    const IString dataFolder = info->dataFolder();
    // The path must be set before readCounters, and the counters must be read before the session
    // start is added to them.
    session.setCountersPath(dataFolder.isEmpty() ? IString()
                                                 : ktOS::joinPath(dataFolder, u"CERConfigure"));
    session.readCounters();
    session.processStart = platCrashProcessCreationTime();
    // Done now so that writeLog finds its line buffers ready and need not allocate them.
    session.prepareLines();
    countOne(session.sessionStartCount);
    refreshInfo();

    // Set before the filter is in force, because the filter reads it to find the client.
    g_active = this;
    // On a repeated install the filter in force is this class's own; storing that as
    // previousFilter would lose the earlier one.
    if (!installed_)
        previousFilter = SetUnhandledExceptionFilter(&CERClientOSWin::filter);
    installed_ = true;
}

// Asks info for every answer again and replaces the copies. A changed answer has no effect on a
// report until this has run.
void CERClientOSWin::refreshInfo() {
    if (!info)
        return;
    Configuration& c = *configuration_;
    c.productName = xmlEscaped(info->productName());
    c.buildVersion = xmlEscaped(info->buildVersion());
    c.registryVersion = xmlEscaped(info->registryVersion());
    const IString dataFolder = info->dataFolder();
    // Without a data folder the path stays empty instead of becoming a bare file name in the
    // current folder.
    c.dumpPath =
        dataFolder.isEmpty() ? CString() : native(ktOS::joinPath(dataFolder, u"CERDmp.dmp"));
    c.logPath =
        dataFolder.isEmpty() ? CString() : native(ktOS::joinPath(dataFolder, u"CERLog.log"));
    c.logHeader = native(info->logHeader());
    c.upiTokenPath = native(info->upiTokenPath());
    c.programPath = native(info->programPath());
    const IString sampleFolder = info->sampleDescriptionFolder();
    c.sampleDescriptionFolder = native(sampleFolder);
    // Plain concatenation, unlike joinPath above: the sample folder, and the program folder below,
    // must bring their own trailing separator.
    c.sampleDescriptionPath = native(sampleFolder + IString(u"exampleDesc.htm"));
    const IString settingsPath = info->settingsRegistryPath();
    c.settingsRegistryPath = native(settingsPath);
    // Later sources win: the default is replaced by the machine's value if there is one, and that
    // by the user's.
    IString server(kDefaultServer, ktString::UTF8);
    readRegistryString(HKEY_LOCAL_MACHINE, settingsPath, u"Server", server);
    readRegistryString(HKEY_CURRENT_USER, settingsPath, u"Server", server);
    c.server = native(server);
    const IString programFolder = info->programFolder();
    c.senderPath = native(programFolder + IString(u"Trellim"));
    c.senderPathWithExtension = native(programFolder + IString(u"Trellim.exe"));
    c.iconId = info->iconId();
    c.localeId = info->localeId();
    c.reportingOff = info->isReportingOff();
}

void CERClientOSWin::shutdown() {
    // Makes a second call harmless, and after a crash, where onCrash has reset the flag, keeps the
    // session from being counted as a clean close too.
    if (!installed_)
        return;
    CERSessionData& session = CERSessionData::instance();
    session.updateTimes();
    countOne(session.cleanCloseCount);
    session.saveCounters();
    SetUnhandledExceptionFilter(previousFilter);
    installed_ = false;
    if (g_active == this)
        g_active = nullptr;
}

// Static because the system passes the filter no object; g_active supplies it. With no client the
// exception is passed on.
LONG CERClientOSWin::filter(EXCEPTION_POINTERS* exception) {
    return g_active ? g_active->onCrash(exception) : EXCEPTION_CONTINUE_SEARCH;
}

LONG CERClientOSWin::onCrash(EXCEPTION_POINTERS* exception) {
    // Kept for writeLog, which captures the stack from it.
    exceptionPointers = exception;
    const Configuration& c = *configuration_;
    // The dump comes first, so it is already on disk if a later step fails.
    platCrashWriteDump(c.dumpPath.asChar(), exception);

    platCrashPrint("Application crashed\r\n");
    CERSessionData& session = CERSessionData::instance();
    session.updateTimes();
    countOne(session.crashCount);
    // Saved before the report, because sendReport may wait for the sender without limit.
    session.saveCounters();

    writeLog();
    if (!c.reportingOff)
        sendReport();

    // Put back before afterCrash runs, so a fault inside that function goes to the earlier filter
    // instead of starting a second report.
    SetUnhandledExceptionFilter(previousFilter);
    installed_ = false;
    if (afterCrash)
        afterCrash();
    return EXCEPTION_EXECUTE_HANDLER;
}

void CERClientOSWin::writeLog() {
    CERSessionData& session = CERSessionData::instance();
    printNumberLine("stack size ", session.lines.size());
    // Old text must go first: the loop below writes every line that is not empty, not just the
    // frames captured now.
    session.clearLines();

    const Configuration& c = *configuration_;
    const int fd = platCrashCreateFile(c.logPath.asChar());
    // Without a log file only the log is given up; onCrash still goes on to the report.
    if (fd < 0)
        return;
    platCrashWriteText(fd, c.logHeader.asChar());
    platCrashWriteText(fd, "\r\n");

    int32_t usable = 0;
    while (usable < session.lines.size() && session.lines[usable])
        ++usable;
    const int count = platCrashCaptureStack(exceptionPointers, g_frames, usable);
    platCrashDescribeFrames(g_frames, count, session.lines.data(), CERSessionData::kLineSize);
    for (int32_t i = 0; i < usable; ++i) {
        if (session.lines[i][0] == '\0')
            continue;
        platCrashWriteText(fd, session.lines[i]);
        platCrashWriteText(fd, "\r\n");
    }
    platCrashClose(fd);
}

void CERClientOSWin::sendReport() {
    if (!info)
        return;
    platCrashPrint("Send report\r\n");
    const Configuration& c = *configuration_;
    const CERSessionData& session = CERSessionData::instance();

    // If neither file is executable, the name without extension is kept, and the failed start
    // below reports the error.
    const char* program = c.senderPath.asChar();
    if (!platCrashIsExecutable(program) &&
        platCrashIsExecutable(c.senderPathWithExtension.asChar()))
        program = c.senderPathWithExtension.asChar();

    ArgumentList& args = g_arguments;
    args.clear();
    args.add(program);
    args.add("/APPXML");
    // The whole element is one argument, built in place between begin and end; no other argument
    // may be added until it is ended.
    PlatCrashText xml = args.begin();
    xml.add("<ProductInformation");
    xml.add(" name=\"").add(c.productName.asChar()).add('"');
    xml.add(" build_version=\"").add(c.buildVersion.asChar()).add('"');
    xml.add(" registry_version=\"").add(c.registryVersion.asChar()).add('"');
    xml.add(" registry_localeID=\"").addDecimal(c.localeId).add('"');
    xml.add(" uptime=\"").addDecimal(session.upTime).add('"');
    xml.add(" session_start_count=\"").addDecimal(session.sessionStartCount).add('"');
    xml.add(" session_clean_close_count=\"").addDecimal(session.cleanCloseCount).add('"');
    xml.add(" current_session_length=\"").addDecimal(session.sessionLength).add('"');
    xml.add("  />");
    args.end(xml);
    args.add("/APPLOCALEID");
    args.addDecimal(c.localeId);
    args.add("/DMP");
    args.add(c.dumpPath.asChar());
    args.add("/UPITOKEN");
    args.add(c.upiTokenPath.asChar());
    args.add("/APPICON");
    args.add(c.programPath.asChar());
    args.add("/APPICONID");
    args.addDecimal(c.iconId);
    args.add("/SAMPLEDESCALTPATH");
    args.add(c.sampleDescriptionPath.asChar());
    args.add("/CADSETTINGSPATH");
    args.add(c.settingsRegistryPath.asChar());
    args.add("/SERVER");
    args.add(c.server.asChar());
    args.add("/CALUPTIME");
    args.addDecimal(session.calUpTime);
    args.add("/COUNT");
    args.addDecimal(session.crashCount);

    platCrashPrint(printableCommandLine());
    platCrashPrint("Create Process\r\n");
    platCrashPrint("Res Path : \r\n");
    platCrashPrint(c.sampleDescriptionFolder.asChar());

    int error = 0;
    const int64_t pid =
        platCrashStartProcess(program, g_argv, c.sampleDescriptionFolder.asChar(), &error);
    // Returning here keeps the dump and the log on disk.
    if (pid < 0) {
        printNumberLine("Create Process failed : ", error);
        return;
    }
    platCrashPrint("Waiting for process ended\r\n");
    // The sender is given the dump by path, so the files may be deleted only after it has ended.
    platCrashWaitProcess(pid);
    platCrashPrint("Process ended\r\n");
    platCrashDeleteFile(c.logPath.asChar());
    platCrashDeleteFile(c.dumpPath.asChar());
}

} // namespace ktCER
