// The page's side of the browser build: the saves kept in IndexedDB (loaded before the game's first
// read) and the console; the rest of the page (the address's query, messages, full screen, the
// phone's keyboard) is web/page.js.
var Module = typeof Module !== 'undefined' ? Module : {};
Module.canvas = document.getElementById('canvas');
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
// The command line, the page's word at the end, full screen, the phone's keyboard: web/page.js.
QuadrantPage.install(Module);
