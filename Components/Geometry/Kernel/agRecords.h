#pragma once

#include <cstddef>
#include <cstdint>

/// Plain records of the geometry library.
///
/// Every object of the library is a plain record whose first field is an
/// `int` class identifier; objects that live in rings continue with their
/// next and prev pointers. Behaviour that differs by class is reached through
/// the class record (agClass.h). The records below are declared once, here,
/// in their field order; the class records of the object classes (surfaces,
/// topology, meshes...) belong to the object-classes library, which fills the
/// kernel's registration table at start-up.
///
/// Threads: the library is used by one thread at a time; records are owned
/// by their creator and freed through `ag_free`.

/// Class identifiers.
enum : int {
    AG_OB_ID = 1,
    AG_GOB_ID = 2,
    AG_POB_ID = 3,
    AG_POB1_ID = 4,
    AG_POB2_ID = 5,
    AG_LIST_ID = 6,
    AG_POINT_ID = 7,
    AG_CP_LIST_ID = 8,
    AG_CPL_LIST_ID = 9,
    AG_SP_ARRAY_ID = 10,
    AG_SPLINE_ID = 11,
    AG_CURVE_ID = 12,
    AG_CRVS_LIST_ID = 13,
    AG_XCC_HEADER_ID = 14,
    AG_MESH_ID = 15,
    AG_MESHVERTEX_ID = 16,
    AG_MESHEDGE_ID = 17,
    AG_MESHFACE_ID = 18,
    AG_TRIBEZIER_ID = 19,
    AG_SURFACE_ID = 20,
    AG_SRFS_LIST_ID = 21,
    AG_XCS_HEADER_ID = 22,
    AG_XSS_3D_HEADER_ID = 23,
    AG_XSS_HEADER_ID = 24,
    AG_TEDGE_ID = 25,
    AG_BOUNDARY_ID = 26,
    AG_FACE_ID = 27,
    AG_SHELL_ID = 28,
    AG_PART_ID = 29,
    AG_ASSEMBLY_ID = 30,
    AG_XFF_HEADER_ID = 31,
    AG_PLATE_ID = 32,
    AG_TSS_MESH_ID = 33,
    AG_COMPACT_SURFACE_ID = 34,
    AG_COMPACT_SPLINE_ID = 35,
    AG_CLASS_TABLE_SIZE = 64,
};

/// Rational representations of control data.
enum : int {
    AG_RAT_HOMOGENEOUS = -1, ///< coordinates multiplied by the weight, then the weight
    AG_RAT_NONE = 0,
    AG_RAT_WEIGHTED = 1, ///< plain coordinates, then the weight
};

/// Curve type codes of a B-spline (`ctype`).
enum : int {
    AG_CTYPE_NONE = 0,
    AG_CTYPE_LINE = 1,
    AG_CTYPE_PARABOLA = 2,
    AG_CTYPE_CIRCLE = 3,
    AG_CTYPE_ELLIPSE = 4,
    AG_CTYPE_HYPERBOLA = 5,
    AG_CTYPE_C2_CUBIC = 10,
    AG_CTYPE_POWER = 101,
    AG_CTYPE_POWER01 = 102,
    AG_CTYPE_BEZIER = 103,
    AG_CTYPE_BEZIER01 = 104,
    AG_CTYPE_POWER_STD = 105,
};

/// Axis-aligned box of a dimension that the owner knows. A box made but not
/// yet filled has min 1 and max -1 in every coordinate; only coordinate 0
/// decides whether it counts as computed.
struct AG_BOX {
    double* min;
    double* max;
};

/// One entry of an attribute list; new entries go to the front.
struct AG_ATTR {
    AG_ATTR* next;
    int key;
    size_t size; ///< byte size of the value record, for its plain release
    void* value;
};

/// Attribute keys in use.
enum : int {
    AG_ATTR_LENGTH_CACHE = 21,
    AG_ATTR_CUSTOM_EVAL = 23,
    AG_ATTR_PLANE = 32,
    AG_ATTR_CYLINDER = 33,
    AG_ATTR_CONE = 34,
    AG_ATTR_SPHERE = 35,
    AG_ATTR_TORUS = 36,
    AG_ATTR_REVOLUTION = 37,
    AG_ATTR_SRF_CUSTOM_EVAL = 38,
};

/// Writes of node pointer fields so far: every assignment to a link, control
/// point or knot pointer of an AG_CNODE adds one (64 bits: the count never
/// wraps back to a value a block noted). A spline's block notes the count
/// when it last knew what its node list holds; while the count is unchanged,
/// no node field was assigned except by the spline blocks' own code, which
/// writes `ptr` directly and updates or drops the books of the block whose
/// list it changes (see agSplineBlockPrivate.h). So the block may copy or
/// free that list without reading it again.
inline uint64_t ag_cnode_field_writes = 0;

