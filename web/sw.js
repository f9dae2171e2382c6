// The game's service worker: after one visit the game starts with no network. It keeps the build's
// files (their names carry a hash of their bytes, so a name always means the same bytes) in one cache
// named after the build, and the page beside them. The page is asked of the network first, so a new
// build is picked up as soon as it is served; offline the kept page starts the kept build. A new
// build's worker fetches its own files, and once it takes over, every older build's cache goes.
// tools/web/package-site.mjs fills in the build and its files.
'use strict';
const BUILD = '@BUILD@';
const FILES = @FILES@;  // the build's hashed files, relative to the page
const CACHE = 'quadrant-' + BUILD;
const PAGE = './';

self.addEventListener('install', (event) => {
  // The files came with the page a moment ago: cache.addAll finds them in the browser's HTTP cache
  // (they are cached there for good), so installing downloads nothing twice.
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll([PAGE, ...FILES])).then(() => self.skipWaiting()));
});

/// Deletes every other build's cache, once this build's is there.
function dropOlderBuilds() {
  return caches.keys().then((names) => names.includes(CACHE) &&
    Promise.all(names.filter((n) => n.startsWith('quadrant-') && n !== CACHE).map((n) => caches.delete(n))));
}

self.addEventListener('activate', (event) => {
  event.waitUntil(dropOlderBuilds().then(() => self.clients.claim()));
});

function isPage(url, request) {
  const here = new URL(PAGE, self.registration.scope);
  return request.mode === 'navigate' || (url.origin === here.origin &&
    (url.pathname === here.pathname || url.pathname === here.pathname + 'index.html'));
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  if (isPage(url, request)) {
    // The network's page, kept for the next offline start; the kept one when there is no network.
    // Only into this build's cache while it is there: a newer worker that took over meanwhile has
    // dropped it, and opening it again would leave an empty cache behind. While no newer worker is
    // on its way, a page this worker serves also sweeps away an older build's cache left behind.
    event.respondWith(fetch(request).then((response) => {
      if (response.ok) {
        const copy = response.clone();
        const newest = !self.registration.installing && !self.registration.waiting;
        event.waitUntil(caches.has(CACHE).then((ours) => ours && caches.open(CACHE).then((cache) => cache.put(PAGE, copy))
          .then(() => newest && dropOlderBuilds())));
      }
      return response;
    }).catch(() => caches.match(PAGE, { cacheName: CACHE }).then((kept) => kept || Response.error())));
    return;
  }
  // A hashed file never changes: the kept copy is the file. (caches.match never makes a cache that a
  // newer worker has dropped, as caches.open would.)
  event.respondWith(caches.match(request, { cacheName: CACHE, ignoreSearch: true })
    .then((kept) => kept || fetch(request)));
});
