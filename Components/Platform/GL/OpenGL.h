#pragma once

/// OpenGL 1.1 and GLU for the application: the calls go straight to Mesa's
/// libGL and libGLU. Contexts come from Wgl.h.
#include <GL/gl.h>
#include <GL/glu.h>
