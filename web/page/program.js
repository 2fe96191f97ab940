// The program's WebAssembly as the page talks to it: the runner it hands the
// page when a run starts (platform/web/web_launcher.cpp), which goes back with
// every call into it; the program's waits, which suspend it until a timer, an
// animation frame or a key; and the page's wish to run it again.

let wasm = null;  // emscripten's module object, once a run has started
let runner = 0;   // the address of the program's runner in the WebAssembly
let connectedNow;
const connected = new Promise((resolve) => {
  connectedNow = resolve;
});

// A run has started: from now on the page may call into the program.
export function connect(module, runnerAddress) {
  wasm = module;
  runner = runnerAddress;
  connectedNow();
}

export const isConnected = () => wasm !== null;

// Resolves once the program can be called (its first run has started).
export const whenConnected = () => connected;

// Hands the program a key press; returns its bits (1 keep the key from the
// browser, 2 toggle full screen), 0 before the program runs.
export function sendKeyDown(code, key, modifiers, repeat) {
  if (!wasm) return 0;
  wasm.stringToUTF8(code, wasm._web_key_code_buffer(runner), 64);
  wasm.stringToUTF8(key, wasm._web_key_name_buffer(runner), 64);
  return wasm._web_key_down(runner, modifiers, repeat ? 1 : 0);
}

// Calm presenting on or off, for this run and the next ones.
export const setCalm = (on) => wasm?._web_set_calm(runner, on ? 1 : 0);

// What the page's audio tells the program's sound output.
export const audioStarted = (sampleRate) => wasm?._web_audio_started(runner, sampleRate);
export const audioPausing = () => wasm?._web_audio_pausing(runner);
export const audioProgress = (first, frames) => wasm?._web_audio_progress(runner, first, frames);

// ---- Pace and holding ----
// How fast the program's clock runs, in percent of the normal pace; the
// program asks at every delay.
let speed = 100;
export const setSpeed = (percent) => {
  speed = percent;
};
export const speedPercent = () => speed;

// While held (the player is away), a wait that is over does not return to
// the program until the hold ends; the program is told how long it stood
// still, so its clock does not count that time.
let held = false;
const heldWaits = [];
export function holdProgram(hold) {
  held = hold;
  if (!hold) for (const resume of heldWaits.splice(0)) resume();
}
export const programHeld = () => held;

// ---- The run's session (platform/session/): its recording and its screen ----
const text = (pointer) => wasm.UTF8ToString(pointer);

// The recording so far, as a key script that ends at the program's clock
// now (or the recording of the run that ended); '' before a run.
export const sessionScript = () => (wasm ? text(wasm._web_session_script(runner)) : '');
// A short digest of the screen now (or of the last run's final screen).
export const screenDigest = () => (wasm ? text(wasm._web_screen_digest(runner)) : '');

// Copies `text` into the program's memory as UTF-8 with a NUL at its end;
// the pointer is for the program (or the caller) to free.
export function newString(text) {
  const bytes = new TextEncoder().encode(text);
  const pointer = wasm._malloc(bytes.length + 1);
  wasm.HEAPU8.set(bytes, pointer);  // after the allocation, which may have grown the memory
  wasm.HEAPU8[pointer + bytes.length] = 0;
  return pointer;
}

// Why a key script (a .keys file's text) cannot run; '' when it can.
export function checkScript(script) {
  const pointer = newString(script);
  try {
    return text(wasm._web_check_script(runner, pointer));
  } finally {
    wasm._free(pointer);
  }
}

export function isDigest(digest) {
  const pointer = newString(digest);
  try {
    return wasm._web_is_digest(pointer) !== 0;
  } finally {
    wasm._free(pointer);
  }
}

// A watched run goes on live with the viewer's keys (from its next call,
// which a program waiting for a key makes at once).
export function takeOver() {
  wasm?._web_take_over(runner);
  keyWaiter?.();
}

// Ends the run going on so that the start the page has ready runs instead;
// false when no run is going on (restart() starts one then).
export function switchRun() {
  if (!wasm || wasm._web_switch(runner) === 0) return false;
  keyWaiter?.();
  return true;
}

// ---- Waits: the program is suspended, the browser runs ----
let keyWaiter = null;  // ends the current wait on a key, when it waits for one
const channel = new MessageChannel();
const yielded = [];
channel.port1.onmessage = () => yielded.shift()?.();

// Resolves after `ms`, or on the next animation frame when `wantFrame`, or
// on a key (wakeProgram) when `wakeOnKey`; and, when the program is held,
// only once the hold ends. Resolves with the milliseconds it was held.
export async function suspend(ms, wakeOnKey, wantFrame) {
  await wait(ms, wakeOnKey, wantFrame);
  if (!held) return 0;
  const since = performance.now();
  await new Promise((resume) => heldWaits.push(resume));
  return performance.now() - since;
}

function wait(ms, wakeOnKey, wantFrame) {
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
    if (ms >= 4) {
      timer = setTimeout(finish, ms);
    } else if (ms >= 1) {
      // The program resumes in a timer's callback; a timer set there, after
      // a few such in a row, waits at least 4 ms. One set from a message's
      // task waits what it is asked to.
      yielded.push(() => {
        if (!done) timer = setTimeout(finish, ms);
      });
      channel.port2.postMessage(0);
    } else {
      // Less than a timer's grain: just let pending events through.
      yielded.push(finish);
      channel.port2.postMessage(0);
    }
    if (wantFrame) frame = requestAnimationFrame(finish);
    if (wakeOnKey) keyWaiter = finish;
  });
}

// Wakes a program waiting for a key: it looks at its keyboard buffer again.
export const wakeProgram = () => keyWaiter?.();

// ---- Running again ----
let restartNow = null;

// What an ended program waits on: the page asking for another run.
export function restartRequested() {
  return new Promise((resolve) => {
    restartNow = resolve;
  });
}

// Starts the program again; false when it has not ended.
export function restart() {
  if (!restartNow) return false;
  const go = restartNow;
  restartNow = null;
  go();
  return true;
}
