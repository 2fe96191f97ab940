// The browser tests' hooks into a program page (browser code, not part of
// the site): the tests serve it as page/test-hooks.js and put it on the page
// before page/main.js (site.mjs), so it imports the page's own modules.
// With it the program runs with the test options: the keys it takes in are
// logged with its delay clock, Randomize takes that clock, blinking text
// shows steadily without a cursor (the replay tool's picture), and the
// speaker's samples are kept. window.webTest then gives access to them.
import { onPage, programOptions } from './extensions.js';
import { shownView } from './presenting.js';
import { wakeProgram } from './program.js';
import { speaker } from './sound.js';

for (const option of ['testClock', 'steadyDisplay', 'recordSpeaker']) programOptions.add(option);

let keys = [];
let keyEvents = [];
const latencies = [];
const exitCodes = [];
let captures = [];
let running = true;
const phases = [];
const watchResults = [];
const shares = [];
const refusals = [];

function shoot(clock, ended) {
  const { screen, screenContext } = shownView();
  return {
    clock,
    ended,
    keys: keys.slice(),
    picture: screen.dataset.picture,
    image: screenContext.getImageData(0, 0, screen.width, screen.height),
  };
}

onPage('started', () => {
  keys = [];  // the new run's delay clock starts again at 0
  running = true;
});
onPage('keyTaken', (key) => keys.push(key));
onPage('phase', (phase) => phases.push(phase));
onPage('watchResult', (result) => watchResults.push(result));
onPage('shared', (shared) => shares.push(shared));
onPage('refused', (message) => refusals.push(message));
onPage('keyDown', (event) => keyEvents.push(event.timeStamp));
onPage('presented', () => {
  // How long after a key event its picture was drawn.
  const now = performance.now();
  for (const t of keyEvents) latencies.push(now - t);
  keyEvents = [];
});
onPage('waiting', ({ pictureCurrent, programClock, waitingForKey }) => {
  if (!pictureCurrent) return;
  const due = captures.filter((c) => !c.waitingForKey || waitingForKey);
  if (!due.length) return;
  captures = captures.filter((c) => !due.includes(c));
  const shot = shoot(programClock, false);
  for (const c of due) c.resolve(shot);
});
onPage('ended', (exitCode) => {
  running = false;
  exitCodes.push(exitCode);
  const shot = shoot(null, true);
  for (const c of captures.splice(0)) c.resolve(shot);
});

window.webTest = {
  // The canvas as it is at the program's next wait once the picture shows
  // what the program drew, with the keys taken in so far and where the
  // program stood on its delay clock (the sum of its delays before the one
  // it is in). With waitingForKey, only once the program waits for a key. A
  // program that has ended gives its last picture (clock null, ended true).
  capture: ({ waitingForKey = false } = {}) => new Promise((resolve) => {
    if (!running) {
      resolve(shoot(null, true));
      return;
    }
    captures.push({ waitingForKey, resolve });
    // A program waiting for a key sleeps until one comes: it wakes, finds
    // none and waits again, which takes the picture.
    wakeProgram();
  }),
  keys: () => keys.slice(),
  // The session's phases so far ('live', 'catching up', 'watching', 'over'),
  // the watched runs' results ({ exact, difference, clock }), the runs
  // shared ({ link, file }) and the links or files refused (their messages).
  phases: () => phases.slice(),
  watchResults: () => watchResults.slice(),
  shares: () => shares.slice(),
  refusals: () => refusals.slice(),
  exitCodes: () => exitCodes.slice(),
  latencies: () => latencies.slice(),
  // 'none' before the first key or click; 'starting' while the audio runs
  // but the program side does not yet know where it stands (sounds wait and
  // gather); else the audio context's state ('running', or 'suspended'
  // while the speaker is silent).
  audioState: () => {
    const audio = speaker();
    if (!audio?.node) return 'none';
    const state = audio.context.state;
    return state === 'running' && !audio.placed ? 'starting' : state;
  },
  // All the samples the speaker synthesis has made so far, and the changes
  // it was given ({ at: sample, hz } for a tone, with beep: true and length
  // for a beep).
  speakerSamples: () => new Promise((resolve, reject) => {
    const audio = speaker();
    if (!audio?.node) {
      reject(new Error('no sound running'));
      return;
    }
    const { port } = audio.node;
    const dumped = (event) => {
      if (!event.data.samples) return;
      port.removeEventListener('message', dumped);
      resolve({ sampleRate: audio.context.sampleRate, samples: Array.from(event.data.samples), changes: event.data.changes });
    };
    port.addEventListener('message', dumped);
    port.postMessage({ dump: true });
  }),
};
