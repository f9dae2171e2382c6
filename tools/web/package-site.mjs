// Makes the site a player is served from what emscripten linked: every file but the page gets a name
// that carries a hash of its bytes (index.<hash>.js, .wasm, .data, the icons, the manifest), so that a
// server may let browsers keep them for good; the page (index.html, which names them) and the service
// worker (sw.js) keep their names and are asked for anew. Beside each file that compresses, its
// gzip (.gz) and brotli (.br) forms, made once here, so that the server sends them as they are.
//
// Usage: node package-site.mjs LINKED_DIR SITE_DIR WEB_DIR
//   LINKED_DIR: emscripten's index.html, index.js, index.wasm, index.data
//   SITE_DIR:   made anew (its old files go)
//   WEB_DIR:    the checkout's web/ (sw.js, install.js)
// Exits 1 with a message when emscripten's output is not as expected.
import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync, mkdirSync, rmSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync, brotliCompressSync, constants } from 'node:zlib';
import { drawIcon } from './icon.mjs';

const [linked, site, web] = process.argv.slice(2);
if (!linked || !site || !web) {
  console.error('usage: node package-site.mjs LINKED_DIR SITE_DIR WEB_DIR');
  process.exit(2);
}
function fail(message) {
  console.error('quadrant: packaging the site: ' + message);
  process.exit(1);
}

/// `base`.<first 16 hex digits of the bytes' SHA-256>.`ext`
const hashed = (base, ext, bytes) => `${base}.${createHash('sha256').update(bytes).digest('hex').slice(0, 16)}.${ext}`;
/// `text` with `from` replaced by `to`, where `from` must occur exactly once.
function replaceOnce(text, from, to, where) {
  const at = text.indexOf(from);
  if (at < 0 || text.indexOf(from, at + 1) >= 0) fail(`${where} does not name ${JSON.stringify(from)} exactly once`);
  return text.slice(0, at) + to + text.slice(at + from.length);
}

const files = new Map();  // site name -> bytes
const read = (name) => readFileSync(join(linked, name));

// The WebAssembly and the packed data, then the script that names them.
const wasm = read('index.wasm'), data = read('index.data');
const wasmName = hashed('index', 'wasm', wasm), dataName = hashed('index', 'data', data);
files.set(wasmName, wasm).set(dataName, data);
let script = read('index.js').toString();
script = replaceOnce(script, 'wasmBinaryFile="index.wasm"', `wasmBinaryFile="${wasmName}"`, 'index.js');
script = replaceOnce(script, 'REMOTE_PACKAGE_BASE="index.data"', `REMOTE_PACKAGE_BASE="${dataName}"`, 'index.js');
const scriptName = hashed('index', 'js', script);
files.set(scriptName, Buffer.from(script));

// The icons and the manifest: the game installs to the home screen, landscape and full screen.
const icons = [];
for (const [size, purpose] of [[192, 'any'], [512, 'any'], [512, 'maskable']]) {
  const png = drawIcon(size, purpose === 'maskable');
  const name = hashed(`icon-${size}${purpose === 'maskable' ? '-maskable' : ''}`, 'png', png);
  files.set(name, png);
  icons.push({ src: name, sizes: `${size}x${size}`, type: 'image/png', purpose });
}
const manifest = JSON.stringify({
  name: 'Quadrant', short_name: 'Quadrant', description: 'Space combat between four teams',
  id: './', start_url: './', scope: './', display: 'fullscreen', orientation: 'landscape',
  background_color: '#05060c', theme_color: '#05060c', icons,
}, null, 1);
const manifestName = hashed('manifest', 'webmanifest', manifest);
files.set(manifestName, Buffer.from(manifest));

// The page: the hashed script, the manifest and icon links, and the worker's registration.
let page = read('index.html').toString();
page = replaceOnce(page, 'src="index.js"', `src="${scriptName}"`, 'index.html');
page = page.replace(/<link rel="icon"[^>]*>\n?/, '');
const install = readFileSync(join(web, 'install.js')).toString();
page = replaceOnce(page, '</head>',
  `<link rel="manifest" href="${manifestName}">\n<link rel="icon" href="${icons[0].src}">\n` +
  `<link rel="apple-touch-icon" href="${icons[0].src}">\n<meta name="theme-color" content="#05060c">\n` +
  `<script>\n${install}</script>\n</head>`, 'index.html');
files.set('index.html', Buffer.from(page));

// The worker, with the build's files (every hashed name; a new build is a new worker).
const kept = [...files.keys()].filter((n) => n !== 'index.html');
const build = createHash('sha256').update(kept.join('\n')).digest('hex').slice(0, 16);
let worker = readFileSync(join(web, 'sw.js')).toString();
worker = replaceOnce(worker, "'@BUILD@'", JSON.stringify(build), 'web/sw.js');
worker = replaceOnce(worker, '@FILES@', JSON.stringify(kept), 'web/sw.js');
files.set('sw.js', Buffer.from(worker));

// Written anew: no file of an earlier build stays.
mkdirSync(site, { recursive: true });
for (const old of readdirSync(site)) rmSync(join(site, old), { recursive: true, force: true });
const compressible = /\.(html|js|wasm|data|webmanifest)$/;
let raw = 0, gz = 0, br = 0;
for (const [name, bytes] of files) {
  writeFileSync(join(site, name), bytes);
  raw += bytes.length;
  if (!compressible.test(name)) {
    gz += bytes.length;
    br += bytes.length;
    continue;
  }
  const g = gzipSync(bytes, { level: 9 });
  const b = brotliCompressSync(bytes, { params: { [constants.BROTLI_PARAM_QUALITY]: 11,
                                                  [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length } });
  writeFileSync(join(site, name + '.gz'), g);
  writeFileSync(join(site, name + '.br'), b);
  gz += g.length;
  br += b.length;
}
console.log(`quadrant: the site in ${site}: ${(raw / 1e6).toFixed(2)} MB, gzip ${(gz / 1e6).toFixed(2)} MB, ` +
            `brotli ${(br / 1e6).toFixed(2)} MB`);
