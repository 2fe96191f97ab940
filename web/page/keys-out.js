// Keys from the touch controls, the on-screen keyboards and gamepads: each
// becomes the keydown a real keyboard would give, dispatched on the window,
// where the page takes it as it takes the keyboard's own.
//
// A key is named as in a replay key script (and in controls.json): a
// character, or esc, enter, space, bs, tab, up, down, left, right, home, end,
// pgup, pgdn, ins, del, f1 ... f10, ctrl-break.

const kNamed = {
  esc: ['Escape', 'Escape'],
  enter: ['Enter', 'Enter'],
  space: ['Space', ' '],
  bs: ['Backspace', 'Backspace'],
  tab: ['Tab', 'Tab'],
  up: ['ArrowUp', 'ArrowUp'],
  down: ['ArrowDown', 'ArrowDown'],
  left: ['ArrowLeft', 'ArrowLeft'],
  right: ['ArrowRight', 'ArrowRight'],
  home: ['Home', 'Home'],
  end: ['End', 'End'],
  pgup: ['PageUp', 'PageUp'],
  pgdn: ['PageDown', 'PageDown'],
  ins: ['Insert', 'Insert'],
  del: ['Delete', 'Delete'],
};
for (let n = 1; n <= 10; n += 1) kNamed[`f${n}`] = [`F${n}`, `F${n}`];

// US keyboard places of the punctuation characters, unshifted and shifted.
const kPunctuation = {
  '-': 'Minus', _: 'Minus', '=': 'Equal', '+': 'Equal', '[': 'BracketLeft', '{': 'BracketLeft',
  ']': 'BracketRight', '}': 'BracketRight', '\\': 'Backslash', '|': 'Backslash', ';': 'Semicolon',
  ':': 'Semicolon', "'": 'Quote', '"': 'Quote', '`': 'Backquote', '~': 'Backquote', ',': 'Comma',
  '<': 'Comma', '.': 'Period', '>': 'Period', '/': 'Slash', '?': 'Slash',
};
const kShiftedDigits = ')!@#$%^&*(';

// The KeyboardEvent fields of one typed character: its key on a US keyboard
// where it has one, else only the character (as a phone's keyboard gives it).
export function characterInit(c) {
  if (/^[a-z]$/.test(c)) return { code: `Key${c.toUpperCase()}`, key: c };
  if (/^[A-Z]$/.test(c)) return { code: `Key${c}`, key: c, shiftKey: true };
  if (/^[0-9]$/.test(c)) return { code: `Digit${c}`, key: c };
  if (c === ' ') return { code: 'Space', key: ' ' };
  const digit = kShiftedDigits.indexOf(c);
  if (digit >= 0) return { code: `Digit${digit}`, key: c, shiftKey: true };
  if (kPunctuation[c]) return { code: kPunctuation[c], key: c, shiftKey: !'-=[]\\;\',./`'.includes(c) };
  return { code: '', key: c };
}

// The KeyboardEvent fields of the key `name`; null for a name that is none.
export function keyInit(name) {
  if (name === 'ctrl-break') return { code: 'Pause', key: 'Pause', ctrlKey: true };
  if (kNamed[name]) {
    const [code, key] = kNamed[name];
    return { code, key };
  }
  if ([...name].length === 1) return characterInit(name);
  return null;
}

// Sends one press of the key with these fields (modifiers as in
// KeyboardEvent: shiftKey, ctrlKey, altKey).
export function sendInit(init, { repeat = false } = {}) {
  const fields = { bubbles: true, cancelable: true, repeat, ...init };
  window.dispatchEvent(new KeyboardEvent('keydown', fields));
  window.dispatchEvent(new KeyboardEvent('keyup', fields));
}

export function sendKey(name, options) {
  const init = keyInit(name);
  if (init) sendInit(init, options);
}

// A PC keyboard's repeat as it leaves the factory: after half a second, 10.9
// keys a second. Only the key pressed last repeats, as on a PC.
export const kRepeatDelayMs = 500;
export const kRepeatIntervalMs = 1000 / 10.9;

let repeating = null;  // { owner, timer }

// Presses the key for `owner` (a button, a gamepad button) and repeats it
// until release(owner) or until another key is held.
export function hold(owner, init) {
  stopRepeat();
  sendInit(init);
  const entry = { owner, timer: 0 };
  const again = () => {
    sendInit(init, { repeat: true });
    entry.timer = setTimeout(again, kRepeatIntervalMs);
  };
  entry.timer = setTimeout(again, kRepeatDelayMs);
  repeating = entry;
}

export function release(owner) {
  if (repeating?.owner === owner) stopRepeat();
}

function stopRepeat() {
  if (repeating) clearTimeout(repeating.timer);
  repeating = null;
}