/// A pointer field of AG_CNODE: reads as the plain pointer; an assignment
/// counts itself in ag_cnode_field_writes. `ptr` is written directly only
/// by the spline blocks' own code, which keeps their books instead.
template <typename T> struct AG_CNODE_FIELD {
    T* ptr;

    AG_CNODE_FIELD() = default;
    AG_CNODE_FIELD(std::nullptr_t) : ptr(nullptr) {}
    explicit AG_CNODE_FIELD(T* p) : ptr(p) {}
    AG_CNODE_FIELD(const AG_CNODE_FIELD&) = default;
    AG_CNODE_FIELD& operator=(const AG_CNODE_FIELD& other) {
        ++ag_cnode_field_writes;
        ptr = other.ptr;
        return *this;
    }
    AG_CNODE_FIELD& operator=(T* p) {
        ++ag_cnode_field_writes;
        ptr = p;
        return *this;
    }
    operator T*() const { return ptr; }
    T* operator->() const { return ptr; }
    /// The plain pointer, where a template needs it spelled out.
    T* get() const { return ptr; }
};

/// Node of a B-spline's node list. Neighbouring nodes that point at the same
/// knot value make a multiple knot; the run of nodes owns the value.
struct AG_CNODE {
    AG_CNODE_FIELD<AG_CNODE> next;
    AG_CNODE_FIELD<AG_CNODE> prev;
    /// control point (dim doubles, plus the weight when rational), or null
    AG_CNODE_FIELD<double> Pw;
    AG_CNODE_FIELD<double> t; ///< knot value
};

struct AG_ATTR;

/// B-spline curve (class 11). n spans, degree m, n + 2m - 1 nodes of which
/// the n + m from `node0` on carry control points.
struct AG_SPLINE {
    int id;
    AG_SPLINE* next;
    AG_SPLINE* prev;
    int ctype;
    int dim;
    int m;
    int n;
    int rat;
    int form; ///< -2 not computed, 0 open, 1 closed, 2 periodic
    AG_CNODE* node0;
    AG_CNODE* noden;
    AG_CNODE* node; ///< current span, a hint
    AG_BOX* box;
    AG_ATTR* attr;
};

/// Ring of B-splines that continue one another (class 12).
struct AG_CURVE {
    int id;
    int dim;
    int nbs;
    int form; ///< -2 not computed, -1 not joined, 0 open, 1 closed, 2 periodic
    AG_SPLINE* bs0;
    AG_SPLINE* bs; ///< current B-spline, a hint
    AG_BOX* box;
};

/// Element of curve lists, surface lists and similar rings.
struct AG_LINK {
    AG_LINK* next;
    AG_LINK* prev;
    void* ob;
};

/// Entry of a list of points: the point's coordinates (optionally followed
/// by a parameter or a weight).
struct AG_PNODE {
    AG_PNODE* next;
    AG_PNODE* prev;
    double* P;
};

/// A point of a control-point list: the same links and point as AG_PNODE.
using AG_CPOINT = AG_PNODE;

/// Control-point list (class 8): a null-terminated chain of n points of dim
/// coordinates, cp1 the first and cpn the last; next and prev link the
/// lists of a list of lists.
struct AG_CP_LIST {
    int id;
    AG_CP_LIST* next;
    AG_CP_LIST* prev;
    int dim;
    int n;
    AG_CPOINT* cp1;
    AG_CPOINT* cpn;
    AG_BOX* box;
};

/// Entry of an evaluation output list: one result array per entry.
struct AG_OUT_NODE {
    AG_OUT_NODE* next;
    AG_OUT_NODE* prev;
    double* value;
};

struct AG_CUSTOM_EVAL;

/// Functions of a B-spline's custom evaluator; a null entry runs the
/// library's own fallback.
struct AG_CUSTOM_EVAL_OPS {
    int (*eval)(double t, int nd, AG_SPLINE* bs, double** out);
    int (*copy)(AG_SPLINE* bs, AG_SPLINE* copy, int flag);
    int (*box)(AG_SPLINE* bs, int which, AG_BOX* out);
    int (*chord_deviation)(AG_SPLINE* bs, double a, double b, void* out);
    int (*perp_params)(const double* P, AG_SPLINE* bs, double t0, double t1, double* out, int max);
    int (*perp_params_dir)(const double* P, const double* dir, AG_SPLINE* bs, double* out, int max);
    void (*destroy)(AG_CUSTOM_EVAL* rec);
};

/// Custom evaluator of a B-spline (attribute key 23).
struct AG_CUSTOM_EVAL {
    AG_SPLINE* owner;
    double param;
    int flag;
    AG_CUSTOM_EVAL* origin; ///< owns the user data; itself for an original
    void* data;
    AG_CUSTOM_EVAL_OPS* ops; ///< owned by this record
};

