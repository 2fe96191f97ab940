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
import { connect, restartRequested, suspend } from './program.js';
import { speakerBeep, speakerTone, speakerWake } from './sound.js';

const program = document.body.dataset.program;
let wasm = null;
let failed = false;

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
    if (!performance.getEntriesByName('first-picture').length) performance.mark('first-picture');
    announce('presented');
  },

  cursor(shown, column, row, rgb) {
    setCursor(shown !== 0, column, row, rgb);
  },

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

  // With the option testClock: what the program took in, on its delay clock.
  testKey(clock, code, extended, stored) {
    announce('keyTaken', { clock, code, extended: extended !== 0, stored: stored !== 0 });
  },
  testBreak(clock) {
    announce('keyTaken', { clock, ctrlBreak: true });
  },
};

setUpPresenting();
setUpReader();
setUpCalm();
setUpControls(program);
setUpKeys();
wasm = loadProgram(program, webHost, (message) => {
  if (failed) return;  // what follows a failure only repeats it
  failed = true;
  showFailure(message);
});
