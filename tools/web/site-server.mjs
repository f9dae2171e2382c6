// The web build's files over HTTP on 127.0.0.1 only (never on other interfaces): for ./play --web and
// the browser test. Paths outside the site's folder are refused.
//
// What a browser keeps: a file whose name carries its hash (index.<hash>.wasm and the like, made by
// package-site.mjs) is the same bytes for good, so it is sent "immutable" for a year; the page and
// the service worker, which name them, are asked for anew each time (no-cache, answered 304 when the
// browser's copy is still the file). Each file goes in the best form the browser accepts of those
// made at build time: brotli (.br), else gzip (.gz), else as it is.
import { createServer } from 'node:http';
import { readFileSync, existsSync, statSync } from 'node:fs';
import { join, extname, resolve, basename } from 'node:path';
import { createHash } from 'node:crypto';

const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.data': 'application/octet-stream', '.png': 'image/png',
                '.webmanifest': 'application/manifest+json' };
const kHashedName = /\.[0-9a-f]{16}\.[a-z]+$/;

/// The encodings the request accepts, by its Accept-Encoding (q=0 refuses one).
export function acceptedEncodings(header) {
  const accepted = new Set();
  for (const part of String(header || '').split(',')) {
    const [name, ...params] = part.trim().toLowerCase().split(';');
    const q = params.map((p) => p.trim()).find((p) => p.startsWith('q='));
    if (name && !(q && Number(q.slice(2)) === 0)) accepted.add(name);
  }
  return accepted;
}

/// How long a browser may keep a file of the site, by its name.
export function cachingOf(name) {
  return kHashedName.test(name) ? 'public, max-age=31536000, immutable' : 'no-cache';
}

/// Serves `site` on 127.0.0.1:`port` (0: any free port); resolves to the listening server. The server's
/// `sent` lists what it answered ({ path, status, encoding, bytes }), and its `site` may be set to
/// another folder (a next build), for the browser test.
export function serveSite(site, port) {
  const server = createServer((req, res) => {
    const root = server.site;
    let path;
    try {
      path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    } catch {
      res.writeHead(400);
      res.end('bad request');
      return;
    }
    const file = resolve(join(root, path === '/' || path.endsWith('/') ? join(path, 'index.html') : path));
    const note = (status, encoding, bytes) => server.sent.push({ path, status, encoding, bytes });
    if (!file.startsWith(root + '/') || !existsSync(file) || !statSync(file).isFile()) {
      res.writeHead(404);
      res.end('not found');
      note(404, '', 9);
      return;
    }
    const accepted = acceptedEncodings(req.headers['accept-encoding']);
    let body = file, encoding = '';
    for (const [name, ext] of [['br', '.br'], ['gzip', '.gz']]) {
      if (accepted.has(name) && existsSync(file + ext)) {
        body = file + ext;
        encoding = name;
        break;
      }
    }
    const bytes = readFileSync(body);
    const name = basename(file);
    const etag = '"' + createHash('sha256').update(bytes).digest('base64url').slice(0, 22) + '"';
    const headers = { 'Content-Type': types[extname(file)] || 'application/octet-stream',
                      'Cache-Control': cachingOf(name), 'ETag': etag, 'Vary': 'Accept-Encoding' };
    if (encoding) headers['Content-Encoding'] = encoding;
    // The service worker may look after the whole site, whatever folder it is served from.
    if (name === 'sw.js') headers['Service-Worker-Allowed'] = '/';
    if (req.headers['if-none-match'] === etag) {
      res.writeHead(304, headers);
      res.end();
      note(304, encoding, 0);
      return;
    }
    headers['Content-Length'] = bytes.length;
    res.writeHead(200, headers);
    res.end(req.method === 'HEAD' ? undefined : bytes);
    note(200, encoding, req.method === 'HEAD' ? 0 : bytes.length);
  });
  server.sent = [];
  server.site = resolve(site);
  return new Promise((done) => server.listen(port, '127.0.0.1', () => done(server)));
}