struct AG_LENGTH_SPAN {
    AG_LENGTH_SPAN* next;
    AG_LENGTH_SPAN* prev;
    AG_CNODE* node; ///< node whose knot opens the span
    double length;
};

/// Arc-length cache of a B-spline (attribute key 21).
struct AG_LENGTH_CACHE {
    double tol;
    double total;
    AG_LENGTH_SPAN* first;
};

/// An object's stream image in memory.
struct AG_MEM_IMAGE {
    size_t count;         ///< bytes used
    unsigned char* bytes; ///< buffer of count rounded up to a multiple of 1024
};

/// Node of a surface's control grid.
struct AG_SNODE {
    AG_SNODE* unext;
    AG_SNODE* uprev;
    AG_SNODE* vnext;
    AG_SNODE* vprev;
    double* Pw;
    double* u;
    double* v;
};

/// Tensor-product B-spline surface (class 20).
struct AG_SURFACE {
    int id;
    int dim;
    int stype;
    int mu;
    int mv;
    int nu;
    int nv;
    int ratu;
    int ratv;
    int formu;
    int formv;
    int poleu; ///< bit 1: start edge collapsed to a point, bit 2: end edge
    int polev;
    AG_SNODE* node0;
    AG_SNODE* noden;
    AG_SNODE* node;
    AG_BOX* box;
    AG_ATTR* attr;
};

/// Link of a general list: owned links free their object when removed.
struct AG_LIST_LINK {
    AG_LIST_LINK* next;
    AG_LIST_LINK* prev;
    void* ob;
    int owned;
};

/// General list of objects (class 6): a closed ring of links.
struct AG_LIST {
    int id;
    int dim;
    AG_BOX* box;
    AG_LIST_LINK* link0;
    AG_LIST_LINK* link;
    int length;
};

/// Point object (class 7).
struct AG_POINT {
    int id;
    int dim;
    AG_BOX* box;
    double* array;
};

/// List of control-point lists (class 9): a null-terminated chain of
/// control-point lists linked through their own next and prev, cpl1 the
/// first and cpln the last; the box is always three-dimensional.
struct AG_CPL_LIST {
    int id;
    int n;
    AG_CP_LIST* cpl1;
    AG_CP_LIST* cpln;
    AG_BOX* box;
};

/// Node of a grid of surface points: u links run along a row from left to
/// right, v links along a column from the bottom row up; links that would
/// leave the grid are null. P holds dim doubles.
struct AG_SPNODE {
    AG_SPNODE* unext;
    AG_SPNODE* uprev;
    AG_SPNODE* vnext;
    AG_SPNODE* vprev;
    double* P;
};

/// Array of surface points (class 10): nu columns by nv rows of nodes, sp1
/// at the bottom left and spn at the top right.
struct AG_SP_ARRAY {
    int id;
    int dim;
    int nu;
    int nv;
    AG_SPNODE* sp1;
    AG_SPNODE* spn;
    AG_BOX* box;
};

/// List of curves (class 13): a null-terminated chain of links.
struct AG_CRVS_LIST {
    int id;
    int n;
    AG_LINK* crvs0;
    AG_LINK* crvs;
};

struct AG_BOUNDARY;
struct AG_FACE;
struct AG_SHELL;

/// Trimming edge (class 25), one edge of a boundary loop.
struct AG_TEDGE {
    int id;
    AG_TEDGE* next;
    AG_TEDGE* prev;
    AG_BOUNDARY* owner;
    void* edge; ///< 3-D curve, or null
    double e_tol;
    int revedge;
    int gcon;
    void* pedge; ///< 2-D parameter-space curve
    int mono;
    double pe_tol;
    AG_TEDGE* twin;
};

/// Boundary loop of a face (class 26).
struct AG_BOUNDARY {
    int id;
    AG_BOUNDARY* next;
    AG_BOUNDARY* prev;
    AG_FACE* owner;
    int btype; ///< 0 outer, 1 inner
    AG_TEDGE* te0;
    AG_BOX* box; ///< 2-D parameter box
};

/// Trimmed face (class 27).
struct AG_FACE {
    int id;
    AG_FACE* next;
    AG_FACE* prev;
    AG_SHELL* owner;
    void* srf;
    int flipnorm;
    int ftype;
    AG_ATTR* attr;
    AG_BOUNDARY* ob; ///< first boundary, the outer one
    AG_BOX* box;
};

/// Shell of faces (class 28).
struct AG_SHELL {
    int id;
    AG_SHELL* next;
    AG_SHELL* prev;
    void* owner;
    int outer; ///< 1 outer, -1 inner, 0 open, 2 undecided
    AG_FACE* face0;
    AG_BOX* box;
};

