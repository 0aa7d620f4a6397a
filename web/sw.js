// The service worker of the web release: after a program's first start it
// plays offline. make_pages.py writes this file into the release with RELEASE
// filled in: the version, the build (a hash of every file below) and, in
// groups, each file with its SHA-256 hash: "shell" (the pages every program
// needs), one group per program (its page, and its code and data package,
// gzipped: P.wasm.gz, P.data.gz), and "pako" (pako_inflate.min.js, which
// gunzips them in a browser without DecompressionStream: kept only in such a
// browser, so that no other downloads it).
//
// One cache per build, "ringcall-BUILD". A file goes into it only when its
// bytes have the listed hash, so a cache never holds two releases' files: the
// server may already hold a newer release while this worker still runs. The
// shell is cached when the worker is installed, a program's files when the
// program is first started (as the page fetches them, and again on the page's
// "keep" message, for a start before this worker controlled the page).
// A new build's worker, when installed, fetches the shell and every group
// the cache before it held; only once all are in does it take over (when no
// page of the old one is open any more, so that no page runs on a mix), and
// the old cache is deleted as a whole.
//
// Messages from the pages (event.data.type):
//   status     answered on the port sent with it: {version, build, updated,
//              kept}: `updated` while a page has not yet said that a new
//              version was loaded, `kept` the programs wholly in the cache
//   announced  a page has said it: `updated` is false from now on
//   keep       {program}: fetches what is missing of that program's group,
//              and of pako's where this browser cannot gunzip by itself
'use strict';

const RELEASE = @RELEASE@;
const PREFIX = 'ringcall-';
const CACHE = PREFIX + RELEASE.build;
// Kept in the cache, so that it lasts while the worker sleeps: present until a
// page has said that this build replaced another.
const UPDATED = '.updated';

const hashOf = new Map();
const groupOf = new Map();
for (const [group, files] of Object.entries(RELEASE.groups)) {
  for (const [file, hash] of Object.entries(files)) {
    hashOf.set(file, hash);
    groupOf.set(file, group);
  }
}

const urlOf = (file) => new URL(file, self.registration.scope).href;

// The release's file that `url` names ("" is the start page), or null.
function fileOf(url) {
  const scope = self.registration.scope;
  if (!url.startsWith(scope)) return null;
  let file = new URL(url).pathname.slice(new URL(scope).pathname.length);
  if (file === '') file = 'index.html';
  return hashOf.has(file) ? file : null;
}

async function sha256(bytes) {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('');
}

// The worker's own fetches revalidate with the server ('no-cache'): a file the
// page has just loaded is then not downloaded a second time where the server
// sends validators, and the hash below still refuses another build's bytes.

// Puts a server's answer for `file` into the cache if it is this build's.
async function keep(cache, file, response) {
  if (!response.ok) return false;
  const body = await response.arrayBuffer();
  if ((await sha256(body)) !== hashOf.get(file)) return false;
  await cache.put(urlOf(file), new Response(body, { status: 200, headers: response.headers }));
  return true;
}

// Fetches every file of `group` that the cache lacks; throws if one cannot be
// had or is another build's.
async function keepGroup(cache, group) {
  for (const file of Object.keys(RELEASE.groups[group] || {})) {
    if (await cache.match(urlOf(file))) continue;
    const response = await fetch(urlOf(file), { cache: 'no-cache' });
    if (!(await keep(cache, file, response))) {
      throw new Error(`${file} from the server is not build ${RELEASE.build}'s (${response.status})`);
    }
  }
}

// The groups wholly in `cache`.
async function keptGroups(cache) {
  const have = new Set((await cache.keys()).map((request) => fileOf(request.url)));
  return Object.keys(RELEASE.groups).filter((group) =>
    Object.keys(RELEASE.groups[group]).every((file) => have.has(file)));
}

const olderCaches = async () => (await caches.keys()).filter((name) => name.startsWith(PREFIX) && name !== CACHE);

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    const groups = new Set(['shell']);
    const older = await olderCaches();
    for (const name of older) {
      for (const request of await (await caches.open(name)).keys()) {
        const file = fileOf(request.url);
        if (file) groups.add(groupOf.get(file));
      }
    }
    for (const group of groups) await keepGroup(cache, group);
    if (older.length > 0) await cache.put(urlOf(UPDATED), new Response(RELEASE.version));
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await olderCaches()) await caches.delete(name);
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  const file = fileOf(event.request.url);
  if (!file) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    const kept = await cache.match(urlOf(file));
    if (kept) return kept;
    const response = await fetch(urlOf(file), { cache: 'no-cache' });
    // A full cache only costs offline play: the page still gets the file.
    event.waitUntil(keep(cache, file, response.clone()).catch(() => false));
    return response;
  })());
});

self.addEventListener('message', (event) => {
  const message = event.data || {};
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    if (message.type === 'status' && event.ports[0]) {
      event.ports[0].postMessage({
        version: RELEASE.version,
        build: RELEASE.build,
        updated: !!(await cache.match(urlOf(UPDATED))),
        kept: await keptGroups(cache),
      });
    } else if (message.type === 'announced') {
      await cache.delete(urlOf(UPDATED));
    } else if (message.type === 'keep' && groupOf.get(`${message.program}.html`) === message.program) {
      await keepGroup(cache, message.program).catch(() => {});
      // The worker's global has DecompressionStream where its pages have it.
      if (typeof DecompressionStream !== 'function') await keepGroup(cache, 'pako').catch(() => {});
    }
  })());
});
