// JavaScript library of the browser build (linked with --js-library).

// Helpers SDL's audio calls from its inline JavaScript (Emscripten's own SDL port
// asks for them itself; this SDL is built from source).
DEFAULT_LIBRARY_FUNCS_TO_INCLUDE.push('$autoResumeAudioContext', '$dynCall');
mergeInto(LibraryManager.library, {
  // fsync() must not pause the game: with ASYNCIFY, Emscripten's own version waits for a
  // whole IndexedDB sync from wherever it is called (deep inside SQLite, which is not
  // built to pause). The page writes the store to IndexedDB itself, batched, between
  // frames (web/page/sushiya-page.js), so here there is nothing to wait for.
  fd_sync__sig: 'ii',
  fd_sync: function(fd) {
    return 0;
  },

  // SDL sizes the canvas's backing store by this ratio (the window asks for high DPI,
  // app/web/HighDpiWindow.cpp). The page chooses it: the screen's, capped, so a 4x screen
  // does not cost 16 times the pixels of its CSS size.
  emscripten_get_device_pixel_ratio__sig: 'd',
  emscripten_get_device_pixel_ratio: function() {
    if (typeof Module.sushiyaPixelRatio === 'function') return Module.sushiyaPixelRatio();
    return (typeof devicePixelRatio === 'number' && devicePixelRatio) || 1.0;
  },
});
