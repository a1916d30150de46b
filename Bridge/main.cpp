// QuillmereBridge: the drawing program's helper for one image operation.
#include "Bridge/BridgeMain.h"

int main(int argc, char** argv) {
    return bridgeMain(argc, argv);
}
