// A whole PC keyboard on the screen, for every key a program takes that its
// touch controls do not name: F1-F10, Ctrl and Alt combinations, the cursor
// block. Shift, Ctrl and Alt stay down for the next key; a held key repeats.
import { hold, release } from './keys-out.js';

// [label, code, key, shifted key, width]; a string starting with '|' is a modifier.
const kRows = [
  [['Esc', 'Escape', 'Escape'], ...Array.from({ length: 10 }, (_, i) => [`F${i + 1}`, `F${i + 1}`, `F${i + 1}`])],
  [...'`1234567890-='].map((c, i) => [c, i === 0 ? 'Backquote' : i <= 10 ? `Digit${c}` : i === 11 ? 'Minus' : 'Equal',
    c, '~!@#$%^&*()_+'[i]]).concat([['⌫', 'Backspace', 'Backspace', null, 1.5]]),
  [['Tab', 'Tab', 'Tab', null, 1.5], ...[...'qwertyuiop'].map((c) => [c, `Key${c.toUpperCase()}`, c, c.toUpperCase()]),
    ['[', 'BracketLeft', '[', '{'], [']', 'BracketRight', ']', '}'], ['\\', 'Backslash', '\\', '|']],
  [...[...'asdfghjkl'].map((c) => [c, `Key${c.toUpperCase()}`, c, c.toUpperCase()]),
    [';', 'Semicolon', ';', ':'], ["'", 'Quote', "'", '"'], ['Enter', 'Enter', 'Enter', null, 2]],
  ['|Shift', ...[...'zxcvbnm'].map((c) => [c, `Key${c.toUpperCase()}`, c, c.toUpperCase()]),
    [',', 'Comma', ',', '<'], ['.', 'Period', '.', '>'], ['/', 'Slash', '/', '?'], '|Shift'],
  ['|Ctrl', '|Alt', ['Space', 'Space', ' ', ' ', 4], ['Ctrl-Break', 'Pause', 'Pause', null, 2, { ctrlKey: true }],
    ['Ins', 'Insert', 'Insert'], ['Del', 'Delete', 'Delete']],
  [['Home', 'Home', 'Home'], ['End', 'End', 'End'], ['PgUp', 'PageUp', 'PageUp'], ['PgDn', 'PageDown', 'PageDown'],
    ['←', 'ArrowLeft', 'ArrowLeft'], ['↑', 'ArrowUp', 'ArrowUp'], ['↓', 'ArrowDown', 'ArrowDown'],
    ['→', 'ArrowRight', 'ArrowRight']],
];

const kModifierFields = { Shift: 'shiftKey', Ctrl: 'ctrlKey', Alt: 'altKey' };

export function buildPcKeyboard(container) {
  const down = { shiftKey: false, ctrlKey: false, altKey: false };
  const modifierButtons = [];
  const showModifiers = () => {
    for (const b of modifierButtons) b.setAttribute('aria-pressed', String(down[b.dataset.modifier]));
  };
  for (const row of kRows) {
    const line = document.createElement('div');
    line.className = 'row';
    for (const item of row) {
      const button = document.createElement('button');
      button.type = 'button';
      button.tabIndex = -1;
      if (typeof item === 'string') {
        const name = item.slice(1);
        button.textContent = name;
        button.dataset.modifier = kModifierFields[name];
        button.style.flexGrow = '1.5';
        button.setAttribute('aria-pressed', 'false');
        modifierButtons.push(button);
        button.addEventListener('pointerdown', (event) => {
          event.preventDefault();
          down[button.dataset.modifier] = !down[button.dataset.modifier];
          showModifiers();
        });
      } else {
        const [label, code, key, shifted, width = 1, extra = {}] = item;
        button.textContent = label;
        button.dataset.code = code;
        button.style.flexGrow = String(width);
        button.addEventListener('pointerdown', (event) => {
          event.preventDefault();
          button.setPointerCapture?.(event.pointerId);
          const init = { code, key: down.shiftKey && shifted ? shifted : key, ...down, ...extra };
          hold(button, init);
          // Modifiers are for one key.
          Object.assign(down, { shiftKey: false, ctrlKey: false, altKey: false });
          showModifiers();
        });
        for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) {
          button.addEventListener(type, () => release(button));
        }
      }
      line.append(button);
    }
    container.append(line);
  }
}
