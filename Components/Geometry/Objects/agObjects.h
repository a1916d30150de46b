#pragma once

/// The object classes of the geometry library: lists, points, control-point
/// lists, surface-point arrays, curve lists, curve/curve intersection
/// results, plates, B-spline surfaces, surface lists, the holders of
/// compact splines and surfaces, the boundary representation (trimming
/// edges, boundaries, faces, shells, parts, assemblies) and the results of
/// the intersection algorithms, each a class record reached through the
/// kernel's class table.
///
/// `ag_objects_install` puts the registration function of every class of
/// this library into the kernel's registration table, which the library's
/// start-up walks. The program calls it before it starts the library; a
/// call after start-up also registers the classes at once, in the same
/// order. Other object libraries fill their own entries of the same table.
/// Threads: call before the library is used, from the thread that uses it.
void ag_objects_install();
