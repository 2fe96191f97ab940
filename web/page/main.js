// A program page: the body names the program in data-program; this sets up
// the page's parts and loads the program, whose WebAssembly calls the page
// through `webHost` below (the EM_JS calls in platform/web/).
import { announce, programOptions } from './extensions.js';
import { setUpControls, showEnded, showFailure } from './controls.js';
import { setCursor, setCursorBlink } from './cursor.js';
import { setUpKeys } from './keys.js';
import { loadProgram } from './loading.js';
import { present, setUpPresenting } from './presenting.js';
import { screenText, setUpReader } from './reader.js';
import { calmWanted, setUpCalm } from './calm.js';
import { connect, newString, restartRequested, speedPercent, suspend } from './program.js';
import { phase, progress, recorded, setUpSession, takeStart, watchResult } from './session.js';
import { setUpSettings } from './settings.js';
import { speakerBeep, speakerTone, speakerWake } from './sound.js';

const program = document.body.dataset.program;
let wasm = null;
let failed = false;
let pictureMarked = false;  // the performance mark 'first-picture' is set

const webHost = {
  option: (name) => programOptions.has(name) || (name === 'calm' && calmWanted()),

  // A run starts; the program's runner, to hand back with each call into
  // it, and the cursor's blink, from the program's own timing.
  programStarted(runner, cursorBlinkHalfPeriodMs) {
    connect(wasm, runner);
    setCursorBlink(cursorBlinkHalfPeriodMs);
    announce('started');
  },

  present(pointer, width, height, rects, count) {
    if (!present(wasm.HEAPU8, pointer, width, height, new Int32Array(wasm.HEAPU8.buffer, rects, 4 * count))) return;
    if (!pictureMarked) performance.mark('first-picture');
    pictureMarked = true;
    announce('presented');
  },

  cursor(shown, column, row, rgb) {
    setCursor(shown !== 0, column, row, rgb);
  },

  speedPercent,
  screenText,

  suspend(ms, wakeOnKey, wantFrame, pictureCurrent, programClock) {
    announce('waiting', { pictureCurrent: pictureCurrent !== 0, programClock, waitingForKey: wakeOnKey !== 0 });
    return suspend(ms, wakeOnKey !== 0, wantFrame !== 0);
  },

  speakerTone,
  speakerBeep,
  speakerWake,

  programEnded(exitCode) {
    if (!failed) showEnded(exitCode);
    announce('ended', exitCode);
  },

  restartRequested,

  // The run's session: how it starts (a string the program frees, or 0 for
  // a live run), what it records, how it goes.
  async takeStart() {
    const start = await takeStart();
    return start ? newString(start) : 0;
  },
  recorded,
  phase,
  progress,
  watchResult,
};

setUpPresenting();
setUpReader();
setUpCalm();
setUpControls(program);
setUpSession(program);
setUpKeys();
setUpSettings(program);
wasm = loadProgram(program, webHost, (message) => {
  if (failed) return;  // what follows a failure only repeats it
  failed = true;
  showFailure(message);
});
