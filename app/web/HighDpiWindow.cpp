// The front-end opens its window at the screen's size in points; in the browser that is
// CSS pixels, a third of a 3x phone screen's real pixels. SDL_CreateWindow is linked
// through here (-Wl,--wrap) to ask for the full resolution: SDL then sizes the canvas's
// backing store by the device pixel ratio the page allows (Module.sushiyaPixelRatio,
// web/page/sushiya-page.js) and follows it on resizes. The front-end already works in
// drawable pixels (SDL_GL_GetDrawableSize) and scales pointer positions from window points.

#include <SDL.h>

extern "C" {
SDL_Window* __real_SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags);

SDL_Window* __wrap_SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags) {
    return __real_SDL_CreateWindow(title, x, y, w, h, flags | SDL_WINDOW_ALLOW_HIGHDPI);
}
}
