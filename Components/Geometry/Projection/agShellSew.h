#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Sewing faces into shells. A face joins a shell when some of its open
/// trimming edges (own 3-D curve, no twin) coincide with open edges of the
/// shell's faces; its orientation (`flipnorm`) is chosen so that the edges
/// pair up, which is what makes the normals of a sewn shell consistent.
/// The edge-level work is the pairing of agTedgePair; this file decides
/// which face joins which shell, in which order and orientation, and merges
/// shells. Every loop here visits each face and edge a bounded number of
/// times. Threads: one thread at a time.

/// Optional callbacks of the edge pairing: `accept` (non-zero: the two edges
/// may be paired), `measured` (a pair found in measuring mode with its gap)
/// and `paired` (a pair made twins); `data` is passed back unchanged.
struct AG_EDGE_PAIR_CB {
    int (*accept)(AG_TEDGE* a, AG_TEDGE* b, void* data);
    void (*measured)(AG_TEDGE* a, AG_TEDGE* b, double gap, void* data);
    void (*paired)(AG_TEDGE* a, AG_TEDGE* b, void* data);
    void* data;
};

/// Number of pairs of open edges of faces A and B that coincide within tol.
/// mode 1 only measures (nothing changes; *gap is raised to the largest
/// deviation of the pairs), mode 0 cuts and pairs them into twins. 0 when
/// the faces' boxes are apart by more than tol. tol2 bounds the gap of a
/// pair in measuring mode when positive; c and d are the caller's pairing
/// values, passed on unchanged for the callbacks' owner (unused here).
int ag_face_pair_edges(AG_FACE* A, AG_FACE* B, double tol, double tol2, int c, int d, int mode,
                       double* gap, const AG_EDGE_PAIR_CB* cb, int* status);

/// Edge pairs the face would make with the shell in its better orientation
/// (0 none); the face's `flipnorm` is unchanged on return, the chosen one is
/// written to *flip and *gap is raised to its gap.
int ag_shell_try_face(AG_SHELL* shell, double tol, double tol2, int c, int d, double* gap,
                      int* flip, const AG_EDGE_PAIR_CB* cb, int* status, AG_FACE* face);
/// Pairs the face's edges with the shell's faces and links the face into
/// the shell when a pair was made; the number of pairs (-1: the shell had no
/// faces and took this one as its first).
int ag_shell_add_face(AG_SHELL* shell, double tol, double tol2, int c, int d,
                      const AG_EDGE_PAIR_CB* cb, int* status, AG_FACE* face);
/// ag_shell_add_face after choosing the face's orientation.
int ag_shell_add_face_oriented(AG_SHELL* shell, AG_FACE* face, double tol, double tol2, int c,
                               int d, int* status);
/// Moves the faces with open edges to the front of the shell's ring; their
/// number. *head is the new ring head, *last the last face moved.
int ag_shell_open_faces_first(AG_SHELL* shell, AG_FACE** head, AG_FACE** last);
/// Joins B into A along their open edges: the number of edge pairs made
/// (0: nothing joined, B unchanged but for twins it could not keep). On
/// success B's faces belong to A and B's ring is empty.
int ag_shells_join(AG_SHELL* A, AG_SHELL* B, double tol, int* status);

/// Recomputes a shell's `outer` after its faces changed (through the
/// kernel's shell classification entry when one is installed).
void ag_shell_reorient(AG_SHELL* shell);

/// Sews count objects (surfaces, faces; anything else is skipped with shell
/// index -1) into shells. shells[count] slots: null slots are filled with
/// new shells. created[k] 2 when slot k was created, 1 when an existing
/// shell grew, 0 when nothing was added; index[i] the slot of object i;
/// flipped[i] 1 when object i's face had to be flipped. With search set each
/// step takes the best-fitting face; with firstOnly only the first slot is
/// grown. Faces made for surfaces belong to their shells. Returns the number
/// of shells holding faces.
int ag_shells_build(int count, void** objects, int search, double tol, double tol2, int c, int d,
                    int firstOnly, AG_SHELL** shells, int* created, int* index, int* flipped,
                    int* cancelled, int (*cancel)(void*), void* cancelData, int* status);

/// 1 when the normals of the two faces of a twinned edge agree along it:
/// at eleven points of its 3-D curve the angle between them (a reversed
/// normal counting as nearly 2 pi) stays within angTol.
int ag_edge_normals_agree(AG_TEDGE* te, double angTol);
/// Pairs the face with the shell's faces in either orientation (the face's
/// `flipnorm` is toggled when only that pairs) and links it in. With g1 set
/// only edges across which the normals agree stay paired; the others are
/// unpaired again. The number of paired edges kept (0: the face is left
/// out, as it was).
int ag_shell_try_face_g1(AG_SHELL* shell, double tol, int g1, double angTol, AG_FACE* face);
/// Groups count surfaces or faces into connected, consistently oriented
/// sets without changing them: groups[i] the 1-based group of object i,
/// flips[i] 1 when its orientation had to be reversed to match its group.
/// A face sharing a surface object with a grouped face joins that group.
/// Returns the number of groups (0 for no objects).
int ag_faces_group(int count, void** objects, double tol, int g1, double angTol, int* flips,
                   int* groups);
