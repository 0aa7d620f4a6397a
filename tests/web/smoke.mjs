// Checks the driver's set-up: serves DIR (default: a page made here) on
// 127.0.0.1, opens it in chromium and prints the title. Used by measurements
// as a template and to see that `npm ci` and the browser work.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { serve } from './serve.mjs';
import { launch } from './browser.mjs';

let dir = process.argv[2];
let page = process.argv[3] ?? 'index.html';
let made = null;
if (!dir) {
  made = fs.mkdtempSync(path.join(os.tmpdir(), 'ringcall-smoke-'));
  fs.writeFileSync(path.join(made, 'index.html'), '<!doctype html><title>smoke</title><p>ok</p>');
  dir = made;
}
const server = await serve(dir);
const browser = await launch();
try {
  const tab = await browser.newPage();
  const response = await tab.goto(server.url + page);
  console.log(`${response.status()} ${await tab.title()}`);
} finally {
  await browser.close();
  await server.close();
  if (made) fs.rmSync(made, { recursive: true, force: true });
}
