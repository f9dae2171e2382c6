// The page's offline start: registers the game's service worker (sw.js) once the page has loaded, so
// that the next start needs no network. Where the browser has no service workers (a page served over
// plain HTTP from another machine), the game plays as before, online. tools/web/package-site.mjs puts
// this into the page.
(function () {
  if (!('serviceWorker' in navigator)) return;
  window.addEventListener('load', function () {
    navigator.serviceWorker.register('sw.js').catch(function (e) {
      console.info('quadrant: the game will not start offline: ' + e);
    });
  });
})();
