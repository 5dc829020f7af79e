// The page's service worker, build @BUILD@ (web/tools/stamp-build.mjs writes BUILD, FILES and the
// lists above). It keeps the game's files for playing offline, and never hands out an old
// build while a newer one can be reached:
//   - the page itself (index.html) always comes from the network when there is one; it
//     names its build, and asks for the game's files as NAME?v=BUILD;
//   - NAME?v=X comes from the cache of build X when that is kept, else from the network,
//     so a page of a new build never gets an old file, even before this worker is replaced;
//   - a new worker caches its build whole (checked against FILES, the hash of its build's
//     files, so never a mix of two builds), takes over at once, and deletes the caches of
//     other builds.
// The save lives in IndexedDB, which nothing here touches.
'use strict';
const PREFIX = 'sushiya-';
const CACHE = PREFIX + BUILD;

const versionedUrl = (name) => name + '?v=' + BUILD;

async function sha256Hex(parts) {
  const length = parts.reduce((n, p) => n + p.byteLength, 0);
  const all = new Uint8Array(length);
  let at = 0;
  for (const p of parts) {
    all.set(new Uint8Array(p), at);
    at += p.byteLength;
  }
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', all));
  return Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('');
}

async function fetchOk(url) {
  const response = await fetch(url, { cache: 'no-cache' });
  if (!response.ok) throw new Error(`${url}: ${response.status}`);
  return response;
}

async function cacheBuild() {
  const names = [...VERSIONED, ...PLAIN];
  const responses = await Promise.all(names.map((name, i) => fetchOk(i < VERSIONED.length ? versionedUrl(name) : name)));
  const bodies = await Promise.all(responses.map((r) => r.clone().arrayBuffer()));
  // The server may already hold a newer build than this worker: then cache nothing.
  const parts = [];
  names.forEach((name, i) => parts.push(new TextEncoder().encode(name + '\0').buffer, bodies[i]));
  if ((await sha256Hex(parts)) !== FILES) throw new Error(`the server's files are not those of build ${BUILD}`);
  const page = await fetchOk('index.html');
  if (!(await page.clone().text()).includes(`data-build="${BUILD}"`)) throw new Error(`index.html is not build ${BUILD}`);
  const cache = await caches.open(CACHE);
  await Promise.all([...names.map((name, i) => cache.put(i < VERSIONED.length ? versionedUrl(name) : name, responses[i])),
                     cache.put('index.html', page)]);
}

self.addEventListener('install', (event) => {
  event.waitUntil(cacheBuild().then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(PREFIX) && name !== CACHE) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

const scope = new URL(self.registration.scope);
const inScope = (url) => url.origin === scope.origin && url.pathname.startsWith(scope.pathname);
const nameIn = (url) => url.pathname.slice(scope.pathname.length);

async function fromNetworkElseCache(request, key) {
  try {
    return await fetch(request);
  } catch (offline) {
    const kept = await caches.match(key, { cacheName: CACHE });
    if (kept) return kept;
    throw offline;
  }
}

async function fromBuild(request, build) {
  const kept = await caches.match(request, { cacheName: PREFIX + build });
  return kept || fetch(request);
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (!inScope(url)) return;
  const name = nameIn(url);
  if (request.mode === 'navigate') {
    if (name === '' || name === 'index.html') event.respondWith(fromNetworkElseCache(request, 'index.html'));
    return;
  }
  const build = url.searchParams.get('v');
  if (build !== null && /^[0-9a-f]{16}$/.test(build) && VERSIONED.includes(name)) {
    event.respondWith(fromBuild(request, build));
  } else if (PLAIN.includes(name)) {
    event.respondWith(fromNetworkElseCache(request, name));
  }
});
