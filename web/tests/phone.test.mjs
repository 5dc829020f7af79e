// The page as a phone app: drawing at the screen's full resolution, the web app manifest
// and its icons, the service worker (offline start, a new build at once), and the
// game's vibration through navigator.vibrate. Needs the built page (scripts/web.sh --no-serve).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from '../serve.mjs';
import { stamp } from '../tools/stamp-build.mjs';
import {
  canvasSize, colourCount, decodePng, launch, phone3x, siteDir, startServer, state, tempProfile, touchDrag,
  waitGameTime, waitRunning, watchErrors,
} from './support.mjs';

const templates = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../templates');

let server, url;
before(async () => ({ server, url } = await startServer()));
after(() => server && server.close());

const distance = (a, b) => Math.hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);

describe('the page as a phone app', () => {
  test('on a 3x screen the canvas draws every pixel, a touch drag walks the chef, and rotating, a new ratio (at most 3x) or a notch redraws it at the new size', async () => {
    const context = await launch(tempProfile(), phone3x);
    try {
      const page = await context.newPage();
      const errors = watchErrors(page);
      await page.goto(url + '?new&seed=3');
      await waitRunning(page);
      assert.deepEqual(await canvasSize(page), { css: [390, 844], pixels: [1170, 2532] });
      await waitGameTime(page, 0.5);
      const shot = await page.screenshot();
      if (process.env.SUSHIYA_SCREENSHOT_3X) fs.writeFileSync(process.env.SUSHIYA_SCREENSHOT_3X, shot);
      const image = decodePng(shot);
      assert.equal(image.width, 1170);
      assert.ok(colourCount(image) >= 8, `the screenshot has ${colourCount(image)} colours`);

      // The floating joystick takes CSS pixels from the browser and drawable pixels in
      // the game: the same drag as at 1x walks the chef.
      const start = (await state(page)).player.position;
      const release = await touchDrag(page, context, 195, 620, 90);
      await waitGameTime(page, 1);
      const during = (await state(page)).player.position;
      await release();
      await waitGameTime(page, 0.3);
      const released = (await state(page)).player.position;
      await waitGameTime(page, 0.3);
      assert.ok(distance(start, during) > 1, `the chef walked ${distance(start, during).toFixed(2)} m`);
      assert.ok(distance(released, (await state(page)).player.position) < 0.05, 'the chef stops when let go');

      const backing = (w, h) => page.waitForFunction(([w, h]) => {
        const c = document.getElementById('canvas');
        return c.width === w && c.height === h;
      }, [w, h], { timeout: 20000 }).then(() => canvasSize(page));
      await page.setViewportSize({ width: 844, height: 390 });
      assert.deepEqual(await backing(2532, 1170), { css: [844, 390], pixels: [2532, 1170] }, 'turned to landscape');
      const cdp = await context.newCDPSession(page);
      const screen = (deviceScaleFactor) => cdp.send('Emulation.setDeviceMetricsOverride',
                                                     { width: 390, height: 844, deviceScaleFactor, mobile: true });
      await screen(4);
      assert.deepEqual(await backing(1170, 2532), { css: [390, 844], pixels: [1170, 2532] }, 'a 4x screen draws at 3x');
      await screen(2);
      assert.deepEqual(await backing(780, 1688), { css: [390, 844], pixels: [780, 1688] }, 'a 2x screen draws at 2x');
      // A notch and a home bar: the canvas keeps out of them (the HUD must be seen whole).
      await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets: { top: 47, bottom: 34 } });
      assert.deepEqual(await backing(780, 1526), { css: [390, 763], pixels: [780, 1526] }, 'inside the safe area');
      assert.equal(await page.evaluate(() => document.getElementById('canvas').getBoundingClientRect().top), 47);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });

  test('the manifest is JSON with what a portrait home-screen app needs, and its icons are PNGs of their stated sizes', async () => {
    const html = await (await fetch(url)).text();
    const linked = (rel) => new RegExp(`<link rel="${rel}"[^>]* href="([^"]+)"`).exec(html)?.[1];
    const manifestUrl = new URL(linked('manifest'), url);
    const response = await fetch(manifestUrl);
    assert.equal(response.status, 200);
    assert.match(response.headers.get('content-type'), /^application\/manifest\+json/);
    const manifest = JSON.parse(await response.text());
    assert.ok(manifest.name && manifest.short_name, 'named');
    assert.ok(['fullscreen', 'standalone'].includes(manifest.display), `display ${manifest.display}`);
    assert.equal(manifest.orientation, 'portrait');
    const themeColour = /<meta name="theme-color" content="([^"]+)">/.exec(html)?.[1];
    assert.equal(manifest.theme_color, themeColour, "the page's theme colour");
    assert.match(manifest.background_color, /^#[0-9a-f]{6}$/);
    const start = new URL(manifest.start_url, manifestUrl), scope = new URL(manifest.scope, manifestUrl);
    assert.ok(start.href.startsWith(scope.href) && start.origin === new URL(url).origin, 'the start is in the scope');

    const icon = async (src) => {
      const r = await fetch(new URL(src, manifestUrl));
      assert.equal(r.status, 200, src);
      return decodePng(Buffer.from(await r.arrayBuffer()));
    };
    const alpha = (image, x, y) => image.pixels[(y * image.width + x) * 4 + 3];
    for (const entry of manifest.icons) {
      assert.equal(entry.type, 'image/png', entry.src);
      const image = await icon(entry.src);
      assert.equal(`${image.width}x${image.height}`, entry.sizes, entry.src);
      if (entry.purpose === 'maskable') {
        // A launcher cuts it to its own shape: no transparent pixel may show.
        for (let i = 3; i < image.pixels.length; i += 4) assert.equal(image.pixels[i], 255, `${entry.src} is opaque`);
      } else {
        assert.equal(alpha(image, 0, 0), 0, `${entry.src}: rounded corners`);
        assert.equal(alpha(image, image.width >> 1, image.height >> 1), 255, `${entry.src}: a solid middle`);
      }
      assert.ok(colourCount(image) >= 4, `${entry.src} shows a picture`);
    }
    const purposes = manifest.icons.map((i) => `${i.sizes} ${i.purpose}`);
    for (const need of ['192x192 any', '512x512 any', '512x512 maskable']) assert.ok(purposes.includes(need), need);
    const apple = await icon(linked('apple-touch-icon'));
    assert.deepEqual([apple.width, apple.height], [180, 180]);
  });

  test('the service worker: nothing of a half-deployed build is kept, the page is installable, with the server gone the kept build starts, and a new build is what the next load runs, its cache replacing the old one', async () => {
    // A site of its own, so a "new build" can be put on it.
    const site = fs.mkdtempSync(path.join(os.tmpdir(), 'sushiya-site-'));
    for (const name of fs.readdirSync(siteDir)) {
      if (fs.statSync(path.join(siteDir, name)).isFile()) fs.copyFileSync(path.join(siteDir, name), path.join(site, name));
    }
    const own = await startServer(site);
    const at = `http://127.0.0.1:${own.server.address().port}/`;
    const context = await launch(tempProfile());
    try {
      const page = await context.newPage();
      const errors = watchErrors(page);
      // The game's start is what counts (waitRunning), not the page's load event.
      const loaded = { waitUntil: 'commit' };
      // The worker of `build` is in charge, and its cache is the only one.
      const cached = (build) => page.waitForFunction(async (build) => {
        const registration = await navigator.serviceWorker.getRegistration();
        const active = registration && registration.active;
        if (!active || active.state !== 'activated' || !active.scriptURL.endsWith('?v=' + build)) return false;
        const keys = await caches.keys();
        return keys.length === 1 && keys[0] === 'sushiya-' + build;
      }, build, { timeout: 30000, polling: 200 });

      // Half a deployment: the server's files are not all those its page names. The worker
      // keeps nothing rather than a mix of two builds.
      const pageScript = path.join(site, 'sushiya-page.js');
      const intact = fs.readFileSync(pageScript);
      fs.appendFileSync(pageScript, '\n// half deployed\n');
      await page.goto(at + '?new&seed=3', loaded);
      await waitRunning(page);
      const outcome = await page.evaluate(async () => {
        const registration = await navigator.serviceWorker.register('sw.js?v=' + window.sushiya.build);
        const worker = registration.installing || registration.waiting || registration.active;
        const settled = () => !worker || worker.state === 'redundant' || worker.state === 'activated';
        if (!settled()) await new Promise((resolve) => worker.addEventListener('statechange', () => settled() && resolve()));
        return [worker ? worker.state : 'redundant', await caches.keys()];
      });
      assert.deepEqual(outcome, ['redundant', []], 'nothing of a half-deployed build is kept');
      fs.writeFileSync(pageScript, intact);

      await page.goto(at + '?new&seed=3', loaded);
      await waitRunning(page);
      const first = await page.evaluate(() => window.sushiya.build);
      assert.match(first, /^[0-9a-f]{16}$/);
      await cached(first);
      // Chromium's own judgement: the manifest parses cleanly and the page can be installed.
      const cdp = await context.newCDPSession(page);
      assert.deepEqual((await cdp.send('Page.getAppManifest')).errors, []);
      assert.deepEqual((await cdp.send('Page.getInstallabilityErrors')).installabilityErrors, []);

      // The server gone: the kept build starts. The page is under the worker first (it claims
      // open pages as it activates), as a player's page is by the time they go offline.
      await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 30000 });
      const port = own.server.address().port;
      own.server.closeAllConnections();
      await new Promise((resolve) => own.server.close(resolve));
      await page.goto(at, loaded);
      await waitRunning(page);
      assert.equal(await page.evaluate(() => window.sushiya.build), first, 'offline, the kept build starts');

      // Back, with a new build: the very next load runs it, and its worker's cache replaces the old one.
      fs.appendFileSync(pageScript, '\nwindow.sushiyaSecondBuild = true;\n');
      const second = stamp(templates, site);
      assert.notEqual(second, first);
      own.server = await serve(site, port);
      await page.goto(at, loaded);
      await waitRunning(page);
      assert.deepEqual(await page.evaluate(() => [window.sushiya.build, window.sushiyaSecondBuild]), [second, true],
                       'the first load after the update runs the new build');
      await cached(second);
      assert.deepEqual(errors.filter((e) => !/ERR_CONNECTION_REFUSED|Failed to load resource/.test(e)), []);
    } finally {
      await context.close();
      own.server.close();
      fs.rmSync(site, { recursive: true, force: true });
    }
  });

  test('a buzz plays through navigator.vibrate when vibration is on and not when it is off; the save is asked to be kept, once', async () => {
    const context = await launch(tempProfile(), phone3x);
    try {
      await context.addInitScript(() => {
        window.vibrations = [];
        Object.defineProperty(Navigator.prototype, 'vibrate', {
          configurable: true, value(pattern) { window.vibrations.push(pattern); return true; },
        });
        window.persistAsked = 0;
        if (window.StorageManager) {
          const persist = StorageManager.prototype.persist;
          StorageManager.prototype.persist = function () { ++window.persistAsked; return persist.call(this); };
        }
      });
      const page = await context.newPage();
      const errors = watchErrors(page);
      await page.goto(url + '?new&seed=3');
      await waitRunning(page);
      const vibrations = () => page.evaluate(() => window.vibrations);
      // The options button, then its two switches, where the game lays them out on this screen
      // (CSS pixels): each tap takes the browser's pixels to the game's through the high-DPI canvas.
      const tap = async (x, y) => {
        await page.touchscreen.tap(x, y);
        await waitGameTime(page, 0.4);
      };
      const options = [38, 45], sound = [43, 132], buzz = [43, 185];
      await tap(...options);
      await waitGameTime(page, 0.6);  // the panel slides in
      await tap(...sound);            // sound off: a 10 ms buzz, vibration being on
      assert.deepEqual(await vibrations(), [10]);
      await tap(...buzz);             // vibration off: still
      await tap(...sound);            // sound on again: no buzz now
      assert.deepEqual(await vibrations(), [10]);
      await tap(...buzz);             // vibration on: it says so with a buzz
      assert.deepEqual(await vibrations(), [10, 10]);
      assert.equal(await page.evaluate(() => window.persistAsked), 1);
      assert.equal(typeof (await page.evaluate(() => window.sushiya.storagePersisted)), 'boolean');
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });
});
