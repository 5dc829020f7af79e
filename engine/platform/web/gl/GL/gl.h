// The desktop front-end includes <GL/gl.h>; in the browser the same calls are OpenGL ES 3
// (WebGL 2), whose header declares every one the front-end uses.
#pragma once
#include <GLES3/gl3.h>
