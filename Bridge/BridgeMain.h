#pragma once

/// The bridge program: started by the drawing program's bridge client with
/// "/file" and the path of a request file, it reads the 1800-byte request,
/// runs the one operation it names ("OpenFromFile", "SaveToFile",
/// "GetSize"; see BridgeOperations.h) and writes the reply record to the
/// request's reply path.
///
/// Before any operation the request is checked (BridgeRequest.h): a refused
/// request changes nothing and ends with `kBridgeExitRefused` and a line on
/// standard error naming the field.
///
/// Exit status: 1 when the request was read and its operation succeeded, or
/// its command names no operation (a cleared reply is then written); 1 also
/// when the reply could not be written (the open's raw pixel file is then
/// deleted); -1 (255 to the parent) when no request could be read or the
/// operation failed (no reply is written); 2 when the checks refused it.
/// The image codec service is started and stopped on every path.
///
/// Threads: the program's one thread; tests call it in their own process.

/// The status of a request the checks refused.
inline constexpr int kBridgeExitRefused = 2;

/// One run of the program; `argv` holds UTF-8 texts, the program's name
/// first.
int bridgeMain(int argc, char** argv);
