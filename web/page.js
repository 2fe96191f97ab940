// The page around one program: its canvas, keys, speaker, buttons and status.
// Loaded before the program's own script, whose WebAssembly calls back into
// Module.webHost (see platform/web/). The page's body names the program in
// data-program.
//
// URL options, for the browser tests: ?test keeps a log of the keys taken in
// with the program's delay clock, seeds Randomize from that clock, keeps the
// speaker's samples and shows blinking text steadily without a cursor (the
// replay tool's picture); window.webTest then gives access to them.
'use strict';

(() => {
  const program = document.body.dataset.program;
  const testing = new URLSearchParams(location.search).has('test');

  const stage = document.getElementById('stage');
  const status = document.getElementById('status');
  const restartButton = document.getElementById('restart');
  const screenshotButton = document.getElementById('screenshot');
  const fullscreenButton = document.getElementById('fullscreen');

  // ---- Picture ----
  // The program's picture at 1:1 (640x480 graphics, 640x400 text) lives in a
  // `picture` canvas; the visible canvas holds it enlarged by whole numbers
  // with sharp pixels, and the browser takes only the last, fractional step
  // to the 4:3 box smoothly: the look of the window.
  // Each picture size has its own pair of canvases, and a mode switch shows
  // the other visible canvas rather than resizing the one: a canvas given a
  // new size costs the browser several milliseconds for its new pixels, which
  // with the full redraw after it took the switch past a frame.
  function makeView(height, screen) {
    const picture = document.createElement('canvas');
    picture.width = 640;
    picture.height = height;
    // desynchronized: updates reach the screen without a full pass through
    // the page's compositing, which costs less for a blinking cursor.
    const screenContext = screen.getContext('2d', { alpha: false, desynchronized: true });
    return { screen, screenContext, picture, pictureContext: picture.getContext('2d') };
  }
  const graphicsView = makeView(480, document.getElementById('screen'));
  const textScreen = document.createElement('canvas');
  textScreen.hidden = true;
  graphicsView.screen.after(textScreen);
  const views = new Map([[480, graphicsView], [400, makeView(400, textScreen)]]);
  // What shows: its screen canvas has the id "screen".
  let view = graphicsView;
  let canvas = view.screen;
  let picture = view.picture;
  let pictureShown = false;

  // The largest 4:3 box the stage holds, in device pixels, as the window
  // scales: the canvas holds whole multiples, the browser the last step.
  function boxSize() {
    const ratio = window.devicePixelRatio || 1;
    const width = Math.max(1, stage.clientWidth * ratio);
    const height = Math.max(1, stage.clientHeight * ratio);
    const fit = Math.min(width, (height * 4) / 3);
    return { width: Math.round(fit), height: Math.round((fit * 3) / 4), ratio };
  }

  // Gives a view's screen canvas the size and the CSS box for `box`; true
  // when its size changed (which clears it).
  function fitView(v, box) {
    const { screen } = v;
    const cssWidth = `${box.width / box.ratio}px`;
    const cssHeight = `${box.height / box.ratio}px`;
    if (screen.style.width !== cssWidth) screen.style.width = cssWidth;
    if (screen.style.height !== cssHeight) screen.style.height = cssHeight;
    const width = v.picture.width * Math.max(1, Math.ceil(box.width / v.picture.width));
    const height = v.picture.height * Math.max(1, Math.ceil(box.height / v.picture.height));
    if (screen.width === width && screen.height === height) return false;
    screen.width = width;
    screen.height = height;
    v.screenContext.imageSmoothingEnabled = false;
    return true;
  }

  // The hidden views take the new size too, soon after the shown one: so a
  // mode switch finds its canvas ready. Drawing makes the browser set up the
  // canvas's pixels now rather than at the switch.
  let fitHiddenTimer = 0;
  function fitHiddenViewsSoon() {
    clearTimeout(fitHiddenTimer);
    fitHiddenTimer = setTimeout(() => {
      const box = boxSize();
      for (const v of views.values()) {
        if (v !== view && fitView(v, box)) v.screenContext.fillRect(0, 0, 1, 1);
      }
    }, 0);
  }

  // Shows the view for pictures `height` lines high.
  function showView(height) {
    const next = views.get(height);
    if (next === view) return;
    view.screen.hidden = true;
    view.screen.removeAttribute('id');
    next.screen.id = 'screen';
    next.screen.hidden = false;
    view = next;
    canvas = view.screen;
    picture = view.picture;
  }

  // Draws the picture onto the canvas: all of it, or only `part` of it
  // ({ x, y, w, h } in picture pixels) when the canvas keeps its size.
  function drawScreen(part = null) {
    const box = boxSize();
    if (fitView(view, box)) {
      part = null;
      fitHiddenViewsSoon();
    }
    const scaleX = canvas.width / picture.width;
    const scaleY = canvas.height / picture.height;
    canvas.dataset.picture = `${picture.width}x${picture.height}`;
    const { screenContext } = view;
    if (part) {
      screenContext.drawImage(picture, part.x, part.y, part.w, part.h,
        part.x * scaleX, part.y * scaleY, part.w * scaleX, part.h * scaleY);
    } else {
      screenContext.drawImage(picture, 0, 0, canvas.width, canvas.height);
      placeCursor();
    }
  }

  // The text cursor: an underline over the canvas that the page blinks
  // itself (every 8 frames of a 70 Hz screen), so a program waiting for a key
  // need not wake up for it.
  const kCursorHalfPeriodMs = 8000 / 70;
  // It blinks by its own pixels, the underline's or the picture's beneath,
  // which costs the browser less than showing and hiding an element.
  const cursorBox = document.createElement('canvas');
  cursorBox.width = 8;
  cursorBox.height = 2;
  cursorBox.id = 'cursor';
  cursorBox.hidden = true;
  stage.append(cursorBox);
  const cursorContext = cursorBox.getContext('2d', { alpha: false, desynchronized: true });
  const cursor = { shown: false, column: 1, row: 1, colour: '#000', on: null, timer: 0 };

  function placeCursor() {
    if (!cursor.shown) return;
    // The canvas's place to the fraction of a pixel (offsetLeft/Top are whole).
    const box = canvas.getBoundingClientRect();
    const frame = stage.getBoundingClientRect();
    const scaleX = box.width / 640;
    const scaleY = box.height / 400;
    cursorBox.style.left = `${box.left - frame.left - stage.clientLeft + (cursor.column - 1) * 8 * scaleX}px`;
    cursorBox.style.top = `${box.top - frame.top - stage.clientTop + ((cursor.row - 1) * 16 + 14) * scaleY}px`;
    cursorBox.style.width = `${8 * scaleX}px`;
    cursorBox.style.height = `${2 * scaleY}px`;
  }

  function drawCursor(on) {
    if (on) {
      cursorContext.fillStyle = cursor.colour;
      cursorContext.fillRect(0, 0, 8, 2);
    } else {
      cursorContext.drawImage(picture, (cursor.column - 1) * 8, (cursor.row - 1) * 16 + 14, 8, 2, 0, 0, 8, 2);
    }
    cursor.on = on;
  }

  // Shows the cursor in its phase and sets a timer for the next change;
  // `redraw` when the cursor or the picture beneath it changed.
  function blinkCursor(redraw = false) {
    clearTimeout(cursor.timer);
    cursorBox.hidden = !cursor.shown;
    if (!cursor.shown) return;
    const phase = performance.now() / kCursorHalfPeriodMs;
    const on = Math.floor(phase) % 2 === 0;
    if (redraw || on !== cursor.on) drawCursor(on);
    cursor.timer = setTimeout(blinkCursor, (Math.floor(phase) + 1 - phase) * kCursorHalfPeriodMs + 1);
  }

  new ResizeObserver(() => pictureShown && drawScreen()).observe(stage);
  document.addEventListener('fullscreenchange', () => pictureShown && drawScreen());

  // ---- Suspension: the program waits, the browser runs ----
  let keyWaiter = null;  // ends the current suspension on a key, when it waits for one
  const channel = new MessageChannel();
  const yielded = [];
  channel.port1.onmessage = () => yielded.shift()?.();

  function suspend(ms, wakeOnKey, wantFrame) {
    return new Promise((resolve) => {
      let timer = 0;
      let frame = 0;
      let done = false;
      const finish = () => {
        if (done) return;
        done = true;
        clearTimeout(timer);
        if (frame) cancelAnimationFrame(frame);
        if (keyWaiter === finish) keyWaiter = null;
        resolve();
      };
      if (ms >= 1) {
        timer = setTimeout(finish, ms);
      } else {
        // Less than a timer's grain: just let pending events through.
        yielded.push(finish);
        channel.port2.postMessage(0);
      }
      if (wantFrame) frame = requestAnimationFrame(finish);
      if (wakeOnKey) keyWaiter = finish;
    });
  }

  // ---- Keys ----
  let ready = false;

  function modifierBits(event) {
    return (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) |
      (event.metaKey ? 8 : 0) | (event.getModifierState?.('AltGraph') ? 16 : 0);
  }

  // Starting the audio takes the browser tens of milliseconds: the key goes
  // to the program first, and the audio starts once its picture is drawn
  // (still close enough to the key for the browser to allow sound).
  function startAudioSoon() {
    if (audio) return;
    requestAnimationFrame(() => setTimeout(startAudio, 0));
  }

  window.addEventListener('keydown', (event) => {
    startAudioSoon();
    if (!ready || event.isComposing) return;
    Module.stringToUTF8(event.code || '', Module._web_key_code_buffer(), 64);
    Module.stringToUTF8(event.key || '', Module._web_key_name_buffer(), 64);
    const bits = Module._web_key_down(modifierBits(event), event.repeat ? 1 : 0);
    if (bits & 1) event.preventDefault();
    if (bits & 2) toggleFullscreen();
    if (testing) test.keyEvents.push(event.timeStamp);
    keyWaiter?.();
  });
  window.addEventListener('pointerdown', () => startAudioSoon());

  // ---- Speaker ----
  // Browsers let a page start sound only after a key or a click. Once the
  // speaker has been silent for a while the audio is paused, as a running
  // audio thread costs CPU even in silence; the program's next sound resumes
  // it (and the program side places that sound once the audio runs again).
  const kSilenceBeforePauseMs = 2000;
  let audio = null;

  async function startAudio() {
    if (audio) return;
    // placed: the program side knows where the audio stands, so it can place sounds.
    audio = { failed: false, paused: false, placed: false, sounding: false, beepUntil: 0, idleTimer: 0 };
    try {
      const context = new AudioContext({ latencyHint: 'interactive' });
      audio.context = context;
      const [wasm] = await Promise.all([
        fetch('speaker.wasm').then((response) => {
          if (!response.ok) throw new Error(`speaker.wasm: ${response.status}`);
          return response.arrayBuffer();
        }),
        context.audioWorklet.addModule('speaker-worklet.js'),
      ]);
      const node = new AudioWorkletNode(context, 'pc-speaker', {
        numberOfInputs: 0,
        outputChannelCount: [1],
        processorOptions: { wasm, record: testing },
      });
      node.port.onmessage = (event) => {
        const message = event.data;
        // Reports sent before a pause took effect must not set the program's
        // timeline going again.
        if (message.progress) {
          if (!audio.paused) {
            Module._web_audio_progress(message.first, message.frames);
            audio.placed = true;
          }
        } else if (message.samples) {
          audio.dumped?.(message);
        }
      };
      node.connect(context.destination);
      if (context.state !== 'running') await context.resume();
      audio.node = node;
      Module._web_audio_started(context.sampleRate);
      pauseWhenSilent();
    } catch (error) {
      audio.failed = true;
      console.warn(`${program}: no sound: ${error.message}`);
    }
  }

  function pauseWhenSilent() {
    clearTimeout(audio.idleTimer);
    if (audio.sounding) return;
    const silentIn = Math.max(0, audio.beepUntil - performance.now());
    audio.idleTimer = setTimeout(() => {
      if (audio.sounding || audio.paused) return;
      audio.paused = true;
      audio.placed = false;
      Module._web_audio_pausing();
      audio.context.suspend();
    }, silentIn + kSilenceBeforePauseMs);
  }

  function resumeAudio() {
    if (!audio?.node || !audio.paused) return;
    audio.paused = false;
    audio.context.resume();
    pauseWhenSilent();  // the sound asked for may be over before the audio runs
  }

  // ---- Buttons ----
  // Full screen holds the picture and the touch controls around it.
  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen?.();
    else document.getElementById('play').requestFullscreen?.().catch(() => {});
  }

  let screenshots = 0;
  function saveScreenshot() {
    picture.toBlob((blob) => {
      if (!blob) return;
      screenshots += 1;
      const link = document.createElement('a');
      link.download = `${program}-${String(screenshots).padStart(3, '0')}.png`;
      link.href = URL.createObjectURL(blob);
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    }, 'image/png');
  }

  for (const [button, action] of [[screenshotButton, saveScreenshot], [fullscreenButton, toggleFullscreen]]) {
    button.addEventListener('click', () => {
      action();
      button.blur();  // keys go to the program, not to the button
    });
  }

  restartButton.addEventListener('click', () => {
    restartButton.hidden = true;
    restartButton.blur();
    status.textContent = '';
    if (testing) {
      test.keys = [];  // the new run's delay clock starts again at 0
      test.running = true;
    }
    Module.ccall('web_restart', null, [], [], { async: true });
  });

  // ---- What the program shows, for the touch controls ----
  // A 'programstate' event on the document, { picture: 'graphics' | 'text',
  // waiting }, whenever the picture's kind changes or the program starts or
  // stops waiting for a key; window.programState is the latest.
  const state = { picture: '', waiting: null };
  function tellState(waiting) {
    const kind = view === graphicsView ? 'graphics' : 'text';
    if (state.picture === kind && state.waiting === waiting) return;
    state.picture = kind;
    state.waiting = waiting;
    window.programState = { ...state };
    document.dispatchEvent(new CustomEvent('programstate', { detail: { ...state } }));
  }

  // ---- What the program's WebAssembly calls ----
  const host = {
    option(name) {
      return testing && (name === 'testClock' || name === 'steadyDisplay');
    },

    // The picture at `pointer` (width x height RGBA) differs from the one
    // shown only in the rectangle x, y, w, h.
    present(pointer, width, height, x, y, w, h) {
      let part = { x, y, w, h };
      if (!views.has(height) || width !== 640) return;  // no picture of ours
      if (views.get(height) !== view) {
        showView(height);
        part = null;
      }
      const bytes = new Uint8ClampedArray(Module.HEAPU8.buffer, pointer, width * height * 4);
      const image = new ImageData(bytes, width, height);
      if (part) view.pictureContext.putImageData(image, 0, 0, x, y, w, h);
      else view.pictureContext.putImageData(image, 0, 0);
      pictureShown = true;
      drawScreen(part);
      if (cursor.shown && !cursor.on) drawCursor(false);
      if (!window.pageTimings.firstPicture) window.pageTimings.firstPicture = performance.now();
      if (testing) test.presented();
    },

    // The text cursor at column, row (from 1) in colour 0xRRGGBB, or none.
    cursor(shown, column, row, rgb) {
      Object.assign(cursor, { shown: shown !== 0, column, row, colour: `#${rgb.toString(16).padStart(6, '0')}` });
      placeCursor();
      blinkCursor(true);
    },

    suspend(ms, wakeOnKey, wantFrame, pictureCurrent, programClock) {
      if (testing) test.suspended(pictureCurrent, programClock, wakeOnKey !== 0);
      tellState(wakeOnKey !== 0);
      return suspend(ms, wakeOnKey, wantFrame);
    },

    speakerTone(atSample, frequencyHz) {
      if (!audio?.node) return;
      audio.node.port.postMessage({ tone: true, at: atSample, hz: frequencyHz });
      audio.sounding = frequencyHz !== 0;
      pauseWhenSilent();
    },

    speakerBeep(atSample, lengthSamples, frequencyHz) {
      if (!audio?.node) return;
      audio.node.port.postMessage({ beep: true, at: atSample, length: lengthSamples, hz: frequencyHz });
      audio.beepUntil = Math.max(audio.beepUntil, performance.now() + (1000 * lengthSamples) / audio.context.sampleRate);
      pauseWhenSilent();
    },

    speakerWake() {
      resumeAudio();
    },

    programEnded(exitCode) {
      status.textContent = `${program} ended (exit code ${exitCode})`;
      restartButton.hidden = false;
      if (testing) test.ended(exitCode);
    },

    testKey(clock, code, extended, stored) {
      test.keys.push({ clock, code, extended: extended !== 0, stored: stored !== 0 });
    },

    testBreak(clock) {
      test.keys.push({ clock, ctrlBreak: true });
    },
  };

  window.pageTimings = { firstPicture: 0 };

  // ---- For the browser tests ----
  const test = {
    keys: [],
    keyEvents: [],
    latencies: [],
    exitCodes: [],
    captures: [],
    running: true,

    presented() {
      // How long after a key event its picture was drawn.
      if (this.keyEvents.length) {
        const now = performance.now();
        for (const t of this.keyEvents) this.latencies.push(now - t);
        this.keyEvents = [];
      }
    },

    shoot(clock, ended) {
      return {
        clock,
        ended,
        keys: this.keys.slice(),
        picture: canvas.dataset.picture,
        image: view.screenContext.getImageData(0, 0, canvas.width, canvas.height),
      };
    },

    suspended(pictureCurrent, programClock, waitingForKey) {
      if (!pictureCurrent) return;
      const due = this.captures.filter((c) => !c.waitingForKey || waitingForKey);
      if (!due.length) return;
      this.captures = this.captures.filter((c) => !due.includes(c));
      const shot = this.shoot(programClock, false);
      for (const c of due) c.resolve(shot);
    },

    ended(exitCode) {
      this.running = false;
      this.exitCodes.push(exitCode);
      const shot = this.shoot(null, true);
      for (const c of this.captures.splice(0)) c.resolve(shot);
    },
  };

  if (testing) {
    window.webTest = {
      // The canvas as it is at the program's next wait once the picture shows
      // what the program drew, with the keys taken in so far and where the
      // program stood on its delay clock (the sum of its delays before the
      // one it is in).
      // With waitingForKey, only once the program waits for a key. A program
      // that has ended gives its last picture (clock null, ended true).
      capture: ({ waitingForKey = false } = {}) => new Promise((resolve) => {
        if (!test.running) {
          resolve(test.shoot(null, true));
          return;
        }
        test.captures.push({ waitingForKey, resolve });
        // A program waiting for a key sleeps until one comes: it wakes,
        // finds none and waits again, which takes the picture.
        keyWaiter?.();
      }),
      keys: () => test.keys.slice(),
      exitCodes: () => test.exitCodes.slice(),
      latencies: () => test.latencies.slice(),
      // 'none' before the first key or click; 'starting' while the audio
      // runs but the program side does not yet know where it stands (sounds
      // wait and gather); else the audio context's state ('running', or
      // 'suspended' while the speaker is silent).
      audioState: () => {
        if (!audio?.node) return 'none';
        const state = audio.context.state;
        return state === 'running' && !audio.placed ? 'starting' : state;
      },
      // All the samples the speaker synthesis has made so far, and the
      // changes it was given ({ at: sample, hz } for a tone, with beep: true
      // and length for a beep).
      speakerSamples: () => new Promise((resolve, reject) => {
        if (!audio?.node) {
          reject(new Error('no sound running'));
          return;
        }
        audio.dumped = (message) => resolve({
          sampleRate: audio.context.sampleRate,
          samples: Array.from(message.samples),
          changes: message.changes,
        });
        audio.node.port.postMessage({ dump: true });
      }),
    };
  }

  window.Module = {
    webHost: host,
    onRuntimeInitialized() {
      ready = true;
    },
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
  };
})();
