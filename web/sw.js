'use strict';
// The site's files kept for a visit without the server: one cache a build, named by the hash of the
// build's files, which the build writes in here (src/web/service_worker.cmake). A new build's
// worker takes its files in, drops the older caches and serves the next load.
const cacheName = 'nubrix-@NUBRIX_BUILD_HASH@';
const siteFiles = '@NUBRIX_SITE_FILES@'.split(' ');

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cacheName)
    .then((cache) => cache.addAll(siteFiles.map((file) => new Request(file, { cache: 'reload' }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith('nubrix-') && name !== cacheName)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

// The site's own files from the cache, anything else from the network as it is.
self.addEventListener('fetch', (event) => {
  const { request } = event;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  const name = url.pathname.slice(scope.pathname.length) || 'index.html';
  if (!siteFiles.includes(name)) return;
  event.respondWith(caches.open(cacheName).then((cache) => cache.match(name))
    .then((kept) => kept || fetch(request)));
});
