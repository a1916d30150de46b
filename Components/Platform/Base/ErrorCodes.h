#pragma once

#include "Components/Platform/Base/Base.h"

/// The error codes that calls of the platform layer answer or leave in the
/// last error (GetLastError), with their customary values; the one home of
/// every such code. Only the codes in use are named. They are plain ints, so
/// that they compare cleanly with both the signed results of the registry
/// calls and the unsigned last error.
inline constexpr int ERROR_SUCCESS = 0;
inline constexpr int ERROR_FILE_NOT_FOUND = 2;
inline constexpr int ERROR_ACCESS_DENIED = 5;
inline constexpr int ERROR_INVALID_HANDLE = 6;
/// A registry hive's file could not be written; the change is not kept.
inline constexpr int ERROR_WRITE_FAULT = 29;
/// A registry hive's file could not be read for a passing reason; it is kept.
inline constexpr int ERROR_READ_FAULT = 30;
/// Another process held a registry hive's write lock for too long.
inline constexpr int ERROR_LOCK_VIOLATION = 33;
inline constexpr int ERROR_INVALID_PARAMETER = 87;
inline constexpr int ERROR_DISCARDED = 157;
inline constexpr int ERROR_NOT_LOCKED = 158;
inline constexpr int ERROR_MORE_DATA = 234;
inline constexpr int ERROR_NO_MORE_ITEMS = 259;
inline constexpr int ERROR_CLIPBOARD_NOT_OPEN = 1418;
inline constexpr int ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr int ERROR_INVALID_DATA = 13;
inline constexpr int ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr int ERROR_MOD_NOT_FOUND = 126;
inline constexpr int ERROR_PROC_NOT_FOUND = 127;
inline constexpr int ERROR_BAD_EXE_FORMAT = 193;
inline constexpr int ERROR_INVALID_FLAGS = 1004;
inline constexpr int ERROR_CANCELLED = 1223;
inline constexpr int ERROR_INVALID_WINDOW_HANDLE = 1400;
inline constexpr int ERROR_INVALID_MENU_HANDLE = 1401;
inline constexpr int ERROR_INVALID_CURSOR_HANDLE = 1402;
inline constexpr int ERROR_INVALID_ACCEL_HANDLE = 1403;
inline constexpr int ERROR_TLW_WITH_WSCHILD = 1406;
inline constexpr int ERROR_CANNOT_FIND_WND_CLASS = 1407;
inline constexpr int ERROR_WINDOW_OF_OTHER_THREAD = 1408;
inline constexpr int ERROR_CLASS_ALREADY_EXISTS = 1410;
inline constexpr int ERROR_CLASS_DOES_NOT_EXIST = 1411;
inline constexpr int ERROR_CLASS_HAS_WINDOWS = 1412;
inline constexpr int ERROR_INVALID_INDEX = 1413;
inline constexpr int ERROR_MENU_ITEM_NOT_FOUND = 1456;
inline constexpr int ERROR_INVALID_MSGBOX_STYLE = 1438;
inline constexpr int ERROR_CONTROL_ID_NOT_FOUND = 1421;
inline constexpr int ERROR_INVALID_THREAD_ID = 1444;
inline constexpr int ERROR_NO_SYSTEM_RESOURCES = 1450;
inline constexpr int ERROR_RESOURCE_DATA_NOT_FOUND = 1812;
inline constexpr int ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
inline constexpr int ERROR_RESOURCE_NAME_NOT_FOUND = 1814;
inline constexpr int ERROR_NOT_ENOUGH_QUOTA = 1816;
