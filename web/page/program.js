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

// ---- Waits: the program is suspended, the browser runs ----
let keyWaiter = null;  // ends the current wait on a key, when it waits for one
const channel = new MessageChannel();
const yielded = [];
channel.port1.onmessage = () => yielded.shift()?.();

// Resolves after `ms`, or on the next animation frame when `wantFrame`, or
// on a key (wakeProgram) when `wakeOnKey`.
export function suspend(ms, wakeOnKey, wantFrame) {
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
