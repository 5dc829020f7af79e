// What the browser tests share: the page served from build/web, headless Chromium from
// the system (playwright-core drives it over the DevTools protocol), and a PNG reader.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { serve } from '../serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const siteDir = process.env.SUSHIYA_WEB_SITE || path.resolve(here, '../../build/web');

export function chromiumPath() {
  if (process.env.SUSHIYA_CHROMIUM) return process.env.SUSHIYA_CHROMIUM;
  try {
    return execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
  } catch {
    throw new Error('no chromium on PATH (apt-get install chromium, or set SUSHIYA_CHROMIUM)');
  }
}

// WebGL 2 without a GPU: ANGLE on SwiftShader. No network beyond the page's own server.
export const chromiumArgs = [
  '--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
  '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
  '--disable-default-apps', '--disable-domain-reliability', '--metrics-recording-only',
];

/// A phone in portrait: 390 x 844 CSS pixels, touch.
export const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 1, hasTouch: true, isMobile: true };
/// The same phone with a 3x screen (1170 x 2532 pixels).
export const phone3x = { ...phone, deviceScaleFactor: 3 };

/// Serves `root` (the built page unless told) on a free port.
export async function startServer(root = siteDir) {
  if (!fs.existsSync(path.join(root, 'sushiya.wasm'))) {
    throw new Error(`${root} has no sushiya.wasm: build with scripts/web.sh --no-serve first`);
  }
  const server = await serve(root, 0);
  return { server, url: `http://127.0.0.1:${server.address().port}/` };
}

/// A browser process on the profile folder `profile` (made when missing).
export async function launch(profile, options = phone) {
  return chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath(), headless: true, args: chromiumArgs, ...options,
  });
}

export function tempProfile() {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'sushiya-browser-'));
}

/// Collects the page's errors: a test fails on any.
export function watchErrors(page) {
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => {
    if (m.type() === 'error') errors.push(m.text());
  });
  return errors;
}

export async function waitRunning(page, timeout = 60000) {
  await page.waitForFunction(() => window.sushiya && window.sushiya.running && window.sushiya.state() !== null,
                             null, { timeout });
}

export const state = (page) => page.evaluate(() => window.sushiya.state());

/// Waits until the game's clock has moved on by `seconds` (game time, whatever the frame rate).
export async function waitGameTime(page, seconds, timeout = 60000) {
  const from = (await state(page)).time;
  await page.waitForFunction((t) => window.sushiya.state().time >= t, from + seconds, { timeout });
}

/// A finger put down at (x, y) CSS pixels and dragged `dy` up in nine steps; resolves to
/// the function that lifts it.
export async function touchDrag(page, context, x, y, dy) {
  const touch = await context.newCDPSession(page);
  const at = (px, py) => [{ x: px, y: py, id: 1, radiusX: 4, radiusY: 4, force: 1 }];
  await touch.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: at(x, y) });
  for (let i = 1; i <= 9; ++i) {
    await touch.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: at(x, y - (i * dy) / 9) });
    await page.waitForTimeout(30);
  }
  return async () => touch.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

/// The canvas: its CSS size and its backing store's size, pixels.
export const canvasSize = (page) => page.evaluate(() => {
  const c = document.getElementById('canvas');
  const r = c.getBoundingClientRect();
  return { css: [r.width, r.height], pixels: [c.width, c.height] };
});

/// Decodes an 8-bit RGB or RGBA PNG (what Chromium's screenshots are) to RGBA pixels.
export function decodePng(buffer) {
  if (buffer.readUInt32BE(0) !== 0x89504e47) throw new Error('not a PNG');
  let offset = 8;
  let width = 0, height = 0, colorType = 0;
  const data = [];
  while (offset < buffer.length) {
    const length = buffer.readUInt32BE(offset);
    const type = buffer.toString('latin1', offset + 4, offset + 8);
    const body = buffer.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0) throw new Error('only 8-bit, non-interlaced PNGs');
      colorType = body[9];
    } else if (type === 'IDAT') {
      data.push(body);
    }
    offset += 12 + length;
  }
  const channels = colorType === 6 ? 4 : colorType === 2 ? 3 : 0;
  if (!channels) throw new Error(`PNG colour type ${colorType} not handled`);
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const pixels = Buffer.alloc(width * height * 4);
  const previous = Buffer.alloc(stride);
  const line = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const row = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? line[x - channels] : 0;
      const b = previous[x];
      const c = x >= channels ? previous[x - channels] : 0;
      let v = row[x];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      line[x] = v & 255;
    }
    for (let x = 0; x < width; ++x) {
      for (let k = 0; k < 3; ++k) pixels[(y * width + x) * 4 + k] = line[x * channels + k];
      pixels[(y * width + x) * 4 + 3] = channels === 4 ? line[x * channels + 3] : 255;
    }
    line.copy(previous);
  }
  return { width, height, pixels };
}

/// How many distinct colours (in steps of 8 per channel) cover at least 0.5% of the image each.
export function colourCount({ width, height, pixels }) {
  const counts = new Map();
  for (let i = 0; i < width * height; ++i) {
    const key = ((pixels[i * 4] >> 3) << 10) | ((pixels[i * 4 + 1] >> 3) << 5) | (pixels[i * 4 + 2] >> 3);
    counts.set(key, (counts.get(key) || 0) + 1);
  }
  let n = 0;
  for (const c of counts.values()) if (c >= width * height * 0.005) ++n;
  return n;
}
