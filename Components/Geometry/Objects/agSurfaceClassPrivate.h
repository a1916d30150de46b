#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

#include <cstddef>

// The entries of the AG_SURFACE class record, defined in the
// agSurfaceClass*.cpp files and gathered into the record by
// agSurfaceClass.cpp. Not for use outside this directory.

namespace agsrfclass {

// Object group.
int check(void* ob);
int checkReport(void* ob, int level);
int compare(void* a, void* b);
void* copy(void* ob);
void* create();
int freeOb(void** obp);
int print(void* ob, int kind);
int read(void* stream, void* ob);
int write(void* ob, void* stream);
size_t size(void* ob);
int draw(void* ob);

// Geometric group.
AG_BOX* box(void* ob);
int boxReset(void* ob);
int boxGet(void* ob, double* min, double* max);
int boxSet(void* ob, const double* min, const double* max);
int dim(void* ob);
int mirror(void* ob, const double* P, const double* N);
int scale(void* ob, const double* P, double s);
int transform(void* ob, double* const* rows);
int translate(void* ob, const double* V);

// Parametric and surface groups.
int paramOfPoint(void* ob, const double* P, double* out);
int domain(void* ob, double* out);
int pointOn(void* ob, const double* P, double tol, double* out);
int paramClassify(void* ob, double u, double v);
int eval(double u, double v, void* ob, int quadrant, int k, double** out);
int numSpans(void* ob, int* nu, int* nv);
int knots(void* ob, double* u, double* v);
void* isoCurve(void* ob, double t, int direction);

} // namespace agsrfclass
