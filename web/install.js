// The page's offline start: registers the game's service worker (sw.js) once the page has loaded, so
// that the next start needs no network. Where the browser has no service workers (a page served over
// plain HTTP from another machine), the game plays as before, online. tools/web/package-site.mjs puts
// this into the page.
(function () {
  if (!('serviceWorker' in navigator)) return;
  window.addEventListener('load', function () {
    // A page the worker served asks at once whether a new build is out (its worker then fetches
    // the new files and takes over for the next start); offline the question simply fails.
    var served = !!navigator.serviceWorker.controller;
    navigator.serviceWorker.register('sw.js').then(function (registration) {
      if (served) registration.update().catch(function () {});
    }, function (e) {
      console.info('quadrant: the game will not start offline: ' + e);
    });
  });
})();
