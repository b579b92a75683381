'use strict';
// The site's files kept for a visit without the server: one cache a build, named by the hash of the
// build's files, which the build writes in here (cmake/service_worker.cmake). A new build's
// worker takes the files of a first load in, drops the older caches and serves the next load; the
// files the page loads only later (the converter, the large icon) are kept as they are first
// loaded, so that a first visit loads no more than the page needs.
const cacheName = 'nubrix-@NUBRIX_BUILD_HASH@';
const siteFiles = '@NUBRIX_SITE_FILES@'.split(' ');
const laterFiles = '@NUBRIX_LATER_FILES@'.split(' ');

self.addEventListener('install', (event) => {
  const firstLoad = siteFiles.filter((file) => !laterFiles.includes(file));
  event.waitUntil(caches.open(cacheName)
    .then((cache) => cache.addAll(firstLoad.map((file) => new Request(file, { cache: 'reload' }))))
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
  event.respondWith(caches.open(cacheName).then(async (cache) => {
    const kept = await cache.match(name);
    if (kept) return kept;
    const response = await fetch(request);
    if (response.ok) await cache.put(name, response.clone());
    return response;
  }));
});
