#pragma once

/// In-place heap sorts of the geometry library (not stable, no allocation):
/// doubles, ints, index arrays by double or int keys, and caller sequences
/// through swap and greater callbacks. Equal keys end in the order the heap
/// gives them. Reentrant.

void ag_sort_dbl(double* values, int n);
void ag_sort_int(int* values, int n);
void ag_sort_index(const double* keys, int* index, int n);
void ag_sort_index_int(const int* keys, int* index, int n);
void ag_sort_cb(void (*swap)(int i, int j), int (*greater)(int i, int j), int n);
void ag_sort_cb_data(void (*swap)(int i, int j, void* data),
                     int (*greater)(int i, int j, void* data), int n, void* data);
