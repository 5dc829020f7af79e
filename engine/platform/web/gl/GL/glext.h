// See GL/gl.h beside this file: OpenGL ES 3 has the desktop extensions the front-end uses built in.
#pragma once
#include <GLES2/gl2ext.h>
