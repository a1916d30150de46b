#include "Bridge/BridgeMain.h"

#include "Bridge/BridgeOperations.h"
#include "Bridge/BridgeRequest.h"
#include "Components/Base/OS/Win32/ktGdiplusImages.h"
#include "Components/Base/OS/ktOSFileUtilities.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

using ktString::IString;

namespace {

// Stops the codec service on every way out of a run.
struct CodecSession {
    CodecSession() { (void)gdiplusStartup(); }
    ~CodecSession() { gdiplusShutdown(); }
    CodecSession(const CodecSession&) = delete;
    CodecSession& operator=(const CodecSession&) = delete;
};

// The request file: the argument after the first "/file" (any letter case)
// that has one after it; empty when there is none.
IString requestPath(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg && arg[0] == '/' && ::strcasecmp(arg + 1, "file") == 0 && i + 1 < argc)
            return IString(argv[i + 1], ktString::UTF8);
    }
    return IString();
}

} // namespace

int bridgeMain(int argc, char** argv) {
    CodecSession codecs;
    const IString path = requestPath(argc, argv);
    BridgeRecord request;
    BridgeRecord reply;
    if (!readBridgeRequest(path, request))
        return -1;

    BridgeExchange exchange;
    std::string field, reason;
    if (!checkBridgeRequest(request, exchange, &field, &reason)) {
        std::fprintf(stderr, "QuillmereBridge: request refused: %s: %s\n", field.c_str(),
                     reason.c_str());
        return kBridgeExitRefused;
    }

    bool ok = true;
    switch (exchange.command) {
    case BridgeCommand::OpenFromFile:
        ok = bridgeOpenFromFile(request, reply);
        break;
    case BridgeCommand::SaveToFile:
        ok = bridgeSaveToFile(request, reply, exchange.pixels);
        break;
    case BridgeCommand::GetSize:
        ok = bridgeGetSize(request, reply);
        break;
    case BridgeCommand::Other:
        break; // the cleared reply tells the client that nothing ran
    }
    if (!ok)
        return -1;
    const bool written = exchange.reply.rewrite(&reply, sizeof reply);
    if (!exchange.reply.close() || !written)
        (void)ktOS::deleteFileAtPath(reply.pixelPathText()); // nobody would read it
    return 1;
}
