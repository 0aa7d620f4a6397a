// The JavaScript half of the web platform (platform.cpp and reports.cpp are
// the C++ half): an emscripten library (--js-library), whose functions the C++
// declares as plain extern "C" functions. ringcall_sleep is asynchronous: the
// build lists it in ASYNCIFY_IMPORTS.
//
// What the page and this file share on `Module`:
//   ringcallReport(kind, text)   page's; called for every failure ("failure")
//                                and warning ("warning") (ringcall_report)
//   ringcallFilesWritten()       page's; called after a file was replaced, so
//                                that the page writes IndexedDB through
//   ringcallAudioStats()         ours; {callbacks, late, worstLateMs,
//                                periodFrames, sampleRate, baseLatency,
//                                outputLatency, firstSoundMs, lastSoundMs}:
//                                the audio blocks the browser asked for, those
//                                delivered after their playback time (gaps),
//                                the worst lateness, and when a block first and
//                                last held sound (ms of performance.now())
//   ringcallKeyToSound()         ours; for measurements: one entry per key-down
//                                that sound follows out of silence, {keyMs,
//                                blockMs, aheadMs}: the key event's time, the
//                                start of the first audio block holding sound
//                                after it, and how far ahead of its playback
//                                time that block was made (all in ms of
//                                performance.now())
//   ringcallResetStats()         ours; clears both of the above
//   ringcallSoundLoaded(name)    page's, if it has one; called when the program
//                                loads a sound file (the file itself is read
//                                once, before the first sound)
//   ringcallCaptureAudio(on)     ours; starts (true) or stops keeping a copy of
//                                every mixed block
//   ringcallTakeCapture()        ours; {samples, sampleRate}: the blocks kept
//                                since the capture started, interleaved stereo
//                                (a Float32Array), and clears them
// The keyboard element SDL listens on is #app, the page's role=application
// element; Ctrl, Shift, Alt and Num Lock of each key-down are taken from the
// browser's own event, since SDL tracks modifiers only from their key-downs.
mergeInto(LibraryManager.library, {
  // The page's hooks: its title kept, the modifiers of the latest key-down (a
  // listener on the document in the capture phase sees it before SDL's listener
  // on #app), the sleep that a key or a sound's end cuts short, and the audio
  // statistics.
  ringcall_install_page_hooks: function() {
    // The tab keeps the page's title, the program's name, which a screen reader
    // reads out; the window's own title is the desktop's business.
    setWindowTitle = function(title) {};
    Module.ringcallKeyState = {ctrl: false, shift: false, alt: false, numLock: true, time: 0};
    document.addEventListener(
        "keydown",
        function(e) {
          const s = Module.ringcallKeyState;
          s.ctrl = e.ctrlKey;
          s.shift = e.shiftKey;
          s.alt = e.altKey;
          s.numLock = e.getModifierState ? e.getModifierState("NumLock") : true;
          s.time = performance.now();
        },
        true);
    Module.ringcallSleep = {wake: null, pending: false};
    const fresh = function() {
      return {
        callbacks: 0,
        late: 0,
        worstLateMs: 0,
        periodFrames: 0,
        sampleRate: 0,
        keyToSound: [],
        lastKey: 0,
        lastSoundMs: 0,
        firstSoundMs: null
      };
    };
    Module.ringcallStats = fresh();
    Module.ringcallResetStats = function() {
      if (Module.ringcallSoundOutput) {
        Module.ringcallSoundOutput.resetStats();
        return;
      }
      const old = Module.ringcallStats;
      Module.ringcallStats = fresh();
      Module.ringcallStats.periodFrames = old.periodFrames;
      Module.ringcallStats.sampleRate = old.sampleRate;
    };
    Module.ringcallAudioStats = function() {
      if (Module.ringcallSoundOutput) return Module.ringcallSoundOutput.audioStats();
      const s = Module.ringcallStats;
      const context = Module.SDL2 && Module.SDL2.audioContext;
      return {
        output: 'script-processor',
        callbacks: s.callbacks,
        late: s.late,
        worstLateMs: s.worstLateMs,
        periodFrames: s.periodFrames,
        sampleRate: s.sampleRate,
        baseLatency: context && context.baseLatency != undefined ? context.baseLatency: null,
        outputLatency: context && context.outputLatency != undefined ? context.outputLatency: null,
        firstSoundMs: s.firstSoundMs,
        lastSoundMs: s.lastSoundMs
      };
    };
    Module.ringcallKeyToSound = function() {
      const output = Module.ringcallSoundOutput;
      return (output ? output.stats : Module.ringcallStats).keyToSound.slice();
    };
    Module.ringcallCapture = null;
    Module.ringcallCaptureAudio = function(on) { Module.ringcallCapture = on ? [] : null; };
    Module.ringcallTakeCapture = function() {
      const blocks = Module.ringcallCapture || [];
      let length = 0;
      for (const block of blocks) length += block.length;
      const samples = new Float32Array(length);
      let at = 0;
      for (const block of blocks) {
        samples.set(block, at);
        at += block.length;
      }
      if (Module.ringcallCapture) Module.ringcallCapture = [];
      return {samples: samples, sampleRate: Module.ringcallStats.sampleRate};
    };
  },

  // Wraps SDL's audio callback: counts the blocks, those made after their
  // playback time had passed, and when sound first follows a key out of silence.
  ringcall_watch_sound_output: function(period_frames) {
    const sdl = Module.SDL2;
    if (!sdl || !sdl.audio || !sdl.audio.scriptProcessorNode) return;
    const node = sdl.audio.scriptProcessorNode;
    const render = node.onaudioprocess;
    if (render.ringcallWatched) return;
    Module.ringcallStats.periodFrames = period_frames;
    Module.ringcallStats.sampleRate = sdl.audioContext.sampleRate;
    const watched = function(e) {
      // A block the browser still asks for after SDL closed the device (at the
      // program's end) is SDL's alone: it leaves it silent.
      const context = sdl.audioContext;
      if (!context || !sdl.audio) {
        render(e);
        return;
      }
      const s = Module.ringcallStats;
      const started = performance.now();
      const aheadMs = (e.playbackTime - context.currentTime) * 1000;
      s.callbacks++;
      if (aheadMs < 0) {
        s.late++;
        s.worstLateMs = Math.max(s.worstLateMs, -aheadMs);
      }
      render(e);
      if (Module.ringcallCapture) {
        const left = e.outputBuffer.getChannelData(0);
        const right = e.outputBuffer.getChannelData(e.outputBuffer.numberOfChannels > 1 ? 1: 0);
        const block = new Float32Array(2 * left.length);
        for (let i = 0; i < left.length; ++i) {
          block[2 * i] = left[i];
          block[2 * i + 1] = right[i];
        }
        Module.ringcallCapture.push(block);
      }
      let peak = 0;
      for (let c = 0; c < e.outputBuffer.numberOfChannels; ++c) {
        const data = e.outputBuffer.getChannelData(c);
        for (let i = 0; i < data.length; ++i) peak = Math.max(peak, Math.abs(data[i]));
      }
      const sounding = peak >= 1e-4;
      const key = Module.ringcallKeyState.time;
      if (sounding && s.lastSoundMs < key && key > s.lastKey) {
        s.keyToSound.push({keyMs: key, blockMs: started, aheadMs: aheadMs});
        s.lastKey = key;
      }
      if (sounding) {
        if (s.firstSoundMs == null) s.firstSoundMs = started;
        s.lastSoundMs = started;
      }
    };
    watched.ringcallWatched = true;
    node.onaudioprocess = watched;
  },

  // The modifiers of the browser's latest key-down, as SDL's KMOD bits.
  ringcall_key_modifiers: function(ctrl, shift, alt, num) {
    const s = Module.ringcallKeyState;
    return (s.ctrl ? ctrl: 0) | (s.shift ? shift: 0) | (s.alt ? alt: 0) | (s.numLock ? num: 0);
  },

  // Sleeps until performance.now() reaches `until_ms`. A `wakeable` sleep also
  // ends when ringcall_wake is called, or as soon as it can if it was called
  // since the last such sleep. Whatever its length, a sleep gives the browser at
  // least one turn of its event loop: a sleep that ended on promises alone would
  // run on in the same turn, and a wait that sleeps again and again would keep
  // keys and the sound's blocks out for good. Timers sleep the long stretch; the
  // last milliseconds go through messages, which the browser does not clamp to
  // 4 ms as it does nested timers.
  ringcall_sleep__deps: ['$Asyncify'],
  ringcall_sleep: function(until_ms, wakeable) {
    return Asyncify.handleAsync(async () => {
      const state = Module.ringcallSleep;
      const woken = wakeable && state.pending;
      if (woken) state.pending = false;
      await new Promise(function(resolve) {
        let done = false;
        let timer = null;
        const channel = new MessageChannel();
        const finish = function() {
          if (done) return;
          done = true;
          if (timer != null) clearTimeout(timer);
          if (state.wake == finish) state.wake = null;
          channel.port1.close();
          resolve();
        };
        if (wakeable) state.wake = finish;
        const step = function() {
          if (done) return;
          const left = until_ms - performance.now();
          if (woken || left <= 0) {
            finish();
          } else if (left > 5) {
            timer = setTimeout(step, left - 4);
          } else {
            channel.port2.postMessage(0);
          }
        };
        channel.port1.onmessage = step;
        channel.port2.postMessage(0);
      });
    });
  },

  // Ends the wakeable sleep in progress, or the next one. Called from inside the
  // program's code (SDL's key listener, the audio callback), so the sleeping
  // program resumes once that code has returned to the browser.
  ringcall_wake: function() {
    const state = Module.ringcallSleep;
    if (state.wake) {
      const wake = state.wake;
      queueMicrotask(wake);
    } else {
      state.pending = true;
    }
  },

  // Ends the program on the page with `status`: the runtime exits and the
  // page's Module.onExit(status) is called. Under ASYNCIFY the page's first call
  // of main (callMain) gets main's own return only if main never slept, and then
  // ends the runtime itself; otherwise main's real return comes later, from
  // inside the resumption of a sleep, and nothing ends the runtime then (or,
  // after some of emscripten's own sleeps, ends it with status 0). So once that
  // first call is over (calledMain), the end is made here, and the runtime is
  // then kept from being ended a second time. exit() throws to leave the
  // program's code, which is on its way out already: the throw is caught.
  ringcall_end__deps: ['$runtimeKeepalivePush'],
  ringcall_end: function(status) {
    if (!calledMain) return;
    try {
      exit(status);
    } catch (e) {
      if (!(e instanceof ExitStatus)) throw e;
    }
    runtimeKeepalivePush();
  },

  ringcall_sound_loaded: function(name) {
    if (typeof Module.ringcallSoundLoaded == "function") Module.ringcallSoundLoaded(UTF8ToString(name));
  },

  // The sound output the page opened on Start (sound_output.js), which the
  // program's mixer hands its changes to (sound_output.cpp): its rate, or 0
  // where there is none and SDL's audio plays the mixer.
  ringcall_sound_output_rate: function() {
    const output = Module.ringcallSoundOutput;
    if (!output) return 0;
    output.onEnded = function(voice, sequence) { _ringcall_sound_output_ended(voice, sequence); };
    return output.rate;
  },

  ringcall_sound_output_change: function(kind, voice, value, sound, backgroundLevel, allLevel, sequence) {
    Module.ringcallSoundOutput.post([kind, voice, value, sound, backgroundLevel, allLevel, sequence >>> 0]);
  },

  // A sound's samples (and its copy at twice its rate) are copied out of the
  // program's memory once and handed over to the audio thread, not kept here.
  ringcall_sound_output_sound: function(id, channels, rate, frames, samples, sampleCount, doubled, doubledCount) {
    const own = HEAPF32.slice(samples >> 2, (samples >> 2) + sampleCount);
    const twice = doubledCount > 0 ? HEAPF32.slice(doubled >> 2, (doubled >> 2) + doubledCount) : null;
    const item = {op: 'sound', id: id, channels: channels, rate: rate, frames: frames, samples: own, doubled: twice};
    Module.ringcallSoundOutput.post(item, twice ? [own.buffer, twice.buffer] : [own.buffer]);
  },

  ringcall_sound_output_frames_played: function() { return Module.ringcallSoundOutput.framesPlayed(); },

  ringcall_sound_output_silence: function() { Module.ringcallSoundOutput.silence(); },

  ringcall_sound_output_close: function() {
    const output = Module.ringcallSoundOutput;
    if (output) output.close();
  },

  // A report for the page to show in its alert region and speak.
  ringcall_report: function(kind, text) {
    if (typeof Module.ringcallReport == "function") Module.ringcallReport(UTF8ToString(kind), UTF8ToString(text));
  },

  ringcall_files_written: function() {
    if (typeof Module.ringcallFilesWritten == "function") Module.ringcallFilesWritten();
  },
});
