#pragma once

#include <string>

/// The user's own folders as the layer's modules find them: the home and the
/// XDG folders (special folders, the registry store), and the private
/// temporary folder (local IPC, the framework's temporary files).
/// Threads: any; nothing is cached, so each call sees the environment as it
/// is then.

/// $HOME, or empty when it is unset or empty.
std::string platHomeFolder();

/// The value of an XDG variable such as XDG_DATA_HOME when it is an absolute
/// path, else empty: a relative value does not count, as the XDG rules say.
std::string platXdgFolder(const char* variable);

/// $XDG_CONFIG_HOME, else ~/.config; empty when neither is known.
std::string platConfigHome();

/// Makes the folder with mode 0700 when it is missing, and accepts it only
/// when it is a folder (not a link) owned by the effective user; group and
/// other permissions are taken away. False when any of that fails.
bool platMakePrivateFolder(const std::string& path);

/// The user's private temporary folder, "quillmere-<uid>" under $TMPDIR
/// (when absolute) or /tmp, made private as above; empty when that fails.
std::string platUserTempFolder();
