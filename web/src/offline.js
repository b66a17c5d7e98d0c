// The service worker's own part: the site kept in a cache so that the page
// works with the network gone. tools/build-web writes sw.js as this file
// (with the site's file list and a version for its contents) followed by the
// coi-serviceworker package, which answers every request of the page with
// the headers that make it cross-origin isolated. That package fetches with
// the global fetch; here fetch is wrapped to go to the network first and to
// the cache when the network fails, so cached answers get the headers too.
// On the page (window defined) this part does nothing and the package
// registers this same file as the worker.
/* global SITE_FILES, SITE_VERSION */
if (typeof window === "undefined") {
  const cacheName = "quendrel-" + SITE_VERSION;
  const networkFetch = self.fetch.bind(self);

  self.addEventListener("install", (event) => {
    event.waitUntil(caches.open(cacheName).then((cache) => cache.addAll(SITE_FILES)));
  });

  self.addEventListener("activate", (event) => {
    event.waitUntil(
      caches.keys().then((names) => Promise.all(names.filter((n) => n.startsWith("quendrel-") && n !== cacheName).map((n) => caches.delete(n)))),
    );
  });

  self.fetch = async (request) => {
    const sameOrigin = new URL(request.url).origin === self.location.origin;
    try {
      const response = await networkFetch(request);
      if (sameOrigin && request.method === "GET" && response.ok) {
        const copy = response.clone();
        caches.open(cacheName).then((cache) => cache.put(request, copy)).catch(() => {});
      }
      return response;
    } catch (error) {
      const cached = await caches.match(request, { ignoreSearch: true });
      if (cached) return cached;
      throw error;
    }
  };
}