struct AG_ASSEMBLY;

/// Part (class 29): a ring of shells.
struct AG_PART {
    int id;
    AG_PART* next;
    AG_PART* prev;
    AG_ASSEMBLY* owner;
    AG_SHELL* oshell;
};

/// Assembly (class 30): a ring of parts.
struct AG_ASSEMBLY {
    int id;
    AG_PART* part0;
    AG_BOX* box;
};

/// Surface/surface intersection segments (class 24).
struct AG_XSS_HEADER {
    int id;
    void* srfA;
    void* srfB;
    double eps;
    double ftol;
    void* pseg0;
    void* cseg0;
    void* refpt0;
};

/// Face/face intersection result (class 31): the two faces, the fitting
/// tolerance and the lists of new trimming edges of each face.
struct AG_XFF_HEADER {
    int id;
    AG_FACE* fA;
    AG_FACE* fB;
    double ftol;
    void* nteAdp;
    void* nteBdp;
};

/// Block of tessellation elements; the blocks of one kind form a ring.
/// Elements are taken in order and never given back one by one.
struct AG_TSS_BLOCK {
    AG_TSS_BLOCK* next;
    AG_TSS_BLOCK* prev;
    void* elements; ///< capacity elements of the block's kind
    int capacity;
    int free_count;  ///< elements not yet taken
    void* next_free; ///< the next element to take, or null
};

/// The block pools of a tessellation mesh: block sizes (elements per new
/// block) and one ring of blocks per kind, null until the first element of
/// that kind is made.
struct AG_TSS_POOLS {
    int polygon_block;
    int edge_block;
    int vertex_block;
    AG_TSS_BLOCK* polygons;
    AG_TSS_BLOCK* edges;
    AG_TSS_BLOCK* vertices;
};

struct AG_TSS_EDGE;
struct AG_TSS_VERTEX;

/// One end of a tessellation edge: the surface, face or trimming edge on
/// which it was computed (not owned), its surface parameters, the
/// parameter on the trimming edge's parameter curve and on its 3-D edge.
struct AG_TSS_END {
    void* object;
    double u;
    double v;
    double s;
    double t;
};

/// Polygon of a tessellation: a loop of directed edges in the (u, v)
/// plane.
struct AG_TSS_POLYGON {
    AG_TSS_POLYGON* next;
    AG_TSS_POLYGON* prev;
    int level; ///< subdivision level
    int index;
    int edge_count;
    AG_TSS_EDGE* first_edge;
};

/// Directed edge of a tessellation; its polygon lies on its left when the
/// loop runs counter-clockwise.
struct AG_TSS_EDGE {
    AG_TSS_EDGE* next; ///< mesh edge ring
    AG_TSS_EDGE* prev;
    AG_TSS_EDGE* pnext; ///< the polygon's edge loop
    AG_TSS_EDGE* pprev;
    int index;
    int boundary; ///< runs along a trimming edge of the face
    AG_TSS_POLYGON* owner;
    AG_TSS_EDGE* twin;
    AG_TSS_VERTEX* start;
    AG_TSS_VERTEX* end;
    AG_TSS_END ends[2]; ///< start, end
};

/// Vertex of a tessellation with its 3-D position. The further fields are
/// kept with their initial values for the refiners that use them.
struct AG_TSS_VERTEX {
    AG_TSS_VERTEX* next;
    AG_TSS_VERTEX* prev;
    int index;
    AG_TSS_EDGE* edge; ///< an edge that starts or ends here
    double P[3];
    double extra[3];   ///< 0
    double extra_far;  ///< -10000000.0
    double extra2[2];  ///< 0
    int extra_ints[2]; ///< 0
};

/// Tessellation mesh (class 33): counts kept equal to the lengths of the
/// three circular rings, the highest subdivision level made, the owned
/// pools every element comes from, and a box over the vertex positions
/// (null until asked for).
struct AG_TSS_MESH {
    int id;
    int polygon_count;
    int edge_count;
    int vertex_count;
    int max_level;
    AG_TSS_POLYGON* polygons;
    AG_TSS_EDGE* edges;
    AG_TSS_VERTEX* vertices;
    AG_TSS_POOLS* pools;
    AG_BOX* box;
};

/// Tessellation settings. The fields hold the values a new record gets
/// (ag_tss_params_new); nothing in the library reads them yet, so they
/// carry no names beyond their order. The two arrays at the end are owned,
/// each with its count.
struct AG_TSS_PARAMS {
    int setting0;       ///< 1
    int setting1[2];    ///< 2, 5
    int setting2[2];    ///< 2, 5
    double setting3[2]; ///< 0.001, 0.1
    int setting4[2];    ///< 100, 5
    double setting5;    ///< 0.99
    int nu;
    double* u;
    int nv;
    double* v;
};
