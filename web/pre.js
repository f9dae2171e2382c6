// The page's side of the browser build: the command line from the address's query ("?--frame-time"),
// the saves kept in IndexedDB (loaded before the game's first read), full screen and sound on the
// first touch, and the canvas following the window.
var Module = typeof Module !== 'undefined' ? Module : {};
Module.canvas = document.getElementById('canvas');
Module.arguments = (function () {
  var query = window.location.search.substring(1);
  if (!query) return [];
  return query.split('&').map(decodeURIComponent).join(' ').split(' ').filter(function (a) { return a.length; });
})();
Module.print = function (text) { console.log(text); };
Module.printErr = function (text) { console.warn(text); };
Module.setStatus = function (text) {
  var status = document.getElementById('status');
  if (status) status.style.display = text ? 'flex' : 'none';
};
// The data folder lives in IndexedDB: mounted and read back before main() runs.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  FS.mkdir('/libsdl');
  FS.mount(IDBFS, {}, '/libsdl');
  addRunDependency('quadrant-saves');
  FS.syncfs(true, function (err) {
    if (err) console.warn('quadrant: the saved data could not be read: ' + err);
    removeRunDependency('quadrant-saves');
  });
});
// A page being left or hidden may not come back: copy the data folder into IndexedDB once more.
(function () {
  function keep() {
    if (typeof FS !== 'undefined' && FS.syncfs && Module.calledRun) FS.syncfs(false, function () {});
  }
  window.addEventListener('pagehide', keep);
  document.addEventListener('visibilitychange', function () { if (document.hidden) keep(); });
})();
(function () {
  function firstTouch() {
    // On a phone or tablet a first touch asks for the whole screen, as a phone's game has it; the
    // browser may say no. The page goes full screen, not the canvas, so the canvas keeps its touch
    // rules.
    var page = document.documentElement;
    if (page.requestFullscreen && !document.fullscreenElement && /Android|iPhone|iPad|Mobile/i.test(navigator.userAgent)) {
      page.requestFullscreen({ navigationUI: 'hide' }).catch(function () {});
    }
    window.removeEventListener('touchend', firstTouch);
  }
  window.addEventListener('touchend', firstTouch);
})();
