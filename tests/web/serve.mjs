// A small static file server on 127.0.0.1 for the web release, used by the
// browser tests and by measurements. It sends the types a browser needs
// (application/wasm above all: without it, streaming compilation refuses the
// code) and never caches, so a reload always fetches what is on disk.
//
// As a module: `const server = await serve(dir, {overrides})` returns
// {url, close()}; `overrides` maps a file name to another path on disk, so a
// test can put, say, a data package without one sound in place of the real one;
// `host` serves another address of this computer instead of 127.0.0.1 (a page
// from it is no secure context). close() also ends the connections a browser
// keeps open, so that nothing more reaches the folder afterwards.
// `gzip: true` sends each file gzipped to a browser that accepts it, as many
// web servers do (for measurements of what a visit downloads).
// `gzEncoded: true` sends the gzipped files of the release (P.wasm.gz,
// P.data.gz) as some servers are set up to: as they are, with
// Content-Encoding: gzip and the type of the file inside, so that the browser
// gunzips them itself. Otherwise a .gz is sent as application/gzip.
// The returned `requests` lists the name of every file asked for, in order.
// From the shell: `node serve.mjs DIR [PORT]` serves DIR until interrupted.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.zip': 'application/zip',
  '.gz': 'application/gzip',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.txt': 'text/plain; charset=utf-8',
};

export function contentType(file) {
  return TYPES[path.extname(file).toLowerCase()] ?? 'application/octet-stream';
}

// Maps a request path to a file inside root, or null when it would leave root.
export function resolveInside(root, urlPath) {
  let decoded;
  try {
    decoded = decodeURIComponent(urlPath.split('?')[0]);
  } catch {
    return null;
  }
  if (decoded.includes('\0')) return null;
  if (decoded.endsWith('/')) decoded += 'index.html';
  const full = path.resolve(root, '.' + path.posix.normalize('/' + decoded));
  const base = path.resolve(root);
  if (full !== base && !full.startsWith(base + path.sep)) return null;
  return full;
}

export function serve(root, { port = 0, overrides = {}, host = '127.0.0.1', gzip = false, gzEncoded = false } = {}) {
  const requests = [];
  const server = http.createServer((req, res) => {
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      res.writeHead(405).end();
      return;
    }
    const name = decodeURIComponent(req.url.split('?')[0]).replace(/^\/+/, '');
    requests.push(name);
    const file = overrides[name] ?? resolveInside(root, req.url);
    if (!file) {
      res.writeHead(403).end();
      return;
    }
    fs.stat(file, (err, st) => {
      if (err || !st.isFile()) {
        res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
        return;
      }
      if (gzip && /\bgzip\b/.test(req.headers['accept-encoding'] ?? '')) {
        const body = zlib.gzipSync(fs.readFileSync(file), { level: 9 });
        res.writeHead(200, {
          'Content-Type': contentType(file),
          'Content-Length': body.length,
          'Content-Encoding': 'gzip',
          'Cache-Control': 'no-store',
        });
        res.end(req.method === 'HEAD' ? undefined : body);
        return;
      }
      const encoded = gzEncoded && name.endsWith('.gz');
      res.writeHead(200, {
        'Content-Type': contentType(encoded ? name.slice(0, -3) : file),
        'Content-Length': st.size,
        'Cache-Control': 'no-store',
        ...(encoded ? { 'Content-Encoding': 'gzip' } : {}),
      });
      if (req.method === 'HEAD') {
        res.end();
        return;
      }
      fs.createReadStream(file).pipe(res);
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => {
      const { port: bound } = server.address();
      resolve({
        url: `http://${host}:${bound}/`,
        requests,
        close: () => new Promise((done) => {
          server.close(() => done());
          server.closeAllConnections();
        }),
      });
    });
  });
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const [dir, port] = process.argv.slice(2);
  if (!dir) {
    console.error('usage: node serve.mjs DIR [PORT]');
    process.exit(2);
  }
  const { url } = await serve(dir, { port: Number(port ?? 8000) });
  console.log(`serving ${dir} at ${url}`);
}
