/*
 * Sorts in place through one heap sort that knows nothing but positions, a less-than and a swap.
 * The public routines supply that pair: values compared directly, keys looked up through an index
 * array, or the caller's own callbacks. Ascending order comes from moving the greatest remaining
 * element to the end of the shrinking heap.
 */
#include "Components/Geometry/Kernel/agSort.h"

namespace {

// One heap sort over positions 0..n-1 through less-than and swap.
template <class Less, class Swap> void heapSort(int n, Less less, Swap swap) {
    if (n < 2)
        return;
    // Sinks position i under its greater child until neither child is greater; both subtrees below
    // i must already be heaps.
    auto sift = [&](int i, int size) {
        for (;;) {
            int c = 2 * i + 1;
            if (c >= size)
                return;
            if (c + 1 < size && less(c, c + 1))
                ++c;
            if (!less(i, c))
                return;
            swap(i, c);
            i = c;
        }
    };
    // The build starts at the last position that has a child: n = 6 gives 2, whose child is 5.
    for (int i = (n - 2) / 2; i >= 0; --i)
        sift(i, n);
    // For {2, 5, 3} the heap is {5, 2, 3}; the passes give {3, 2, 5}, then {2, 3, 5}.
    for (int size = n; size > 1; --size) {
        swap(0, size - 1);
        sift(0, size - 1);
    }
}

} // namespace

void ag_sort_dbl(double* v, int n) {
    heapSort(
        n, [v](int a, int b) { return v[a] < v[b]; },
        [v](int a, int b) {
            double t = v[a];
            v[a] = v[b];
            v[b] = t;
        });
}

void ag_sort_int(int* v, int n) {
    heapSort(
        n, [v](int a, int b) { return v[a] < v[b]; },
        [v](int a, int b) {
            int t = v[a];
            v[a] = v[b];
            v[b] = t;
        });
}

void ag_sort_index(const double* keys, int* index, int n) {
    for (int i = 0; i < n; ++i)
        index[i] = i;
    // Keys stay where they are: keys {3, 1, 2} give index {1, 2, 0}.
    heapSort(
        n, [&](int a, int b) { return keys[index[a]] < keys[index[b]]; },
        [index](int a, int b) {
            int t = index[a];
            index[a] = index[b];
            index[b] = t;
        });
}

void ag_sort_index_int(const int* keys, int* index, int n) {
    for (int i = 0; i < n; ++i)
        index[i] = i;
    heapSort(
        n, [&](int a, int b) { return keys[index[a]] < keys[index[b]]; },
        [index](int a, int b) {
            int t = index[a];
            index[a] = index[b];
            index[b] = t;
        });
}

void ag_sort_cb(void (*swap)(int i, int j), int (*greater)(int i, int j), int n) {
    // The arguments are exchanged: b greater than a means a is less than b.
    heapSort(
        n, [greater](int a, int b) { return greater(b, a) != 0; }, swap);
}

void ag_sort_cb_data(void (*swap)(int i, int j, void* data),
                     int (*greater)(int i, int j, void* data), int n, void* data) {
    heapSort(
        n, [greater, data](int a, int b) { return greater(b, a, data) != 0; },
        [swap, data](int a, int b) { swap(a, b, data); });
}
