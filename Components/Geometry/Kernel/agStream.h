#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

#include <cstddef>

/// Text printing, binary streams and memory images of geometry objects.
///
/// A binary stream of one object holds the class name with a zero byte,
/// then the class's own data written by its record's write entry with the
/// number helpers below: 32-bit integers and IEEE binary64 doubles, most
/// significant byte first on any machine. Streams are opaque handles passed
/// to the replaceable read and write hooks (by default a FILE*). Printed
/// text goes through the print hook (by default standard output).
/// Threads: hooks and the memory-stream state are process-wide.

using AG_PRINT_HOOK = void (*)(const char* text);
using AG_FREAD_HOOK = size_t (*)(void* buffer, size_t size, size_t count, void* stream);
using AG_FWRITE_HOOK = size_t (*)(const void* buffer, size_t size, size_t count, void* stream);

AG_PRINT_HOOK ag_set_print_hook(AG_PRINT_HOOK hook);
AG_FREAD_HOOK ag_set_fread_hook(AG_FREAD_HOOK hook);
AG_FWRITE_HOOK ag_set_fwrite_hook(AG_FWRITE_HOOK hook);
/// Installs the standard file read and write and the standard print hook.
void ag_stream_install_defaults();

/// Prints through the print hook (nothing before start-up).
void ag_print_text(const char* text);
/// printf-style text through the print hook.
void ag_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
/// A pointer as sixteen upper-case hexadecimal digits into buf.
const char* ag_pointer_text(const void* p, char buf[17]);

size_t ag_fread_raw(void* buffer, size_t size, size_t count, void* stream);
size_t ag_fwrite_raw(const void* buffer, size_t size, size_t count, void* stream);

int ag_fread_ints(int* array, int count, void* stream);
int ag_fread_doubles(double* array, int count, void* stream);
int ag_fwrite_ints(const int* array, int count, void* stream);
int ag_fwrite_doubles(const double* array, int count, void* stream);
/// Reads count doubles into a new array from `ag_dbl_alloc`, growing it as
/// the data arrives so that a count taken from a short stream fails before
/// storage of that size is asked for. Null on a short read or when the
/// storage cannot be had.
double* ag_fread_doubles_new(size_t count, void* stream);

int ag_print(void* ob, int detail);
int ag_write(void* ob, void* stream);
void* ag_read(void* stream);

AG_MEM_IMAGE* ag_write_to_memory(void* ob);
void* ag_read_from_memory(const AG_MEM_IMAGE* image);
void ag_mem_image_free(AG_MEM_IMAGE** image);
size_t ag_round_up_1024(size_t n);

size_t ag_mem_fcount(const void* buffer, size_t size, size_t count, void* stream);
size_t ag_mem_fwrite(const void* buffer, size_t size, size_t count, void* stream);
size_t ag_mem_fread(void* buffer, size_t size, size_t count, void* stream);
