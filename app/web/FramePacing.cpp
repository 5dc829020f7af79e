// The window loop of the browser build is the desktop one: a `while` over frames. The
// page keeps running because every presented frame hands control back to the browser
// until its next animation frame (ASYNCIFY unwinds and rewinds just this call chain).
// Drawing, input and timers of the page all happen while the game waits here.

#include <SDL.h>
#include <emscripten/emscripten.h>

// Waits for the browser's next animation frame; records the time the game's own
// work took in Module.sushiyaFrameTimes (milliseconds) for the benchmark page.
EM_JS(void, sushiya_wait_for_animation_frame, (), {
    Asyncify.handleSleep(function(wakeUp) {
        var now = performance.now();
        if (Module.sushiyaWorkStart !== undefined) {
            var times = Module.sushiyaFrameTimes || (Module.sushiyaFrameTimes = []);
            times.push(now - Module.sushiyaWorkStart);
            if (times.length > 100000) times.splice(0, 50000);
        }
        requestAnimationFrame(function() {
            Module.sushiyaWorkStart = performance.now();
            wakeUp();
        });
    });
});

extern "C" {
void __real_SDL_GL_SwapWindow(SDL_Window* window);

// Linked in place of SDL_GL_SwapWindow (-Wl,--wrap).
void __wrap_SDL_GL_SwapWindow(SDL_Window* window) {
    __real_SDL_GL_SwapWindow(window);
    sushiya_wait_for_animation_frame();
}
}
