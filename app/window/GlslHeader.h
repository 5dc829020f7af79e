#pragma once
// The first lines of every shader, for the OpenGL the front-end runs on: desktop
// OpenGL 3.3 core, or OpenGL ES 3 (WebGL 2) in a browser, where floats need a precision.

#ifdef __EMSCRIPTEN__
#define SUSHIYA_GLSL_VERSION "#version 300 es\n"
#define SUSHIYA_GLSL_HEADER "#version 300 es\nprecision highp float;\nprecision highp int;\n"
#else
#define SUSHIYA_GLSL_VERSION "#version 330 core\n"
#define SUSHIYA_GLSL_HEADER "#version 330 core\n"
#endif
