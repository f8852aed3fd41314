// Offline play: the files one version starts with are kept together under that version's
// name; tunes and the name faces join it as they are fetched. Every file but the page itself
// carries a content hash in its name, so two versions' files can never be mixed: a page only
// names the files of its own version.
"use strict";
const kVersion = "@VERSION@";
const kStartup = [/*STARTUP*/];
const kCache = "mikiwame-" + kVersion;

self.addEventListener("install", (e) => {
  e.waitUntil(caches.open(kCache).then((c) => c.addAll(kStartup)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (e) => {
  e.waitUntil(caches.keys().then((keys) => Promise.all(
    keys.filter((k) => k.startsWith("mikiwame-") && k !== kCache).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (e) => {
  const req = e.request;
  if (req.method !== "GET" || new URL(req.url).origin !== location.origin) return;
  if (req.mode === "navigate") {
    // The page from the network when it answers, so a new version starts at the next visit.
    e.respondWith(fetch(req).then((r) => {
      if (r.ok) {
        const copy = r.clone();
        caches.open(kCache).then((c) => c.put("./", copy));
      }
      return r;
    }).catch(() => caches.match("./", { cacheName: kCache }).then((r) => r || caches.match("./"))));
    return;
  }
  // A file with a content hash is answered once it is kept, so a page that fetched one may
  // count on it offline.
  e.respondWith(caches.match(req).then((hit) => hit || fetch(req).then((r) => {
    if (!r.ok || !/-[0-9a-f]{10}\./.test(new URL(req.url).pathname)) return r;
    const copy = r.clone();
    return caches.open(kCache).then((c) => c.put(req, copy)).then(() => r, () => r);
  })));
});
