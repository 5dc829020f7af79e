// Names the built page by its content and writes the two files that carry the name:
// index.html (loads the game's files as NAME?v=BUILD) and sw.js (the service worker,
// whose cache is "sushiya-BUILD"). FILES is the SHA-256 over the files in `hashed`, in
// order (each as its name, a zero byte, its bytes): the service worker checks the files
// it caches against it. BUILD is the first 16 hex digits of a SHA-256 over FILES and the
// two templates, so a change to the page or the worker alone is a new build too.
//   node web/tools/stamp-build.mjs TEMPLATE_DIR SITE_DIR
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';

/// Files the page loads with ?v=BUILD: cached and served from the cache of their build.
export const versioned = ['sushiya-page.js', 'sushiya.js', 'sushiya.wasm', 'sushiya.data'];
/// Files kept for offline use, asked of the network first (their addresses stay the same).
export const plain = ['manifest.webmanifest', 'icon-192.png', 'icon-512.png', 'icon-maskable-512.png',
                      'apple-touch-icon.png'];
export const hashed = [...versioned, ...plain];

export function filesHash(siteDir) {
  const sha = crypto.createHash('sha256');
  for (const name of hashed) {
    const file = path.join(siteDir, name);
    if (!fs.existsSync(file)) throw new Error(`${file}: missing (the page's files are built before they are named)`);
    sha.update(name);
    sha.update(Buffer.from([0]));
    sha.update(fs.readFileSync(file));
  }
  return sha.digest('hex');
}

export function stamp(templateDir, siteDir) {
  const files = filesHash(siteDir);
  const templates = {};
  for (const name of ['index.html', 'sw.js']) {
    templates[name] = fs.readFileSync(path.join(templateDir, name), 'utf8');
    if (!templates[name].includes('@BUILD@')) throw new Error(`${path.join(templateDir, name)}: no @BUILD@ to fill in`);
  }
  const build = crypto.createHash('sha256').update(files).update(templates['index.html']).update(templates['sw.js'])
                  .digest('hex').slice(0, 16);
  const fill = (name) => templates[name].replaceAll('@BUILD@', build);
  const lists = `const BUILD = '${build}';\nconst FILES = '${files}';\n` +
                `const VERSIONED = ${JSON.stringify(versioned)};\nconst PLAIN = ${JSON.stringify(plain)};\n`;
  // Written beside, then renamed: a server never hands out half a file.
  for (const [name, text] of [['index.html', fill('index.html')], ['sw.js', lists + fill('sw.js')]]) {
    const out = path.join(siteDir, name);
    fs.writeFileSync(out + '.tmp', text);
    fs.renameSync(out + '.tmp', out);
  }
  return build;
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const [templateDir, siteDir] = process.argv.slice(2);
  if (!templateDir || !siteDir) {
    console.error('usage: node stamp-build.mjs TEMPLATE_DIR SITE_DIR');
    process.exit(2);
  }
  try {
    console.log(`web: the build is ${stamp(templateDir, siteDir)}`);
  } catch (e) {
    console.error(`stamp-build: ${e.message}`);
    process.exit(1);
  }
}
