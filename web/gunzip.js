// A program's code and data package come only gzipped (P.wasm.gz, P.data.gz),
// so that they cross the network compressed from any static server; this
// fetches such a file and gunzips it (window.RingcallGunzip), for the program
// pages (ringcall.js) and the measurements' harness alike. The browser
// gunzips with DecompressionStream; one without it (Safari before 16.4)
// gunzips with pako, whose script the page adds only then. A server that
// sends a .gz with Content-Encoding: gzip has the browser gunzip it already:
// bytes that do not start as gzip does are used as they came.
(function () {
  'use strict';

  // Asked at each fetch, not once as the script loads, so that a page's
  // probe can take DecompressionStream away after this script ran.
  const native = () => typeof DecompressionStream === 'function';

  // pako's gunzip: its script is added to the page once, the first time a
  // file is fetched where the browser cannot gunzip.
  let pako = null;
  function loadPako() {
    if (!pako) {
      pako = new Promise((resolve, reject) => {
        const script = document.createElement('script');
        script.src = 'pako_inflate.min.js';
        script.onload = () => resolve(window.pako);
        script.onerror = () => reject(new Error('pako_inflate.min.js'));
        document.head.appendChild(script);
      });
      // Its failure is told by the fetch that waits for it.
      pako.catch(() => {});
    }
    return pako;
  }

  // `bytes` (a Uint8Array) gunzipped, as an ArrayBuffer of exactly its length.
  async function gunzip(bytes, inflater) {
    if (bytes[0] !== 0x1f || bytes[1] !== 0x8b) return bytes.buffer;
    if (!inflater) {
      return new Response(new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'))).arrayBuffer();
    }
    const out = (await inflater).ungzip(bytes);
    return out.byteLength === out.buffer.byteLength ? out.buffer : out.slice().buffer;
  }

  // The whole body of `response`, telling `progress(read, total)` the bytes
  // read as they come (total 0: not known).
  async function readAll(response, progress) {
    const total = Number(response.headers.get('Content-Length')) || 0;
    const reader = response.body.getReader();
    const chunks = [];
    let read = 0;
    progress(read, total);
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      chunks.push(value);
      read += value.length;
      progress(read, total);
    }
    const bytes = new Uint8Array(read);
    read = 0;
    for (const chunk of chunks) {
      bytes.set(chunk, read);
      read += chunk.length;
    }
    return bytes;
  }

  // Fetches `file`.gz, telling `progress` the bytes read as they come;
  // resolves to the file's bytes, gunzipped, as an ArrayBuffer. Where the
  // .gz cannot be had, rejects with an Error whose message names it, and the
  // server's answer where there was one.
  async function fetchGunzipped(file, progress) {
    const name = file + '.gz';
    // pako loads while the file does.
    const inflater = native() ? null : loadPako();
    let response = null;
    let bytes = null;
    try {
      response = await fetch(name);
      if (response.ok) bytes = await readAll(response, progress);
    } catch (e) {
      // No answer, or the connection lost on the way.
      throw new Error(name);
    }
    if (!bytes) throw new Error(name + ' (' + response.status + ' ' + response.statusText + ')');
    return gunzip(bytes, inflater);
  }

  window.RingcallGunzip = { fetch: fetchGunzipped };
})();
