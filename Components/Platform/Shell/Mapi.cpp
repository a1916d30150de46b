/*
 * Sends mail by running `xdg-email` and waiting for it. platMailTool finds the tool, both to
 * decide whether the mail module can be loaded and again on each send, as the PATH or the tool may
 * have changed in between. MAPISendMail turns the message into an argument list, starts the tool
 * and maps its exit status to a result code.
 */
#include "Components/Platform/Shell/Mapi.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// The regular-file test matters because a folder can pass X_OK too.
bool isProgram(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

bool isReadableFile(const char* path) {
    struct stat st;
    return path && ::stat(path, &st) == 0 && S_ISREG(st.st_mode) && ::access(path, R_OK) == 0;
}

// An address without the customary "SMTP:" in front.
std::string addressOf(const MapiRecipDesc& recipient) {
    const char* text = recipient.lpszAddress ? recipient.lpszAddress : recipient.lpszName;
    std::string address = text ? text : "";
    // "smtp:a@b" gives "a@b"; a bare "SMTP:" has nothing after the prefix and stays whole.
    if (address.size() > 5 && strncasecmp(address.c_str(), "SMTP:", 5) == 0)
        address.erase(0, 5);
    return address;
}

} // namespace

std::string platMailTool() {
    const char* path = std::getenv("PATH");
    if (!path)
        return std::string();
    std::string list = path;
    size_t start = 0;
    // For "/usr/bin:/bin" (13 characters) start goes 0, 9, 14, and 14 ends the loop.
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        const std::string folder = list.substr(start, end - start);
        // An empty entry or a relative one would name the current folder:
        // only absolute folders are searched.
        if (!folder.empty() && folder[0] == '/' && isProgram(folder + "/xdg-email"))
            return folder + "/xdg-email";
        start = end + 1;
    }
    return std::string();
}

ULONG MAPISendMail(LHANDLE, ULONG_PTR, MapiMessage* message, FLAGS, ULONG) {
    if (!message)
        return MAPI_E_FAILURE;
    const std::string tool = platMailTool();
    if (tool.empty())
        return MAPI_E_FAILURE;

    std::vector<std::string> arguments{tool, "--utf8"};
    if (message->lpszSubject && *message->lpszSubject) {
        arguments.push_back("--subject");
        arguments.push_back(message->lpszSubject);
    }
    if (message->lpszNoteText && *message->lpszNoteText) {
        arguments.push_back("--body");
        arguments.push_back(message->lpszNoteText);
    }
    // Every attachment is checked before the tool starts, so one bad path stops the whole message.
    // A null lpFiles with a nonzero count counts as a bad path.
    for (ULONG i = 0; i < message->nFileCount; ++i) {
        const char* path = message->lpFiles ? message->lpFiles[i].lpszPathName : nullptr;
        if (!isReadableFile(path))
            return MAPI_E_ATTACHMENT_NOT_FOUND;
        arguments.push_back("--attach");
        arguments.push_back(path);
    }
    for (ULONG i = 0; i < message->nRecipCount && message->lpRecips; ++i) {
        const std::string address = addressOf(message->lpRecips[i]);
        // An address that starts like an option would be read as one.
        if (!address.empty() && address[0] != '-')
            arguments.push_back(address);
    }

    // These pointers lead into the strings of `arguments`, which must not change from here until
    // the spawn.
    std::vector<char*> argv;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, tool.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return MAPI_E_FAILURE;
    int status = 0;
    pid_t waited;
    do {
        // A signal can interrupt the wait; without the retry a running tool would be reported as
        // failed and left unreaped.
        waited = ::waitpid(child, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited != child || !WIFEXITED(status))
        return MAPI_E_FAILURE;
    return WEXITSTATUS(status) == 0 ? SUCCESS_SUCCESS : MAPI_E_FAILURE;
}
