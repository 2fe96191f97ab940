// Calm presenting on the page: a Calm button in the header, on by itself
// when the system asks for reduced motion, remembered by the page. While it
// is on, the program's picture never flashes or recolours more than three
// times a second (the web backend holds back such changes); the program
// itself runs unchanged.
import { isConnected, setCalm, whenConnected } from './program.js';

const kStorageKey = 'suite.calm';

function remembered() {
  try {
    const value = localStorage.getItem(kStorageKey);
    if (value === 'on') return true;
    if (value === 'off') return false;
  } catch {
    // No local storage: the system's wish decides.
  }
  return window.matchMedia?.('(prefers-reduced-motion: reduce)').matches ?? false;
}

function remember(on) {
  try {
    localStorage.setItem(kStorageKey, on ? 'on' : 'off');
  } catch {
    // Not remembered; it holds for this page.
  }
}

let calm = false;
let button = null;

function show() {
  button.setAttribute('aria-pressed', String(calm));
  button.textContent = calm ? 'Calm: on' : 'Calm: off';
  if (isConnected()) setCalm(calm);
}

// Whether calm presenting is on: the program asks when a run starts.
export const calmWanted = () => calm;

export function setUpCalm() {
  calm = remembered();
  button = document.createElement('button');
  button.type = 'button';
  button.id = 'calm';
  button.title = 'Calm: no flashing or recolouring more than 3 times a second';
  document.querySelector('header .buttons')?.prepend(button);
  button.addEventListener('click', () => {
    calm = !calm;
    remember(calm);
    show();
    button.blur();  // keys go to the program, not to the button
  });
  show();
  whenConnected().then(show, () => {});
}
