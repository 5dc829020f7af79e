// The page around the game: the command line from the address, the loading bar, the
// save in IndexedDB, sound on the first touch, the canvas's resolution, the service
// worker (offline play), and window.sushiya for tests and tools.
//
// Address options: ?autoplay  ?seed=N  ?new  ?seconds=S  ?until-level=N
//                  ?dpr=R  draw at R backing pixels a CSS pixel instead of the screen's ratio
(function () {
  'use strict';
  var SAVE_DIR = '/save';
  var STORE = SAVE_DIR + '/prefs.sqlite3';
  // Saves go to IndexedDB at most this often while the game writes.
  var SAVE_INTERVAL_MS = 300;
  // Backing pixels a CSS pixel at most: past 3 the picture looks no sharper at arm's
  // length, and each step costs the square in pixels to draw.
  var MAX_PIXEL_RATIO = 3;
  // The build index.html belongs to (web/tools/stamp-build.mjs); empty on other pages.
  var BUILD = document.documentElement.getAttribute('data-build') || '';

  var params = new URLSearchParams(location.search);
  // The benchmark page plays with a store of its own, from the start every time.
  var bench = window.SUSHIYA_BENCH;
  var args = ['--prefs', bench ? SAVE_DIR + '/bench.sqlite3' : STORE, '--content', '/content'];
  if (params.has('autoplay') || bench) args.push('--autoplay');
  if (params.has('new') || bench) args.push('--new');
  [['seed', '--seed'], ['seconds', '--seconds'], ['until-level', '--until-level']].forEach(function (p) {
    if (params.has(p[0])) args.push(p[1], params.get(p[0]));
  });

  var fixedRatio = Number(params.get('dpr'));
  if (!(fixedRatio >= 0.25 && fixedRatio <= 8)) fixedRatio = 0;

  /// Backing pixels a CSS pixel the canvas draws at now.
  function pixelRatio() {
    if (fixedRatio) return fixedRatio;
    return Math.min(window.devicePixelRatio || 1, MAX_PIXEL_RATIO);
  }

  var loading = document.getElementById('loading');
  var fill = loading.querySelector('.fill');
  var statusText = loading.querySelector('.status');

  var page = {
    /// The command line the game runs with.
    arguments: args,
    /// Every line the game printed, oldest first.
    log: [],
    /// Levels whose start the game announced.
    levelsStarted: [],
    /// How much of the game's data has downloaded, 0 to 1 (the loading bar).
    loaded: 0,
    /// True once main() runs.
    running: false,
    /// True once the game's run is over (--seconds, --until-level); state() is then its final state.
    get finished() { return !!Module.sushiyaFinished; },
    /// Saves written to IndexedDB, and the last error (null when fine).
    saves: 0,
    saveError: null,
    /// The visible game state (the --state-json format), or null before the game runs.
    state: function () {
      if (!page.running || !Module._sushiya_state_json) return null;
      return JSON.parse(Module.UTF8ToString(Module._sushiya_state_json()));
    },
    /// Writes the store to IndexedDB now; resolves when it is there.
    saveNow: function () { return save(true); },
    /// Milliseconds the game's own work took in each frame so far.
    frameTimes: function () { return (Module.sushiyaFrameTimes || []).slice(); },
    /// Backing pixels a CSS pixel the canvas draws at.
    pixelRatio: pixelRatio,
    /// The build this page is (empty when the page is not index.html).
    build: BUILD,
    /// Whether the browser keeps the save under storage pressure: null until asked.
    storagePersisted: null,
  };
  window.sushiya = page;

  function setProgress(fraction, text) {
    page.loaded = fraction;
    fill.style.width = Math.round(fraction * 100) + '%';
    loading.setAttribute('aria-valuenow', String(Math.round(fraction * 100)));
    if (text) statusText.textContent = text;
  }

  function fail(text) {
    loading.classList.remove('done');
    loading.classList.add('failed');
    statusText.textContent = text;
  }

  // ---- the save ----
  // The store lives in memory at /save; IndexedDB keeps it across reloads and browser
  // restarts. A save copies only the files that changed since the last one.
  var lastSaved = 0;
  var saving = null;
  // False when the save could not be read at the start: writing then could replace a
  // save this visit never saw, so the game runs without saving.
  var canSave = true;
  var again = false;

  function newestChange() {
    var newest = 0;
    try {
      FS.readdir(SAVE_DIR).forEach(function (name) {
        if (name === '.' || name === '..') return;
        var t = FS.stat(SAVE_DIR + '/' + name).mtime.getTime();
        if (t > newest) newest = t;
      });
    } catch (e) { /* before the folder exists */ }
    return newest;
  }

  // A sync walks the folder, then reads each file; the game runs between the two, and the
  // store may delete its journal meanwhile (as it does on closing), which fails that sync.
  // Such a failure is passing: try again at once a few times before calling it one.
  var SYNC_TRIES = 3;

  function sync(tries, done) {
    FS.syncfs(false, function (error) {
      if (error && tries > 1) {
        setTimeout(function () { sync(tries - 1, done); }, 20);
        return;
      }
      done(error);
    });
  }

  function save(force) {
    if (!canSave) return Promise.resolve();
    if (saving) {
      again = again || force;
      return saving;
    }
    var changed = newestChange();
    if (!force && changed <= lastSaved) return Promise.resolve();
    saving = new Promise(function (resolve) {
      sync(SYNC_TRIES, function (error) {
        saving = null;
        if (error) {
          page.saveError = String(error);
          console.error('sushiya: saving to IndexedDB failed: ' + error);
        } else {
          page.saveError = null;
          lastSaved = changed;
          page.saves++;
        }
        resolve();
        if (again) {
          again = false;
          save(true);
        }
      });
    });
    return saving;
  }

  function startSaving() {
    setInterval(function () { save(false); }, SAVE_INTERVAL_MS);
    // A hidden page may be closed without another word: save what there is now.
    document.addEventListener('visibilitychange', function () {
      if (document.visibilityState === 'hidden') save(true);
    });
    window.addEventListener('pagehide', function () { save(true); });
  }

  // ---- the canvas's resolution ----
  // SDL sizes the backing store on the window's resize events (by pixelRatio(), through
  // app/web/library_sushiya.js). A rotation resizes the window, though some phones give
  // the new CSS size only after that event; a changed pixel ratio (browser zoom, another
  // monitor) or safe area (the notch moved with the rotation) need not resize it at all:
  // each animation frame compares the ratio and the canvas's CSS size with the last ones.
  function followResolution() {
    var drawnAt = '';
    var resized = function () { window.dispatchEvent(new Event('resize')); };
    (function check() {
      var now = pixelRatio() + ' ' + canvas.clientWidth + ' ' + canvas.clientHeight;
      if (now !== drawnAt) {
        if (drawnAt) resized();
        drawnAt = now;
      }
      requestAnimationFrame(check);
    })();
  }

  // ---- the phone: portrait, a save the browser keeps ----
  // Once a visit, at the first gesture (browsers grant both only then, if at all):
  // ask that the save in IndexedDB is not evicted when the phone runs short of space,
  // and hold the screen in portrait (an installed app is held by its manifest; a tab
  // mostly refuses unless fullscreen, which is fine).
  function askForPhoneThings() {
    var storage = navigator.storage;
    if (storage && typeof storage.persist === 'function') {
      var persisted = typeof storage.persisted === 'function' ? storage.persisted() : Promise.resolve(false);
      persisted.then(function (already) { return already || storage.persist(); })
        .then(function (granted) { page.storagePersisted = !!granted; }, function () { page.storagePersisted = false; });
    }
    try {
      if (screen.orientation && typeof screen.orientation.lock === 'function')
        screen.orientation.lock('portrait').catch(function () {});
    } catch (e) { /* no lock here */ }
  }

  function onFirstGesture(what) {
    var events = ['pointerdown', 'touchend', 'keydown', 'mousedown'];
    function first() {
      events.forEach(function (e) { window.removeEventListener(e, first, true); });
      what();
    }
    events.forEach(function (e) { window.addEventListener(e, first, true); });
  }

  // ---- offline ----
  // The service worker (sw.js, written by the build) keeps this build's files. It is
  // registered once the game runs, so its copying does not slow the first start.
  function registerServiceWorker() {
    if (!BUILD || !('serviceWorker' in navigator)) return;
    // Named by the build, so a new build's page registers its own worker at once (an
    // update check of an unchanged address may wait for the browser's own schedule).
    navigator.serviceWorker.register('sw.js?v=' + BUILD).catch(function (e) {
      console.warn('sushiya: no offline play (the service worker did not register): ' + e);
    });
  }

  // ---- sound ----
  // Browsers start audio only after a gesture: resume the game's audio on the first one.
  function startSoundOnGesture() {
    var events = ['pointerdown', 'touchstart', 'keydown', 'mousedown'];
    function first() {
      var ctx = Module.SDL2 && Module.SDL2.audioContext;
      if (!ctx) return;  // the game has not opened its audio yet: try again on the next gesture
      var stop = function () {
        events.forEach(function (e) { window.removeEventListener(e, first, true); });
      };
      if (ctx.state === 'running') stop();
      else ctx.resume().then(stop, function () {});
    }
    events.forEach(function (e) { window.addEventListener(e, first, true); });
  }

  var canvas = document.getElementById('canvas');
  canvas.addEventListener('webglcontextlost', function (e) {
    e.preventDefault();
    fail('The graphics stopped (WebGL context lost): reload the page.');
  });

  window.Module = {
    canvas: canvas,
    arguments: args,
    sushiyaPixelRatio: pixelRatio,
    // The build's files by their build's name, so the service worker never mixes two builds.
    locateFile: function (path, prefix) {
      return prefix + path + (BUILD && /^sushiya\.(wasm|data)$/.test(path) ? '?v=' + BUILD : '');
    },
    print: function (line) {
      page.log.push(line);
      var m = /^level (\d+) started$/.exec(line);
      if (m) page.levelsStarted.push(Number(m[1]));
      console.log(line);
    },
    printErr: function (line) {
      page.log.push(line);
      console.warn(line);
    },
    // Emscripten reports the data download as "Downloading data... (done/total)".
    setStatus: function (text) {
      var m = /\((\d+(?:\.\d+)?)\/(\d+(?:\.\d+)?)\)/.exec(text);
      if (m) setProgress(Number(m[1]) / Math.max(1, Number(m[2])), 'Loading… ' +
                         Math.round(Number(m[1]) / 1048576 * 10) / 10 + ' / ' +
                         Math.round(Number(m[2]) / 1048576 * 10) / 10 + ' MB');
      else if (text) statusText.textContent = text;
    },
    preRun: [function () {
      FS.mkdir(SAVE_DIR);
      FS.mount(IDBFS, {}, SAVE_DIR);
      Module.addRunDependency('sushiya-save');
      FS.syncfs(true, function (error) {
        if (error) {
          // The game still runs; what it saves stays for this visit only.
          canSave = false;
          page.saveError = String(error);
          console.error('sushiya: cannot read the save from IndexedDB: ' + error);
        }
        lastSaved = newestChange();
        Module.removeRunDependency('sushiya-save');
      });
    }],
    onRuntimeInitialized: function () {
      setProgress(1, 'Starting…');
    },
    postRun: [function () {}],
    onAbort: function (what) { fail('The game stopped: ' + what); },
  };

  // main() starts after preRun; the first frame hides the loading screen.
  window.addEventListener('load', function () {
    var wait = setInterval(function () {
      if (typeof FS !== 'undefined' && Module.calledRun) {
        clearInterval(wait);
        page.running = true;
        loading.classList.add('done');
        startSaving();
        startSoundOnGesture();
        onFirstGesture(askForPhoneThings);
        followResolution();
        registerServiceWorker();
        // SDL follows the browser window's size on resize events: send one for the start.
        window.dispatchEvent(new Event('resize'));
        canvas.focus();
      }
    }, 50);
  });
})();
