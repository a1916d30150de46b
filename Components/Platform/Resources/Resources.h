#pragma once

#include "Components/Platform/Base/Base.h"

/// Modules and their resources. A module is a resource pack, a file of our
/// own format (ResourcePackFormat.h) built at compile time by the respack
/// tool: the program's pack lies beside the executable and is named after it
/// with ".res" appended; language packs ("Languages/Res0407.dll" and so on)
/// are loaded as data files with LoadLibraryExW. No code is ever loaded.
///
/// Resources are found by type and name. Each may be an integer identifier
/// (MAKEINTRESOURCEW, or a text "#123") or a text, matched without regard to
/// the case of ASCII letters. A resource's bytes stay valid, at a
/// pointer-aligned address, while its module is loaded; the program's
/// module is never unloaded.
///
/// Threads: any; a module must not be freed while another thread reads it.

/// An integer resource identifier in the form the calls take.
inline LPWSTR MAKEINTRESOURCEW(DWORD_PTR id) {
    return reinterpret_cast<LPWSTR>(static_cast<uintptr_t>(static_cast<WORD>(id)));
}
inline bool IS_INTRESOURCE(const void* p) {
    return (reinterpret_cast<uintptr_t>(p) >> 16) == 0;
}

// Standard resource types (integer identifiers).
inline const LPCWSTR RT_CURSOR = MAKEINTRESOURCEW(1);
inline const LPCWSTR RT_BITMAP = MAKEINTRESOURCEW(2);
inline const LPCWSTR RT_ICON = MAKEINTRESOURCEW(3);
inline const LPCWSTR RT_MENU = MAKEINTRESOURCEW(4);
inline const LPCWSTR RT_DIALOG = MAKEINTRESOURCEW(5);
inline const LPCWSTR RT_STRING = MAKEINTRESOURCEW(6);
inline const LPCWSTR RT_ACCELERATOR = MAKEINTRESOURCEW(9);
inline const LPCWSTR RT_RCDATA = MAKEINTRESOURCEW(10);
inline const LPCWSTR RT_GROUP_CURSOR = MAKEINTRESOURCEW(12);
inline const LPCWSTR RT_GROUP_ICON = MAKEINTRESOURCEW(14);

// LoadLibraryExW flags. One of the data-file flags is required.
inline constexpr DWORD LOAD_LIBRARY_AS_DATAFILE = 0x00000002;
inline constexpr DWORD LOAD_LIBRARY_AS_IMAGE_RESOURCE = 0x00000020;
inline constexpr DWORD LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE = 0x00000040;

/// Loads the pack at the path as a data file. Null with ERROR_MOD_NOT_FOUND
/// when the file cannot be read or no data-file flag is given (code is never
/// loaded), ERROR_BAD_EXE_FORMAT when it is not a valid pack. Each call
/// makes a new handle, freed with FreeLibrary.
HMODULE LoadLibraryExW(LPCWSTR path, HANDLE reserved, DWORD flags);
/// Frees a handle of LoadLibraryExW; FALSE with ERROR_INVALID_HANDLE for any
/// other value. The program's module and the system modules are kept.
BOOL FreeLibrary(HMODULE module);

using LPCSTR = const char*;
/// An entry of a module; cast to its own type before the call.
using FARPROC = void (*)();
/// A library of the system by name (any letter case, no folder). Only the
/// layer's stand-ins are known, each while what backs it is installed:
/// "MAPI32.DLL" with "MAPISendMail" (Shell/Mapi.h); "User32.dll" with the
/// pointer calls "GetPointerType", "GetPointerTouchInfo",
/// "GetPointerPenInfo", "GetPointerFramePenInfoHistory" and
/// "SkipPointerFrameMessages" (Input/Pointer.h); "Dwmapi.dll" with
/// "DwmGetWindowAttribute" (Input/Dwm.h). Null with ERROR_MOD_NOT_FOUND
/// otherwise. Nothing needs freeing.
HMODULE LoadLibraryW(LPCWSTR name);
/// The entry of a system module; null with ERROR_PROC_NOT_FOUND.
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
/// Null name: the program's module (made on first use, empty when its pack
/// is missing). Any other name: null with ERROR_MOD_NOT_FOUND.
HMODULE GetModuleHandleW(LPCWSTR name);
/// The full path of the program (null or the program's module) or of a
/// pack. Answers the units copied without the terminator; when the buffer
/// is too small the text is cut, terminated, `size` is answered and the last
/// error is ERROR_INSUFFICIENT_BUFFER. 0 for an unknown module.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);

/// Finds a resource in the module (null: the program's module). Null with
/// ERROR_RESOURCE_TYPE_NOT_FOUND or ERROR_RESOURCE_NAME_NOT_FOUND when
/// absent, ERROR_INVALID_PARAMETER for a null name or type, and
/// ERROR_INVALID_HANDLE for a module that is not loaded.
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
/// Size in bytes; 0 with ERROR_INVALID_HANDLE for a null resource.
DWORD SizeofResource(HMODULE module, HRSRC resource);
/// The resource's data block; LockResource gives its address. Null for a
/// null resource.
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);
/// Nothing to release: the data belongs to the module. Answers FALSE.
BOOL FreeResource(HGLOBAL data);

/// When the address lies inside a loaded pack (a resource's bytes), the
/// bytes from it to the end of that pack; false for any other memory.
bool platResourceBytesFrom(const void* p, size_t* bytes);

// Test hooks.

/// Makes the program's module answer as if the program were the file at the
/// path (UTF-8): GetModuleFileNameW reports it, and the program's pack is
/// read again from the path with ".res" appended (a pack this hook replaced
/// earlier comes back unread while its file is unchanged since a second
/// before it was read; handles from a replaced pack stay valid while it is
/// kept, which nobody should rely on). Null restores the real program.
void platSetProgramFileName(const char* path);
