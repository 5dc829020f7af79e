// The front-end asks SDL for desktop OpenGL 3.3 core; in the browser the same drawing
// runs on OpenGL ES 3 (WebGL 2). SDL_GL_SetAttribute is linked through here
// (-Wl,--wrap) to turn that request into the one the browser can meet.

#include <SDL.h>

extern "C" {
int __real_SDL_GL_SetAttribute(SDL_GLattr attribute, int value);

int __wrap_SDL_GL_SetAttribute(SDL_GLattr attribute, int value) {
    switch (attribute) {
    case SDL_GL_CONTEXT_PROFILE_MASK:
        return __real_SDL_GL_SetAttribute(attribute, SDL_GL_CONTEXT_PROFILE_ES);
    case SDL_GL_CONTEXT_MAJOR_VERSION:
        return __real_SDL_GL_SetAttribute(attribute, 3);
    case SDL_GL_CONTEXT_MINOR_VERSION:
        return __real_SDL_GL_SetAttribute(attribute, 0);
    default:
        return __real_SDL_GL_SetAttribute(attribute, value);
    }
}
}
