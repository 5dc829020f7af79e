// Draws the page's home-screen icons at build time: a salmon nigiri (the fish colour of
// the game's own food icon, content/sprites/FoodIcons/三文鱼.json) on the page's
// background colour. node web/tools/make-icons.mjs CONTENT_DIR OUT_DIR
//   icon-192.png, icon-512.png          rounded square ("any")
//   icon-maskable-512.png               full bleed, the picture inside the middle 80 %
//   apple-touch-icon.png (180)          full bleed (iOS rounds the corners itself)
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

const [contentDir, outDir] = process.argv.slice(2);
if (!contentDir || !outDir) {
  console.error('usage: node make-icons.mjs CONTENT_DIR OUT_DIR');
  process.exit(2);
}

const background = '#2b1d16';
function readFishColour() {
  const file = path.join(contentDir, 'sprites', 'FoodIcons', '三文鱼.json');
  let colour;
  try {
    colour = JSON.parse(fs.readFileSync(file, 'utf8')).color;
  } catch (e) {
    throw new Error(`${file}: cannot read the fish colour (${e.message})`);
  }
  if (!/^#[0-9a-fA-F]{6}$/.test(colour || '')) throw new Error(`${file}: "color" is not #rrggbb: ${colour}`);
  return colour;
}
const rgb = (hex) => [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
const mix = (a, b, t) => a.map((v, i) => v + (b[i] - v) * t);

// Signed distance to a rounded box centred at (cx, cy) with half sizes (hx, hy), corner r.
function roundBox(x, y, cx, cy, hx, hy, r) {
  const qx = Math.abs(x - cx) - hx + r, qy = Math.abs(y - cy) - hy + r;
  return Math.hypot(Math.max(qx, 0), Math.max(qy, 0)) + Math.min(Math.max(qx, qy), 0) - r;
}

// The colour (RGBA 0..255) of point (x, y) in the unit square, picture scaled by `k` about the centre.
function shade(x, y, { rounded, k }) {
  if (rounded && roundBox(x, y, 0.5, 0.5, 0.5, 0.5, 0.22) > 0) return [0, 0, 0, 0];
  let c = rgb(background);
  // Back into picture coordinates.
  const px = 0.5 + (x - 0.5) / k, py = 0.5 + (y - 0.5) / k;
  const shadow = roundBox(px, py, 0.5, 0.74, 0.36, 0.05, 0.05);
  if (shadow < 0) c = mix(c, [0, 0, 0], 0.35);
  const rice = roundBox(px, py, 0.5, 0.6, 0.33, 0.13, 0.12);
  if (rice < 0) {
    c = [247, 241, 227];
    // A few grains' worth of shading towards the bottom.
    c = mix(c, [214, 204, 186], Math.max(0, (py - 0.6) / 0.13) * 0.6);
  }
  // The slice of fish lies over the rice, a little wider, with pale fat lines across it.
  const slice = roundBox(px, py, 0.5, 0.44, 0.38, 0.12, 0.11);
  if (slice < 0) {
    const stripe = Math.abs(((px * 0.8 + py) * 9) % 1 - 0.5) < 0.09;
    c = stripe ? mix(fish, [255, 236, 220], 0.6) : fish;
    c = mix(c, [255, 255, 255], Math.max(0, (0.4 - py) / 0.08) * 0.25);
  }
  const nori = roundBox(px, py, 0.5, 0.52, 0.075, 0.22, 0.02);
  if (nori < 0) c = [31, 42, 33];
  return [...c, 255];
}

function render(size, options) {
  const pixels = Buffer.alloc(size * size * 4);
  const n = 4;  // 4 × 4 samples a pixel: smooth edges
  for (let y = 0; y < size; ++y) {
    for (let x = 0; x < size; ++x) {
      const sum = [0, 0, 0, 0];
      for (let sy = 0; sy < n; ++sy) {
        for (let sx = 0; sx < n; ++sx) {
          const c = shade((x + (sx + 0.5) / n) / size, (y + (sy + 0.5) / n) / size, options);
          // Premultiplied, so transparent corners do not darken the edge.
          for (let i = 0; i < 3; ++i) sum[i] += c[i] * c[3] / 255;
          sum[3] += c[3];
        }
      }
      const a = sum[3] / (n * n);
      const o = (y * size + x) * 4;
      for (let i = 0; i < 3; ++i) pixels[o + i] = a > 0 ? Math.round(sum[i] / (n * n) * 255 / a) : 0;
      pixels[o + 3] = Math.round(a);
    }
  }
  return pixels;
}

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(buffer) {
  let c = 0xffffffff;
  for (const b of buffer) c = crcTable[(c ^ b) & 255] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, body) {
  const out = Buffer.alloc(12 + body.length);
  out.writeUInt32BE(body.length, 0);
  out.write(type, 4, 'latin1');
  body.copy(out, 8);
  out.writeUInt32BE(crc32(out.subarray(4, 8 + body.length)), 8 + body.length);
  return out;
}
function png(size, rgba) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header[8] = 8;  // bits per channel
  header[9] = 6;  // RGBA
  const raw = Buffer.alloc(size * (size * 4 + 1));
  for (let y = 0; y < size; ++y) rgba.copy(raw, y * (size * 4 + 1) + 1, y * size * 4, (y + 1) * size * 4);
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', header),
                        chunk('IDAT', zlib.deflateSync(raw, { level: 9 })), chunk('IEND', Buffer.alloc(0))]);
}

const fish = rgb(readFishColour());
fs.mkdirSync(outDir, { recursive: true });
for (const [name, size, options] of [
  ['icon-192.png', 192, { rounded: true, k: 1 }],
  ['icon-512.png', 512, { rounded: true, k: 1 }],
  // Launchers cut maskable icons to any shape that holds the middle 80 % circle.
  ['icon-maskable-512.png', 512, { rounded: false, k: 0.78 }],
  ['apple-touch-icon.png', 180, { rounded: false, k: 0.9 }],
]) {
  fs.writeFileSync(path.join(outDir, name), png(size, render(size, options)));
}
