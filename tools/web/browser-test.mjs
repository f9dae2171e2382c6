// The browser test: serves the web build on 127.0.0.1, drives Debian's headless Chromium over the
// DevTools protocol's pipe (no npm package, no debugging port), and plays the game as a phone and as a
// desktop would: the page loads with no console error, WebGL 2 is there, the shaders compile, the menu
// is drawn, a tap starts the Asteroid Field, a drag turns the ship, FIRE fires, the pause button
// pauses, and a high score saved in one page load is shown after a reload. The site's transfer: the
// first visit's compressed bytes (at most 1 MB), a second visit that fetches only the page, the web
// app manifest, the service worker starting the game with the server gone, and a new build's files
// replacing the old ones in its cache. The render scale: both battles as a phone (drawn at a scale
// below 1, the GUI at full size) and as a desktop (at 1), their median frames side by side.
//
// Usage: node browser-test.mjs WEB_BUILD_DIR OUT_DIR [DESKTOP_BINARY]
// With the desktop binary, the default battle's offscreen frame on the desktop is measured beside the
// browser's, in the same run.
// Prints one line per check and the figures; exits 1 on the first failed check.
import { spawn, execFileSync } from 'node:child_process';
import { serveSite } from './site-server.mjs';
import { readFileSync, writeFileSync, mkdirSync, existsSync, mkdtempSync, readdirSync, cpSync, rmSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { inflateSync, gzipSync, brotliCompressSync } from 'node:zlib';
import { createHash } from 'node:crypto';
import { tmpdir } from 'node:os';

const [webArg, outDir, desktopBinary] = process.argv.slice(2);
const webDir = webArg ? resolve(webArg) : '';
if (!webDir || !outDir) {
  console.error('usage: node browser-test.mjs WEB_BUILD_DIR OUT_DIR');
  process.exit(2);
}
mkdirSync(outDir, { recursive: true });

function fail(message) {
  console.error('browser test: FAILED: ' + message);
  process.exitCode = 1;
  throw new Error(message);
}
function ok(message) { console.log('browser test: ok: ' + message); }
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// --- the page's server ------------------------------------------------------------------------------
// The test stops it (to play offline) and serves a next build at the same address (the service
// worker belongs to the origin, port and all).
let server = await serveSite(webDir, 0);
const port = server.address().port;
const origin = `http://127.0.0.1:${port}`;
function stopServer() {
  server.closeAllConnections();
  return new Promise((done) => server.close(done));
}
const kHashed = /\.[0-9a-f]{16}\.[a-z]+$/;
const sentBytes = (sent) => sent.reduce((sum, r) => sum + r.bytes, 0);
const describeSent = (sent) => sent.map((r) => `${r.path} ${r.status}${r.encoding ? ' ' + r.encoding : ''} ${r.bytes}`).join(', ');

// --- Chromium over the pipe --------------------------------------------------------------------------
// One profile for the whole run; the browser is killed and started again on it to see what a killed
// browser kept.
const profile = mkdtempSync(join(tmpdir(), 'quadrant-chromium-'));
let chrome, toChrome;
let nextId = 1;
const waiting = new Map(), listeners = [];
function launchChrome() {
  chrome = spawn('/usr/bin/chromium', [
    '--headless=new', '--no-sandbox', '--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--remote-debugging-pipe', '--no-first-run', '--no-default-browser-check', '--mute-audio',
    '--autoplay-policy=no-user-gesture-required', `--user-data-dir=${profile}`, 'about:blank',
  ], { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
  toChrome = chrome.stdio[3];
  let buffered = Buffer.alloc(0);
  chrome.stdio[4].on('data', (chunk) => {
    buffered = Buffer.concat([buffered, chunk]);
    let end;
    while ((end = buffered.indexOf(0)) >= 0) {
      const message = JSON.parse(buffered.subarray(0, end).toString());
      buffered = buffered.subarray(end + 1);
      if (message.id && waiting.has(message.id)) {
        const { resolve, reject } = waiting.get(message.id);
        waiting.delete(message.id);
        message.error ? reject(new Error(JSON.stringify(message.error))) : resolve(message.result);
      } else if (message.method) {
        for (const l of listeners) l(message);
      }
    }
  });
}
// Kills the browser at once (as a phone's system kills a page) and starts it again on the profile.
async function relaunchChrome() {
  const old = chrome;
  const gone = new Promise((r) => old.once('exit', r));
  old.kill('SIGKILL');
  await gone;
  waiting.clear();
  launchChrome();
}
launchChrome();
function send(method, params = {}, sessionId) {
  const id = nextId++;
  toChrome.write(JSON.stringify({ id, method, params, ...(sessionId ? { sessionId } : {}) }) + '\0');
  return new Promise((resolve, reject) => waiting.set(id, { resolve, reject }));
}

// --- one page ---------------------------------------------------------------------------------------
// The one warning the game's page causes and cannot help: SDL's browser audio plays through a
// ScriptProcessorNode, which Chromium calls deprecated (the AudioWorklet that replaces it needs
// threads, which this build does without). Any other console error or warning fails the test.
const knownWarnings = [/ScriptProcessorNode is deprecated/];
const phoneAgent = 'Mozilla/5.0 (Linux; Android 13; Pixel 7) AppleWebKit/537.36 (KHTML, like Gecko) ' +
  'Chrome/120.0.0.0 Mobile Safari/537.36';
async function openPage({ width, height, dpr, mobile, userAgent }) {
  const { targetId } = await send('Target.createTarget', { url: 'about:blank' });
  const { sessionId } = await send('Target.attachToTarget', { targetId, flatten: true });
  const page = { sessionId, targetId, console: [], errors: [], known: [] };
  page.send = (method, params) => send(method, params, sessionId);
  listeners.push((m) => {
    if (m.sessionId !== sessionId) return;
    if (m.method === 'Runtime.consoleAPICalled') {
      const text = m.params.args.map((a) => a.value ?? a.description ?? '').join(' ');
      page.console.push(text);
      if (m.params.type === 'error' || m.params.type === 'warning') page.errors.push(text);
    } else if (m.method === 'Runtime.exceptionThrown') {
      page.errors.push(m.params.exceptionDetails.exception?.description || m.params.exceptionDetails.text);
    } else if (m.method === 'Log.entryAdded' && ['error', 'warning'].includes(m.params.entry.level)) {
      const text = m.params.entry.text + ' ' + (m.params.entry.url || '');
      if (knownWarnings.some((w) => w.test(text))) page.known.push(text);
      else page.errors.push(text);
    }
  });
  await page.send('Runtime.enable');
  await page.send('Log.enable');
  await page.send('Page.enable');
  if (userAgent) await page.send('Emulation.setUserAgentOverride', { userAgent, platform: 'Linux armv8l' });
  await page.send('Emulation.setDeviceMetricsOverride', {
    width, height, deviceScaleFactor: dpr, mobile,
    ...(mobile ? { screenOrientation: width > height ? { type: 'landscapePrimary', angle: 90 } : { type: 'portraitPrimary', angle: 0 } } : {}),
  });
  await page.send('Emulation.setTouchEmulationEnabled', { enabled: mobile, maxTouchPoints: mobile ? 5 : 1 });
  page.eval = async (expression) => {
    const r = await page.send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true });
    if (r.exceptionDetails) throw new Error(r.exceptionDetails.exception?.description || r.exceptionDetails.text);
    return r.result.value;
  };
  page.status = async () => JSON.parse(await page.eval(
    "typeof Module !== 'undefined' && Module._quadrant_status ? UTF8ToString(Module._quadrant_status()) : 'null'"));
  page.waitFor = async (what, test, timeoutMs = 20000) => {
    const start = Date.now();
    for (;;) {
      const s = await page.status().catch(() => null);
      if (s && test(s)) return s;
      if (Date.now() - start > timeoutMs) fail(`${what} (waited ${timeoutMs} ms; status ${JSON.stringify(s)}; errors ${page.errors.join(' | ')})`);
      await sleep(50);
    }
  };
  page.navigate = async (query) => {
    page.console.length = 0;
    const started = Date.now();
    await page.send('Page.navigate', { url: `${origin}/index.html${query ? '?' + query : ''}` });
    return started;
  };
  page.screenshot = async (name) => {
    const { data } = await page.send('Page.captureScreenshot', { format: 'png' });
    const png = Buffer.from(data, 'base64');
    writeFileSync(join(outDir, name), png);
    return decodePng(png);
  };
  // Touches and clicks in CSS pixels from the top left, as the page sees them.
  page.touch = async (type, points) => page.send('Input.dispatchTouchEvent', {
    type, touchPoints: points.map(([x, y], i) => ({ x, y, id: i, radiusX: 4, radiusY: 4, force: 1 })),
  });
  page.tap = async (x, y) => {
    await page.touch('touchStart', [[x, y]]);
    await sleep(80);
    await page.touch('touchEnd', []);
  };
  page.click = async (x, y) => {
    await page.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x, y });
    await page.send('Input.dispatchMouseEvent', { type: 'mousePressed', x, y, button: 'left', clickCount: 1 });
    await sleep(80);
    await page.send('Input.dispatchMouseEvent', { type: 'mouseReleased', x, y, button: 'left', clickCount: 1 });
  };
  page.press = async (x, y) => (mobile ? page.tap(x, y) : page.click(x, y));
  page.button = async (label) => {
    const s = await page.status();
    const b = (s.buttons || []).find((e) => e.label === label || e.name === label);
    if (!b) fail(`no button "${label}" on screen (buttons: ${(s.buttons || []).map((e) => e.label).join(', ')})`);
    return [(b.x0 + b.x1) / 2 / s.pixelRatio, (b.y0 + b.y1) / 2 / s.pixelRatio];
  };
  page.close = () => send('Target.closeTarget', { targetId });
  return page;
}

