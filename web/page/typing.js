// The system's on-screen keyboard for the text programs: a focused input,
// visible to no one, whose typing goes to the program as keys. A phone's
// keyboard sends its characters as input events (its keydowns say only
// "Unidentified", keyCode 229), so the characters come from the input's text:
// what was added is typed, what was taken away is Backspace. Enter and a
// hardware keyboard's keys reach the page as keydowns of their own.
import { characterInit, sendInit, sendKey } from './keys-out.js';

// The input holds this much text between keys, so Backspace always has
// something to delete (an empty field sends no input event for it): zero-width
// spaces, which a screen reader does not read out as the field's value (the
// screen's text, in its own region, is what it reads) and which end a word
// for the keyboard's suggestions as a space does.
const kKeep = '\u200b'.repeat(8);

let input = null;
let shown = kKeep;

function reset() {
  input.value = kKeep;
  shown = kKeep;
  input.setSelectionRange(kKeep.length, kKeep.length);
}

// Sends the difference between what the input showed and shows now.
function follow() {
  const now = input.value;
  let same = 0;
  while (same < shown.length && same < now.length && shown[same] === now[same]) same += 1;
  for (let i = same; i < shown.length; i += 1) sendKey('bs');
  for (const c of now.slice(same)) {
    if (c === '\n' || c === '\r') sendKey('enter');
    else sendInit(characterInit(c));
  }
  shown = now;
}

export function setUpTyping(stage, program) {
  input = document.createElement('input');
  input.id = 'typing';
  input.type = 'text';
  input.className = 'typing';
  input.setAttribute('autocapitalize', 'off');
  input.setAttribute('autocomplete', 'off');
  input.setAttribute('autocorrect', 'off');
  input.setAttribute('spellcheck', 'false');
  input.setAttribute('enterkeyhint', 'enter');
  input.setAttribute('aria-label', `Keys for ${program}`);
  stage.append(input);
  reset();

  // A phone keyboard's placeholder keydowns are no keys of their own: the
  // input event after them says what was typed. Real keys go on to the page,
  // which takes them (and keeps them from the input).
  input.addEventListener('keydown', (event) => {
    if (event.keyCode === 229 || event.key === 'Unidentified' || event.isComposing) event.stopPropagation();
  });
  input.addEventListener('beforeinput', (event) => {
    if (event.inputType === 'insertLineBreak' || event.inputType === 'insertParagraph') {
      event.preventDefault();
      sendKey('enter');
    }
  });
  input.addEventListener('input', (event) => {
    follow();
    // Between words (not while the keyboard composes one) the input starts afresh.
    if (!event.isComposing) reset();
  });
  input.addEventListener('compositionend', () => {
    follow();
    reset();
  });
  input.addEventListener('blur', () => reset());
}

// Opens the system's keyboard (called from a tap, which browsers require).
export function openTyping() {
  if (!input) return;
  input.focus({ preventScroll: true });
  reset();
}

export function typingOpen() {
  return input !== null && document.activeElement === input;
}
