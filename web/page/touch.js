// The touch controls around the picture, from the program's entry in
// controls.json: for each of its screens (picked by what the program shows
// and whether it waits for a key) the keys it needs, in a block left and a
// block right of the picture (both below it in portrait). Also: the PC
// keyboard button, tapping the picture to type, gamepads, the first moments.
import { onPage } from './extensions.js';
import { hold, keyInit, release, sendInit } from './keys-out.js';
import { shownView } from './presenting.js';
import { buildPcKeyboard } from './pc-keyboard.js';
import { openTyping, setUpTyping } from './typing.js';
import { setUpGamepads } from './gamepad.js';
import { setUpStart } from './start.js';

const program = document.body.dataset.program;
const stage = document.getElementById('stage');
const play = document.getElementById('play');
const sides = { left: document.getElementById('controls-left'), right: document.getElementById('controls-right') };
const pcKeyboard = document.getElementById('pc-keyboard');
const pcKeysButton = document.getElementById('pc-keys');

// Touch controls show on a device with a touch screen, and from the first touch on.
const touchScreen = matchMedia('(pointer: coarse)').matches || navigator.maxTouchPoints > 0;
setUpStart(document.getElementById('status'), touchScreen);
setUpTyping(stage, program);
function showTouch() {
  if (document.body.classList.contains('touch')) return;
  document.body.classList.add('touch');
  for (const side of Object.values(sides)) side.hidden = false;
}
if (touchScreen) showTouch();
window.addEventListener('pointerdown', (event) => {
  if (event.pointerType === 'touch') showTouch();
}, true);

// A button that sends `name` while pressed: once, or repeating while held.
function keyButton({ key, label, hold: held = false, big = false }) {
  const button = document.createElement('button');
  button.type = 'button';
  button.tabIndex = -1;
  button.textContent = label;
  button.dataset.key = key;
  if (big) button.classList.add('big');
  const init = keyInit(key);
  if (!init) throw new Error(`controls.json: ${program}: no key ${key}`);
  button.addEventListener('pointerdown', (event) => {
    event.preventDefault();  // no focus, no text selection, no double-tap zoom
    button.setPointerCapture?.(event.pointerId);
    button.classList.add('down');
    if (held) hold(button, init);
    else sendInit(init);
  });
  const up = () => {
    button.classList.remove('down');
    if (held) release(button);
  };
  for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) button.addEventListener(type, up);
  button.addEventListener('contextmenu', (event) => event.preventDefault());
  return button;
}

// Every screen's blocks are built at once and stacked in the same place,
// only the current one visible: so the controls take the room of the largest
// and the picture keeps its size from one screen to the next.
let entry = null;
const blocks = [];  // { screen, left, right }
let current = null;

function build(table) {
  entry = table.programs?.[program];
  if (!entry) return;
  for (const screen of entry.screens) {
    const made = { screen };
    for (const [name, side] of Object.entries(sides)) {
      const block = document.createElement('div');
      block.className = 'block';
      block.dataset.screen = screen.name;
      for (const row of screen[name] ?? []) {
        const line = document.createElement('div');
        line.className = 'row';
        for (const key of row) line.append(keyButton(key));
        block.append(line);
      }
      side.append(block);
      made[name] = block;
    }
    blocks.push(made);
  }
  show(screenFor(state) ?? blocks[0]);
  setUpGamepads(entry.gamepad);
}

function show(made) {
  if (!made || made === current) return;
  current = made;
  for (const b of blocks) {
    for (const name of Object.keys(sides)) b[name].classList.toggle('current', b === made);
  }
  document.body.dataset.screen = made.screen.name;
}

function matches(when = {}, state) {
  return (when.picture === undefined || when.picture === state.picture) &&
    (when.waiting === undefined || when.waiting === state.waiting);
}

function screenFor(state) {
  return state ? blocks.find((b) => matches(b.screen.when, state)) : undefined;
}

// What the program shows and whether it waits for a key, from the page's
// `waiting` event. A program passes through a state for a moment between
// two screens (a key read before a frame): only one that lasts changes the
// controls.
let state = null;
let stateTimer = 0;
onPage('waiting', ({ waitingForKey }) => {
  const picture = shownView().picture.height === 400 ? 'text' : 'graphics';
  if (state && state.picture === picture && state.waiting === waitingForKey) return;
  const first = state === null;
  state = { picture, waiting: waitingForKey };
  clearTimeout(stateTimer);
  if (first) show(screenFor(state));  // the first screen at once
  else stateTimer = setTimeout(() => show(screenFor(state)), 80);
});

function typingWanted() {
  return Boolean(current?.screen.typing ?? entry?.typing);
}

// A tap on the picture opens the system's keyboard where the program reads typing.
stage.addEventListener('click', () => {
  if (typingWanted()) openTyping();
});

// The PC keyboard takes the place of the touch controls while it is open.
buildPcKeyboard(pcKeyboard);
pcKeysButton?.addEventListener('click', () => {
  const open = pcKeyboard.hidden;
  pcKeyboard.hidden = !open;
  document.body.classList.toggle('pc-keyboard', open);
  pcKeysButton.setAttribute('aria-pressed', String(open));
  pcKeysButton.blur();
});

// In full screen, where the browser keeps Esc for itself, a line above the
// picture says so for a few seconds (start.js decides).
document.addEventListener('escleavesfullscreen', () => {
  play.classList.add('esc-note');
  setTimeout(() => play.classList.remove('esc-note'), 4000);
});

fetch('controls.json')
  .then((response) => {
    if (!response.ok) throw new Error(`controls.json: ${response.status}`);
    return response.json();
  })
  .then(build)
  .catch((error) => console.warn(`${program}: no touch controls: ${error.message}`));