// A PNG from Chromium (8-bit RGB or RGBA, not interlaced) as pixels.
function decodePng(png) {
  let pos = 8, width = 0, height = 0, channels = 4;
  const idat = [];
  while (pos < png.length) {
    const length = png.readUInt32BE(pos), type = png.toString('ascii', pos + 4, pos + 8);
    const body = png.subarray(pos + 8, pos + 8 + length);
    if (type === 'IHDR') { width = body.readUInt32BE(0); height = body.readUInt32BE(4); channels = body[9] === 6 ? 4 : 3; }
    if (type === 'IDAT') idat.push(body);
    pos += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(idat));
  const stride = width * channels, pixels = Buffer.alloc(height * stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    for (let x = 0; x < stride; x++) {
      const v = raw[y * (stride + 1) + 1 + x];
      const a = x >= channels ? pixels[y * stride + x - channels] : 0;
      const b = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? pixels[(y - 1) * stride + x - channels] : 0;
      let p = v;
      if (filter === 1) p = v + a;
      else if (filter === 2) p = v + b;
      else if (filter === 3) p = v + ((a + b) >> 1);
      else if (filter === 4) {
        const pa = Math.abs(b - c), pb = Math.abs(a - c), pc = Math.abs(a + b - 2 * c);
        p = v + (pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
      }
      pixels[y * stride + x] = p & 255;
    }
  }
  return { width, height, channels, pixels };
}
// Distinct colours in a coarse sample: a blank or one-colour canvas has one or two.
function colourCount(img) {
  const seen = new Set();
  for (let y = 0; y < img.height; y += 7)
    for (let x = 0; x < img.width; x += 7) {
      const i = (y * img.width + x) * img.channels;
      seen.add((img.pixels[i] >> 4) << 8 | (img.pixels[i + 1] >> 4) << 4 | (img.pixels[i + 2] >> 4));
    }
  return seen.size;
}

// Touch targets: every button at least this many CSS pixels each way.
const kTarget = 44;
function tooSmall(status, where) {
  // (A tap area with nothing under it is drawn 0 × 0: there is nothing to tap.)
  const small = (status.buttons || []).filter((b) => b.x1 > b.x0 && b.y1 > b.y0).filter((b) => (b.x1 - b.x0) / status.pixelRatio < kTarget - 0.5 ||
                                                     (b.y1 - b.y0) / status.pixelRatio < kTarget - 0.5);
  if (small.length) {
    fail(`buttons of ${where} smaller than ${kTarget} CSS px: ` + small.map((b) =>
      `${b.label || b.name} ${((b.x1 - b.x0) / status.pixelRatio).toFixed(0)}×${((b.y1 - b.y0) / status.pixelRatio).toFixed(0)}`).join(', '));
  }
}
// Waits until an expression on the page is true.
async function waitPage(page, what, expression, timeoutMs = 10000) {
  const start = Date.now();
  for (;;) {
    if (await page.eval(expression).catch(() => false)) return;
    if (Date.now() - start > timeoutMs) fail(`${what} (waited ${timeoutMs} ms; errors ${page.errors.join(' | ')})`);
    await sleep(50);
  }
}
const v0 = (v) => v;
// --- the site's transfer --------------------------------------------------------------------------------

/// The browser's first visit (a fresh profile, `page` just drawn its first menu) and a second one.
async function firstAndSecondVisit(page) {
  // The first visit lasts until the service worker has taken the page over (its files cached).
  for (let i = 0; !(await page.eval('!!(navigator.serviceWorker && navigator.serviceWorker.controller)')); i++) {
    if (i > 300) fail('the service worker did not take the page over within 15 s');
    await sleep(50);
  }
  await sleep(300);
  const first = [...server.sent];
  const bytes = sentBytes(first);
  figures['first visit, compressed (MB)'] = +(bytes / 1e6).toFixed(3);
  const plain = first.filter((r) => r.status === 200 && !r.encoding && !r.path.endsWith('.png'));
  if (plain.length) fail(`the first visit got files uncompressed: ${describeSent(plain)}`);
  const twice = first.filter((r, i) => kHashed.test(r.path) && first.findIndex((o) => o.path === r.path) !== i);
  if (twice.length) fail(`the first visit downloaded files twice: ${describeSent(twice)}`);
  if (bytes > 1.0e6) fail(`the first visit sent ${bytes} bytes, more than 1 MB: ${describeSent(first)}`);
  // The packed data is the font, cut to the game's characters (the whole face is 0.76 MB).
  const data = readdirSync(webDir).find((f) => f.endsWith('.data'));
  const dataBytes = data ? readFileSync(join(webDir, data)).length : 0;
  figures['packed data (the cut font), uncompressed (KB)'] = +(dataBytes / 1e3).toFixed(1);
  if (!data || dataBytes > 150e3) fail(`the packed data is ${dataBytes} bytes: the page's font is not cut`);
  ok(`first visit: ${(bytes / 1e6).toFixed(3)} MB compressed (${[...new Set(first.map((r) => r.encoding).filter(Boolean))].join(', ')}), each file once`);

  // The second visit: the page is asked for again; the hashed files come from the browser's caches.
  server.sent.length = 0;
  const started = await page.navigate('');
  await page.waitFor('the menu on the second visit', (s) => s.frames >= 1 && s.scene === 'MainMenu');
  figures['phone first menu frame, second visit (ms)'] = Date.now() - started;
  await sleep(300);
  const second = [...server.sent];
  figures['second visit transfer (KB)'] = +(sentBytes(second) / 1e3).toFixed(2);
  const more = second.filter((r) => !['/', '/index.html', '/sw.js'].includes(r.path));
  if (more.length) fail(`the second visit fetched more than the page: ${describeSent(more)}`);
  if (!second.some((r) => r.path === '/index.html' || r.path === '/'))
    fail('the second visit did not ask the server for the page (a new build would go unseen)');
  ok(`second visit: only the page (${describeSent(second)})`);

  // The manifest: the game installs to the home screen, landscape and full screen, with its icons.
  const m = await page.send('Page.getAppManifest');
  if (!m.url || (m.errors || []).length) fail(`the web app manifest is missing or wrong: ${JSON.stringify(m.errors)}`);
  const manifest = JSON.parse(m.data);
  const sizes = (manifest.icons || []).map((i) => i.sizes);
  if (manifest.display !== 'fullscreen' || manifest.orientation !== 'landscape' || manifest.name !== 'Quadrant' ||
      !sizes.includes('192x192') || !sizes.includes('512x512'))
    fail(`the manifest does not make a full-screen landscape game with its icons: ${m.data}`);
  for (const icon of manifest.icons) {
    const shape = await page.eval(`fetch(${JSON.stringify(icon.src)}).then((r) => r.blob()).then(createImageBitmap)
      .then((b) => b.width + 'x' + b.height)`);
    if (shape !== icon.sizes) fail(`the icon ${icon.src} is ${shape}, not ${icon.sizes}`);
  }
  const installable = await page.send('Page.getInstallabilityErrors').catch(() => null);
  const errors = installable ? installable.installabilityErrors.map((e) => e.errorId) : ['(not asked)'];
  if (installable && errors.length) fail(`the browser would not install the game: ${errors.join(', ')}`);
  ok(`the manifest: ${manifest.display}, ${manifest.orientation}, icons ${sizes.join(' ')}; installable`);
}

/// A copy of the site as the next build would make it: its script changed (a new hashed name), the
/// page and the worker naming it, the old script gone. Returns the copy's folder and both names.
function nextBuild(site) {
  const dir = mkdtempSync(join(tmpdir(), 'quadrant-next-build-'));
  cpSync(site, dir, { recursive: true });
  const page = readFileSync(join(dir, 'index.html'), 'utf8');
  const oldScript = page.match(/index\.[0-9a-f]{16}\.js/)[0];
  const script = readFileSync(join(dir, oldScript), 'utf8') + '\n// the next build\n';
  const newScript = `index.${createHash('sha256').update(script).digest('hex').slice(0, 16)}.js`;
  for (const f of readdirSync(dir)) {
    if (f.startsWith(oldScript) || /^(index\.html|sw\.js)\.(gz|br)$/.test(f)) rmSync(join(dir, f));
  }
  writeFileSync(join(dir, newScript), script);
  writeFileSync(join(dir, newScript + '.br'), brotliCompressSync(script));
  writeFileSync(join(dir, 'index.html'), page.replace(oldScript, newScript));
  const worker = readFileSync(join(dir, 'sw.js'), 'utf8').replace(oldScript, newScript)
    .replace(/const BUILD = "([0-9a-f]+)"/, 'const BUILD = "0000$1"');
  writeFileSync(join(dir, 'sw.js'), worker);
  return { dir, oldScript, newScript };
}

/// What the service worker keeps: { cache names, the URLs kept in each }.
const keptByWorker = (page) => page.eval(`caches.keys().then((names) => Promise.all(names.map((n) =>
  caches.open(n).then((c) => c.keys()).then((ks) => [n, ks.map((k) => new URL(k.url).pathname)]))))
  .then((pairs) => JSON.stringify(pairs))`).then(JSON.parse);

/// Both battles as a phone and as a desktop: the median frame over a few seconds (after the render scale
/// has had time to settle), game time against real time, the render scale and the scene's size.
async function battleFrames(v, scene) {
  const page = await openPage(v);
  await page.navigate(`--scene ${scene}`);
  await page.waitFor(`${v.name}: ${scene} starts from the address`, (s) => s.scene === scene && s.ship && s.frames >= 2, 30000);
  await sleep(3000);
  await page.eval(`window.quadrantFrameTimes = []; (function tick(t) { quadrantFrameTimes.push(t);
    requestAnimationFrame(tick); })(performance.now())`);
  const at = () => page.eval(`JSON.stringify({ now: performance.now(), status: JSON.parse(UTF8ToString(Module._quadrant_status())) })`).then(JSON.parse);
  const a = await at();
  await sleep(4000);
  const b = await at();
  const stamps = await page.eval('quadrantFrameTimes');
  const gaps = stamps.slice(1).map((t, i) => t - stamps[i]).sort((x, y) => x - y);
  const median = gaps.length ? gaps[Math.floor(gaps.length / 2)] : Infinity;
  const pace = (b.status.time - a.status.time) / ((b.now - a.now) / 1000);
  const shot = await page.screenshot(`${v.name}-${scene}-frames.png`);
  if (page.errors.length) fail(`${v.name}: console errors in ${scene}: ${page.errors.join(' | ')}`);
  await page.close();
  return { median, pace, scale: b.status.renderScale, scene: [b.status.sceneWidth, b.status.sceneHeight],
           canvas: [b.status.width, b.status.height], shot };
}

// --- the checks ---------------------------------------------------------------------------------------
const viewports = [
  { name: 'phone', width: 915, height: 412, dpr: 2.625, mobile: true, userAgent: phoneAgent },
  { name: 'desktop', width: 1280, height: 720, dpr: 1, mobile: false },
];
const figures = {};
try {
  for (const v of viewports) {
    const page = await openPage(v);
    server.sent.length = 0;
    const started = await page.navigate('');
    const menu = await page.waitFor('the menu draws its first frame', (s) => s.frames >= 1 && s.scene === 'MainMenu');
    figures[`${v.name} first menu frame (ms)`] = Date.now() - started;
    if (v === viewports[0]) await firstAndSecondVisit(page);  // the browser's first page
    if (!(await page.eval("!!document.getElementById('canvas').getContext('webgl2')"))) fail(`${v.name}: no WebGL 2 context`);
    if (menu.mousePresent === v.mobile) fail(`${v.name}: ${v.mobile ? 'a touch screen plays with the mouse' : 'a desktop page plays by touch'}`);
    if (!menu.rendererReady) fail(`${v.name}: shaders did not all compile and link: ${page.errors.join(' | ')}`);
    ok(`${v.name}: WebGL 2, every shader compiled and linked`);
    await page.waitFor('the menu has drawn a few frames', (s) => s.frames >= 5);
    const shot = await page.screenshot(`${v.name}-menu.png`);
    if (colourCount(shot) < 20) fail(`${v.name}: the menu looks blank`);
    if (!menu.labels.includes('QUADRANT')) fail(`${v.name}: the menu's title is not shown (${menu.labels.join(', ')})`);
    ok(`${v.name}: the menu is drawn (${shot.width} × ${shot.height}), with its title`);
    if (v.mobile) {
      // The Graphics panel offers the render scale on a phone too (where there is no resolution).
      await page.press(...(await page.button('SettingsButton')));
      await page.waitFor('the Settings panel', (s) => (s.buttons || []).some((b) => b.name === 'GraphicsButton'));
      await page.press(...(await page.button('GraphicsButton')));
      await page.waitFor('the Graphics panel offers the render scale', (s) => s.labels.includes('Render scale'));
      await sleep(300);
      await page.screenshot(`${v.name}-graphics.png`);
      // Back goes one level: Graphics to Settings, Settings to the main menu.
      await page.press(...(await page.button('BackButton')));
      await page.waitFor('back on the Settings panel', (s) => (s.buttons || []).some((b) => b.name === 'GraphicsButton'));
      await page.press(...(await page.button('BackButton')));
      await page.waitFor('back on the menu', (s) => (s.buttons || []).some((b) => b.label === 'ASTEROID FIELD'));
      ok(`${v.name}: the Graphics panel offers the render scale`);
    }

    if (v.mobile) tooSmall(menu, 'the menu');
    const [bx, by] = await page.button('ASTEROID FIELD');
    await page.press(bx, by);
    await page.waitFor('a tap on ASTEROID FIELD starts the battle', (s) => s.scene === 'MainGame' && s.ship);
    ok(`${v.name}: the Asteroid Field started`);
    if (v.mobile) {
      await waitPage(page, 'a phone\'s first tap makes the page full screen', '!!document.fullscreenElement');
      ok(`${v.name}: the first tap made the page full screen`);
    }
    await sleep(500);
    const before = await page.status();
    if (v.mobile) {
      // The left thumb drags up and to the right; the right holds FIRE.
      const [fx, fy] = await page.button('FIRE');
      const x0 = v.width * 0.2, y0 = v.height * 0.6;
      await page.touch('touchStart', [[x0, y0], [fx, fy]]);
      for (let i = 1; i <= 10; i++) {
        await page.touch('touchMove', [[x0 + i * 6, y0 - i * 6], [fx, fy]]);
        await sleep(40);
      }
      await sleep(700);
      await page.touch('touchEnd', []);
    } else {
      await page.click(v.width / 2, v.height / 2);  // the first click locks the pointer
      await page.send('Input.dispatchMouseEvent', { type: 'mousePressed', x: v.width / 2, y: v.height / 2, button: 'left', clickCount: 1 });
      // The mouse steers by its motion (movementX/Y), which the protocol's synthetic moves leave at 0:
      // the page gets the moves a real mouse would send.
      for (let i = 1; i <= 10; i++) {
        await page.eval(`document.getElementById('canvas').dispatchEvent(new MouseEvent('mousemove', {
          bubbles: true, clientX: ${v.width / 2 + i * 8}, clientY: ${v.height / 2 - i * 8},
          movementX: 8, movementY: -8, buttons: 1 }))`);
        await sleep(40);
      }
      await sleep(700);
      await page.send('Input.dispatchMouseEvent', { type: 'mouseReleased', x: v.width / 2, y: v.height / 2, button: 'left', clickCount: 1 });
    }
    const after = await page.status();
    const turned = before.ship.forward.reduce((sum, c, i) => sum + c * after.ship.forward[i], 0);
    if (!(turned < 0.9995)) fail(`${v.name}: the drag did not turn the ship (forward ${before.ship.forward} → ${after.ship.forward})`);
    if (!(after.ship.nextFire > before.ship.nextFire)) fail(`${v.name}: FIRE fired nothing`);
    ok(`${v.name}: the ship turned (cos ${turned.toFixed(4)}) and fired`);
    await page.screenshot(`${v.name}-battle.png`);
    if (v.mobile) {
      tooSmall(await page.status(), 'the battle');
      ok(`${v.name}: every button of the menu and the battle is at least ${kTarget} CSS px each way`);
    }

    if (v.mobile) {
      const [px, py] = await page.button('II');
      await page.tap(px, py);
    } else {
      await page.send('Input.dispatchKeyEvent', { type: 'keyDown', key: 'Escape', code: 'Escape', windowsVirtualKeyCode: 27 });
      await page.send('Input.dispatchKeyEvent', { type: 'keyUp', key: 'Escape', code: 'Escape', windowsVirtualKeyCode: 27 });
    }
    const paused = await page.waitFor('the pause button pauses', (s) => s.timeScale === 0);
    const t0 = paused.time;
    await sleep(400);
    if ((await page.status()).time !== t0) fail(`${v.name}: game time ran on while paused`);
    ok(`${v.name}: paused, and game time stands still`);
    if (v.mobile) tooSmall(paused, 'the pause panel');
    await page.screenshot(`${v.name}-paused.png`);

    // Frame time of the running battle, measured by the page over two seconds.
    const [rx, ry] = await page.button('ResumeButton');
    await page.press(rx, ry);
    await page.waitFor('the battle resumes', (s) => s.timeScale > 0);
    const f0 = await page.status();
    await sleep(2000);
    const f1 = await page.status();
    figures[`${v.name} battle frame (ms)`] = +(2000 / Math.max(1, f1.frames - f0.frames)).toFixed(2);

    if (v.mobile) {
      // Full screen lost (a tab switch drops it): the next touch asks for it again.
      await page.eval('document.exitFullscreen()');
      await waitPage(page, 'full screen is left', '!document.fullscreenElement');
      await page.tap(v.width / 2, v.height * 0.3);
      await waitPage(page, 'the next touch after full screen was lost asks for it again', '!!document.fullscreenElement');
      ok(`${v.name}: full screen lost, and asked for again by the next touch`);
      // A touch the browser has made uncancellable (as it makes them in full screen, or while it
      // scrolls) is passed over by the game, not cancelled: cancelling it is what logs "Ignored
      // attempt to cancel a touchstart event with cancelable=false". (Chromium logs that only for
      // the browser's own touches, and the protocol's are cancellable, so the test counts the
      // attempts themselves, on touches made uncancellable.)
      const attempts = await page.eval(`(() => {
        let attempts = 0;
        const cancel = Event.prototype.preventDefault;
        Event.prototype.preventDefault = function () {
          if (this instanceof TouchEvent && !this.cancelable) attempts++;
          return cancel.call(this);
        };
        const canvas = document.getElementById('canvas');
        const touch = new Touch({ identifier: 77, target: canvas, clientX: ${v.width / 2}, clientY: ${v.height * 0.3} });
        for (const type of ['touchstart', 'touchend']) {
          canvas.dispatchEvent(new TouchEvent(type, { bubbles: true, cancelable: false, view: window,
            touches: type === 'touchstart' ? [touch] : [], targetTouches: type === 'touchstart' ? [touch] : [],
            changedTouches: [touch] }));
        }
        Event.prototype.preventDefault = cancel;
        return attempts;
      })()`);
      if (attempts) fail(`${v.name}: the game tried to cancel ${attempts} touch events that cannot be cancelled`);
      ok(`${v.name}: touches that cannot be cancelled are passed over, not cancelled`);
      await sleep(200);
    }
    if (page.errors.length) fail(`${v.name}: console errors or warnings: ${page.errors.join(' | ')}`);
    ok(`${v.name}: no console error or warning` + (page.known.length ? ` (but the audio's known one: ${page.known.length}×)` : ''));
    await page.close();
  }

  // A phone types into the cheat field: a tap on it focuses the page's own input (the phone's
  // keyboard opens for it), what is typed reaches the field, Enter takes the phrase and closes the
  // input, and a tap elsewhere closes it too.
  {
    const page = await openPage(viewports[0]);
    await page.navigate('');
    await page.waitFor('the menu', (s) => s.frames >= 2 && s.scene === 'MainMenu');
    const [cx, cy] = await page.button('CheatsButton');
    await page.tap(cx, cy);
    const withField = await page.waitFor('the cheat panel shows its field', (s) => (s.fields || []).some((f) => f.name === 'CheatInput'));
    const field = withField.fields.find((f) => f.name === 'CheatInput');
    tooSmall(withField, 'the menu with its cheat panel');
    if ((field.y1 - field.y0) / withField.pixelRatio < kTarget - 0.5) fail('the cheat field is smaller than a thumb');
    const fx = (field.x0 + field.x1) / 2 / withField.pixelRatio, fy = (field.y0 + field.y1) / 2 / withField.pixelRatio;
    if ((await page.eval("!!document.activeElement && document.activeElement.tagName === 'INPUT'"))) fail('an input is focused before any tap on a field');
    await page.tap(fx, fy);
    await page.waitFor('a tap on the cheat field opens the page\'s keyboard on it', (s) => s.keyboard && s.keyboard.field === 'CheatInput');
    await waitPage(page, 'the page\'s input is focused (the phone\'s keyboard opens for it)', "document.activeElement && document.activeElement.id === 'quadrant-text'");
    await page.send('Input.insertText', { text: 'Big Comet' });
    await page.waitFor('the typed phrase reaches the field', (s) => s.keyboard && s.keyboard.text === 'Big Comet');
    await page.screenshot('phone-keyboard.png');
    await page.send('Input.dispatchKeyEvent', { type: 'keyDown', key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13 });
    await page.send('Input.dispatchKeyEvent', { type: 'keyUp', key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13 });
    await page.waitFor('Enter takes the phrase and closes the keyboard', (s) => !s.keyboard && s.labels.some((l) => /High Powered Weapons on/.test(l)));
    if (await page.eval("document.activeElement && document.activeElement.id === 'quadrant-text'")) fail('the page\'s input stays focused after Enter');
    await page.tap(fx, fy);
    await page.waitFor('a second tap opens it again', (s) => s.keyboard && s.keyboard.field === 'CheatInput');
    await page.tap(v0(viewports[0]).width * 0.5, 40);
    await page.waitFor('a tap elsewhere closes it', (s) => !s.keyboard);
    const [clx, cly] = await page.button('ClearCheatsButton');
    await page.tap(clx, cly);
    await page.waitFor('the cheats are cleared', (s) => s.labels.some((l) => /Cheats cleared/.test(l)));
    if (page.errors.length) fail(`keyboard: console errors or warnings: ${page.errors.join(' | ')}`);
    ok('phone: a tap on the cheat field opens the keyboard; typing, Enter and a tap elsewhere reach the game');
    await page.close();
  }

  // The page's word: the game's end and every refused option leave a message and "Play again",
  // never a black page; a malformed address is said so; a key with a space can be given.
  {
    const page = await openPage(viewports[0]);
    const message = async (what) => {
      await waitPage(page, what, "!!document.getElementById('quadrant-message')", 20000);
      return JSON.parse(await page.eval(`JSON.stringify({
        title: document.getElementById('quadrant-message-title').textContent,
        text: (document.getElementById('quadrant-message-text') || {}).textContent || '',
        again: (document.getElementById('quadrant-play-again') || {}).textContent || '',
        elements: document.querySelectorAll('#quadrant-message *').length })`));
    };
    await page.navigate('--frames 20');
    const ended = await message('the page speaks when the game has run its frames');
    if (ended.again !== 'Play again') fail(`the end message has no "Play again" (${JSON.stringify(ended)})`);
    await page.screenshot('phone-end-message.png');
    await page.eval("document.getElementById('quadrant-play-again').click()");
    await page.waitFor('"Play again" starts the game again', (s) => s.frames >= 2 && s.scene === 'MainMenu');
    const [ex, ey] = await page.button('ExitButton');
    await page.tap(ex, ey);
    const exited = await message('the page speaks when the menu\'s Exit ends the game');
    if (ended.title !== exited.title || exited.again !== 'Play again') fail(`Exit leaves ${JSON.stringify(exited)}`);
    const refused = [
      ['scene=Nope', /unknown option 'scene=Nope'/],
      ['--scene&Nope', /unknown scene 'Nope'/],
      ['--frames&-1', /--frames needs a positive whole number/],
      ['--set&Volume=abc', /setting 'Volume' needs/],
      ['--width&100', /--width needs a size in pixels/],
      ['%E0%A4%A', /address could not be read/],
      ['--scene&%3Cb%3Ebold%3C%2Fb%3E%3Cimg%20src%3Dx%3E', /unknown scene '<b>bold<\/b><img src=x>'/],
    ];
    for (const [query, says] of refused) {
      await page.navigate(query);
      const m = await message(`the page says why "?${query}" was refused`);
      if (m.title !== 'Quadrant could not start' || !says.test(m.text) || m.again !== 'Play again')
        fail(`"?${query}" is refused with ${JSON.stringify(m)}`);
      if (m.elements !== 3) fail(`"?${query}": the message's text made elements of its own (${m.elements})`);
    }
    if (page.errors.some((e) => /URIError|Uncaught/.test(e))) fail(`a malformed address threw: ${page.errors.join(' | ')}`);
    await page.eval("document.getElementById('quadrant-play-again').click()");
    const fresh = await page.waitFor('"Play again" after a refusal starts from the plain address', (s) => s.frames >= 2);
    if (fresh.scene !== 'MainMenu' || (await page.eval('location.search')) !== '') fail('"Play again" kept the refused address');
    await page.navigate('--set&HUD%20scale=1.5&--scene MainGame');
    const spaced = await page.waitFor('a key with a space is taken from the address', (s) => s.scene === 'MainGame' && s.frames >= 2);
    if (await page.eval("!!document.getElementById('quadrant-message')")) fail('"--set&HUD%20scale=1.5" was refused');
    ok(`the page says when the game ends and why options were refused (${refused.length} cases), with "Play again"; a key with a space is read (${spaced.scene})`);
    await page.close();
  }

  // A phone held upright: a prompt to turn it, over a battle that pauses.
  {
    const upright = { ...viewports[0], width: 412, height: 915 };
    const page = await openPage(upright);
    await page.navigate('');
    await page.waitFor('the menu upright', (s) => s.frames >= 5 && s.scene === 'MainMenu');
    await waitPage(page, 'a phone held upright is asked to turn', "getComputedStyle(document.getElementById('quadrant-turn')).display === 'flex'");
    await page.screenshot('phone-portrait-menu.png');
    await page.navigate('--scene MainGame');
    await page.waitFor('the battle behind the prompt pauses', (s) => s.scene === 'MainGame' && s.frames >= 5 && s.timeScale === 0, 20000);
    await page.screenshot('phone-portrait-battle.png');
    await page.send('Emulation.setDeviceMetricsOverride', { width: 915, height: 412, deviceScaleFactor: upright.dpr, mobile: true,
      screenOrientation: { type: 'landscapePrimary', angle: 90 } });
    await waitPage(page, 'turned sideways, the prompt goes', "getComputedStyle(document.getElementById('quadrant-turn')).display === 'none'");
    ok('phone upright: a prompt to turn it, and the battle behind it paused');
    await page.close();
  }

  // Saves last: a high score stored in one load is shown after a reload.
  {
    const page = await openPage(viewports[1]);
    await page.navigate('--set HighScore=0');
    await page.waitFor('the menu', (s) => s.frames >= 2);
    const record = 1000 + Math.floor(Math.random() * 9000);
    // The same store and save a kill past the record makes.
    await page.eval(`Module._quadrant_test_set_high_score(${record})`);
    for (let i = 0; i < 100 && (await page.eval('Module.quadrantCopiesPending || 0')) > 0; i++) await sleep(50);
    await page.navigate('');
    const s = await page.waitFor('the menu after a reload', (st) => st.frames >= 2 && st.scene === 'MainMenu');
    if (s.highScore !== record) fail(`the high score ${record} saved before the reload reads ${s.highScore} after it`);
    ok(`a high score saved in one page load (${record}) is there after a reload`);
    await page.close();
  }

  // A settings change goes into IndexedDB by itself, not only with the data folder's next whole
  // copy: with that copy held back, a browser killed once the change's own write is done keeps it.
  // Then, as figures, how long the change's own write takes, beside the whole copy it waited for.
  {
    let page = await openPage(viewports[1]);
    await page.navigate('');
    await page.waitFor('the menu', (s) => s.frames >= 2 && s.scene === 'MainMenu');
    await page.eval('FS.syncfs = function () {}, 0');  // the whole folder's copy never runs
    const record = 10000 + Math.floor(Math.random() * 9000);
    await page.eval(`Module._quadrant_test_set_high_score(${record})`);
    for (let i = 0; i < 100 && (await page.eval('Module.quadrantFilesPending || 0')) > 0; i++) await sleep(20);
    await relaunchChrome();
    const reopened = async () => {
      page = await openPage(viewports[1]);
      await page.navigate('');
      return page.waitFor('the menu after the browser was killed', (s) => s.frames >= 2 && s.scene === 'MainMenu');
    };
    const after = await reopened();
    if (after.highScore !== record) fail(`a setting changed just before the browser was killed was lost (${record} reads ${after.highScore})`);
    ok(`a setting changed (${record}) reached IndexedDB by itself, and a killed browser kept it`);
    // How long a change takes to be in IndexedDB by its own write, and by the folder's whole copy
    // (what it waited for before): the median of five changes, in milliseconds.
    const own = [], whole = [];
    for (let t = 0; t < 5; t++) {
      const [a, b] = await page.eval(`new Promise((resolve) => {
        const start = performance.now();
        let mine = null, copy = null;
        Module._quadrant_test_set_high_score(${30000 + t});
        const poll = () => {
          const now = performance.now();
          if (mine === null && !(Module.quadrantFilesPending > 0)) mine = now - start;
          if (copy === null && !(Module.quadrantCopiesPending > 0)) copy = now - start;
          if (mine !== null && copy !== null) resolve([mine, copy]); else setTimeout(poll, 1);
        };
        poll();
      })`);
      own.push(a);
      whole.push(b);
      await sleep(100);
    }
    const median = (xs) => +xs.sort((x, y) => x - y)[2].toFixed(1);
    figures['a settings change in IndexedDB by its own write (ms)'] = median(own);
    figures['a settings change in IndexedDB by the folder\'s whole copy (ms)'] = median(whole);
    await relaunchChrome();
    if ((await reopened()).highScore !== 30004) fail('the last of five settings changes was lost by a browser killed once they were written');
  }

  // The render scale: each battle as a phone and as a desktop, one after the other in the same run.
  for (const scene of ['MainGame', 'OrbitalPlatform']) {
    const phone = await battleFrames(viewports[0], scene);
    const desktop = await battleFrames(viewports[1], scene);
    const ratio = phone.median / desktop.median;
    figures[`${scene} median frame, phone / desktop (ms)`] = `${phone.median.toFixed(1)} / ${desktop.median.toFixed(1)}`;
    figures[`${scene} frame ratio phone/desktop`] = +ratio.toFixed(2);
    figures[`${scene} phone render scale (scene of canvas)`] =
      `${phone.scale.toFixed(3)} (${phone.scene.join('×')} of ${phone.canvas.join('×')})`;
    figures[`${scene} game time / real time, phone / desktop`] = `${phone.pace.toFixed(3)} / ${desktop.pace.toFixed(3)}`;
    // The phone's dense screen draws its scene with fewer pixels, its GUI at full size; the desktop
    // draws at 1.
    if (!(phone.scale < 1) || !(phone.scene[0] < phone.canvas[0]) || phone.shot.width !== phone.canvas[0])
      fail(`${scene}: the phone's scene is drawn at full density (scale ${phone.scale}, scene ${phone.scene}, canvas ${phone.canvas})`);
    if (desktop.scale !== 1 || desktop.scene[0] !== desktop.canvas[0])
      fail(`${scene}: the desktop's scene is not drawn at scale 1 (scale ${desktop.scale}, scene ${desktop.scene})`);
    // Timing on a shared host moves; only a phone frame far slower than the desktop's fails.
    if (!(ratio <= 2.5)) fail(`${scene}: the phone's median frame is ${ratio.toFixed(2)} times the desktop's`);
    ok(`${scene}: the phone draws its scene at ${phone.scale.toFixed(3)} (frame ${ratio.toFixed(2)}× the desktop's), the desktop at 1`);
  }

  // The site's size on disk, before compression.
  let raw = 0;
  for (const f of readdirSync(webDir)) if (!/\.(gz|br)$/.test(f)) raw += readFileSync(join(webDir, f)).length;
  figures['site, uncompressed (MB)'] = +(raw / 1e6).toFixed(2);

  // A next build served at the same address: its worker takes over and only its files stay kept.
  const next = nextBuild(webDir);
  server.site = resolve(next.dir);
  {
    const page = await openPage(viewports[1]);
    await page.navigate('');
    await page.waitFor('the next build starts', (st) => st.frames >= 2 && st.scene === 'MainMenu');
    // The browser looks for a new worker after navigations, when it sees fit; the test asks at once
    // (and again while it waits), as a browser would.
    const askForUpdate = () => Promise.race([sleep(5000), page.eval(`navigator.serviceWorker.getRegistration()
      .then((r) => r.update()).then(() => 'ok', (e) => String(e))`)]);
    let kept = [];
    await sleep(1000);  // the page's own registration settles first
    const since = Date.now();
    for (let asked = 0; ; ) {
      if (Date.now() - since >= asked * 5000) {
        await askForUpdate();
        asked++;
      }
      kept = await keptByWorker(page);
      const ours = kept.filter(([n]) => n.startsWith('quadrant-'));
      if (ours.length === 1 && ours[0][1].includes('/' + next.newScript)) break;
      if (Date.now() - since > 90000) fail(`the next build's files did not replace the old ones within 90 s: ${JSON.stringify(kept)}`);
      await sleep(100);
    }
    figures['a next build taking over the worker (ms)'] = Date.now() - since;
    if (kept.some(([, urls]) => urls.includes('/' + next.oldScript))) fail(`the old build's script is still kept`);
    ok(`a new build's files replace the old ones (${kept[0][0]}: ${kept[0][1].length} files)`);
    await page.close();
  }
  // Offline: the server is gone, and the game (the next build, kept a moment ago) starts from the
  // service worker's cache, as an installed game starts from the home screen (the manifest's
  // start_url).
  await stopServer();
  {
    const page = await openPage(viewports[0]);
    const started = Date.now();
    await page.send('Page.navigate', { url: `${origin}/` });
    const s = await page.waitFor('the game starts offline from the service worker',
                                 (st) => st.frames >= 5 && st.scene === 'MainMenu', 30000);
    figures['offline start, first menu frame (ms)'] = Date.now() - started;
    const shot = await page.screenshot('offline-start.png');
    if (colourCount(shot) < 20 || !s.labels.includes('QUADRANT')) fail('the offline start does not draw the menu');
    if (page.errors.length) fail(`console errors offline: ${page.errors.join(' | ')}`);
    ok('offline: with no server the game starts from the service worker and draws its menu');
    await page.close();
  }

  rmSync(next.dir, { recursive: true, force: true });

  if (desktopBinary) {
    // The desktop's offscreen frame of the same battle at 1280 × 720: the time of 360 frames less
    // that of 60 (start-up and the scene's build cancel out), over 300.
    const timed = (frames) => {
      const data = mkdtempSync(join(tmpdir(), 'quadrant-desktop-'));
      const start = process.hrtime.bigint();
      execFileSync(desktopBinary, ['--offscreen', '--scene', 'MainGame', '--frames', String(frames), '--width', '1280',
                                   '--height', '720', '--seed', '3', '--data-dir', data],
                   { env: { ...process.env, SDL_AUDIODRIVER: 'dummy' }, stdio: 'ignore' });
      return Number(process.hrtime.bigint() - start) / 1e6;
    };
    figures['desktop offscreen battle frame, same machine (ms)'] = +((timed(360) - timed(60)) / 300).toFixed(2);
  }
  console.log('browser test: passed');
} catch (e) {
  if (!process.exitCode) { console.error('browser test: FAILED: ' + e.message); process.exitCode = 1; }
} finally {
  for (const [k, val] of Object.entries(figures)) console.log(`browser test: figure: ${k} = ${val}`);
  chrome.kill('SIGKILL');
  server.close();
}
