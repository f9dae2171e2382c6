// The browser test: serves the web build on 127.0.0.1, drives Debian's headless Chromium over the
// DevTools protocol's pipe (no npm package, no debugging port), and plays the game as a phone and as a
// desktop would: the page loads with no console error, WebGL 2 is there, the shaders compile, the menu
// is drawn, a tap starts the Asteroid Field, a drag turns the ship, FIRE fires, the pause button
// pauses, and a high score saved in one page load is shown after a reload.
//
// Usage: node browser-test.mjs WEB_BUILD_DIR OUT_DIR [DESKTOP_BINARY]
// With the desktop binary, the default battle's offscreen frame on the desktop is measured beside the
// browser's, in the same run.
// Prints one line per check and the figures; exits 1 on the first failed check.
import { spawn, execFileSync } from 'node:child_process';
import { serveSite } from './site-server.mjs';
import { readFileSync, writeFileSync, mkdirSync, existsSync, mkdtempSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { inflateSync, gzipSync } from 'node:zlib';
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
const server = await serveSite(webDir, 0);
const origin = `http://127.0.0.1:${server.address().port}`;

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

// --- the checks ---------------------------------------------------------------------------------------
const viewports = [
  { name: 'phone', width: 915, height: 412, dpr: 2.625, mobile: true, userAgent: phoneAgent },
  { name: 'desktop', width: 1280, height: 720, dpr: 1, mobile: false },
];
const figures = {};
try {
  for (const v of viewports) {
    const page = await openPage(v);
    const started = await page.navigate('');
    const menu = await page.waitFor('the menu draws its first frame', (s) => s.frames >= 1 && s.scene === 'MainMenu');
    figures[`${v.name} first menu frame (ms)`] = Date.now() - started;
    if (!(await page.eval("!!document.getElementById('canvas').getContext('webgl2')"))) fail(`${v.name}: no WebGL 2 context`);
    if (menu.mousePresent === v.mobile) fail(`${v.name}: ${v.mobile ? 'a touch screen plays with the mouse' : 'a desktop page plays by touch'}`);
    if (!menu.rendererReady) fail(`${v.name}: shaders did not all compile and link: ${page.errors.join(' | ')}`);
    ok(`${v.name}: WebGL 2, every shader compiled and linked`);
    await page.waitFor('the menu has drawn a few frames', (s) => s.frames >= 5);
    const shot = await page.screenshot(`${v.name}-menu.png`);
    if (colourCount(shot) < 20) fail(`${v.name}: the menu looks blank`);
    if (!menu.labels.includes('QUADRANT')) fail(`${v.name}: the menu's title is not shown (${menu.labels.join(', ')})`);
    ok(`${v.name}: the menu is drawn (${shot.width} × ${shot.height}), with its title`);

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

  // Download size.
  let raw = 0, gz = 0;
  for (const f of ['index.html', 'index.js', 'index.wasm', 'index.data']) {
    const p = join(webDir, f);
    if (!existsSync(p)) continue;
    const bytes = readFileSync(p);
    raw += bytes.length;
    gz += gzipSync(bytes, { level: 9 }).length;
  }
  figures['download (MB)'] = +(raw / 1e6).toFixed(2);
  figures['download gzip (MB)'] = +(gz / 1e6).toFixed(2);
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
  for (const [k, val] of Object.entries(figures)) console.log(`browser test: figure: ${k} = ${val}`);
  console.log('browser test: passed');
} catch (e) {
  if (!process.exitCode) { console.error('browser test: FAILED: ' + e.message); process.exitCode = 1; }
} finally {
  chrome.kill('SIGKILL');
  server.close();
}
