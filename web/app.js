// What every page of the web release shares as an app (window.RingcallApp):
// the browser's voice, the notices a player must know (each shown in the
// page's #notices status region and said aloud once), and the service worker
// that keeps the release for offline play (sw.js).
//
// Where a service worker cannot run (a page on plain HTTP from a LAN address,
// a private window without them) nothing here stands in the way: the page
// plays as a page, from the server.
(function () {
  'use strict';

  function speak(text) {
    const utterance = new SpeechSynthesisUtterance(text);
    utterance.lang = 'en';
    window.speechSynthesis.speak(utterance);
  }

  // Chromium, and Safari on the iPhone and iPad, refuse speech from a page
  // the player has not yet pressed a key or clicked in, and the page hears
  // nothing of it. What the page has to say before then (a new version
  // loaded, as the page opens) waits for the player's first press, and is
  // said in it.
  const activation = navigator.userActivation;
  // The events with which a browser counts the page as used.
  const PRESSES = ['keydown', 'mousedown', 'pointerup', 'touchend'];
  let pressed = false;
  const waiting = [];

  function sayWaiting() {
    for (const text of waiting.splice(0)) speak(text);
  }

  function firstPress(e) {
    if (!e.isTrusted || (e.type === 'keydown' && e.key === 'Escape')) return;
    pressed = true;
    for (const type of PRESSES) window.removeEventListener(type, firstPress, true);
    sayWaiting();
  }
  for (const type of PRESSES) window.addEventListener(type, firstPress, true);

  function say(text) {
    if (!('speechSynthesis' in window)) return;
    waiting.push(text);
    if (pressed || (activation && activation.hasBeenActive)) sayWaiting();
  }

  // Shows `text` as the notice `key` (a later notice of the same key replaces
  // the line) and says it, unless the same words were said for that key already.
  const said = new Map();
  function notice(key, text) {
    const region = document.getElementById('notices');
    if (region) {
      let line = region.querySelector(`[data-notice="${key}"]`);
      if (!line) {
        line = document.createElement('p');
        line.dataset.notice = key;
        region.appendChild(line);
      }
      line.textContent = text;
    }
    if (said.get(key) === text) return;
    said.set(key, text);
    say(text);
  }

  // ---- The service worker -------------------------------------------------
  const worker = 'serviceWorker' in navigator && window.isSecureContext ? navigator.serviceWorker : null;

  // Asks the worker controlling this page for its status (see sw.js); null
  // without one.
  function workerStatus() {
    if (!worker || !worker.controller) return Promise.resolve(null);
    return new Promise((resolve) => {
      const channel = new MessageChannel();
      channel.port1.onmessage = (e) => resolve(e.data);
      worker.controller.postMessage({ type: 'status' }, [channel.port2]);
      setTimeout(() => resolve(null), 5000);
    });
  }

  // Once a program has started, its files are kept for offline play; the
  // worker fetches those the page loaded before it controlled the page.
  function keepForOffline(program) {
    if (worker) {
      worker.ready.then((registration) => registration.active.postMessage({ type: 'keep', program }));
    }
  }

  async function announceNewVersion() {
    const status = await workerStatus();
    if (!status || !status.updated) return;
    worker.controller.postMessage({ type: 'announced' });
    notice('version', `A new version of Ringcall was loaded: version ${status.version}.`);
  }

  if (worker) {
    worker.register('sw.js').catch((e) => console.warn(`Ringcall plays without offline play here: ${e}`));
    window.addEventListener('load', announceNewVersion);
  }

  window.RingcallApp = { say, notice, keepForOffline, workerStatus };
})();
