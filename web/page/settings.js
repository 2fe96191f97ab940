// What the player sets on a program page and the page remembers: the
// program's speed, the speaker's volume and mute, whether the program
// stands still and silent while the page is hidden or has no focus, and the
// picture's look (sharp or CRT). Kept in local storage for each program; a
// page without local storage (blocked, or a private window that refuses it)
// works the same and just forgets.
import { currentLook, setLook } from './presenting.js';
import { holdProgram, setSpeed } from './program.js';
import { setVolume, silenceSpeaker } from './sound.js';

export const kDefaults = Object.freeze({
  speed: 100,          // percent of the normal pace, 10 to 400
  volume: 100,         // percent, 0 to 100
  muted: false,
  pauseWhenAway: false,
  look: null,          // 'sharp' or 'crt' (the names of the window's --look); null: the page's own
});

const kLooks = ['sharp', 'crt'];

const storageKey = (program) => `suite.settings.${program}`;

function wholeIn(value, lowest, highest, otherwise) {
  return Number.isInteger(value) && value >= lowest && value <= highest ? value : otherwise;
}

// What was stored, each value checked: anything missing, of the wrong kind
// or out of range is the default, so a damaged entry cannot break the page.
function load(program) {
  let stored = {};
  try {
    stored = JSON.parse(window.localStorage.getItem(storageKey(program)) ?? '{}') ?? {};
  } catch {
    stored = {};
  }
  if (typeof stored !== 'object' || Array.isArray(stored)) stored = {};
  return {
    speed: wholeIn(stored.speed, 10, 400, kDefaults.speed),
    volume: wholeIn(stored.volume, 0, 100, kDefaults.volume),
    muted: typeof stored.muted === 'boolean' ? stored.muted : kDefaults.muted,
    pauseWhenAway: typeof stored.pauseWhenAway === 'boolean' ? stored.pauseWhenAway : kDefaults.pauseWhenAway,
    look: kLooks.includes(stored.look) ? stored.look : kDefaults.look,
  };
}

function save(program, settings) {
  try {
    window.localStorage.setItem(storageKey(program), JSON.stringify(settings));
  } catch {
    // No storage: the settings hold for this visit only.
  }
}

let settings = { ...kDefaults };
let program = '';
// What shows the settings on the page once it is set up.
let show = () => {};

// The settings in force, for other modules.
export const currentSettings = () => ({ ...settings });

const away = () => document.visibilityState === 'hidden' || !document.hasFocus();

function applyAway() {
  const hold = settings.pauseWhenAway && away();
  holdProgram(hold);
  silenceSpeaker(hold);
  document.body.classList.toggle('held', hold);
}

function apply() {
  setSpeed(settings.speed);
  setVolume(settings.muted ? 0 : settings.volume / 100);
  if (settings.look !== null) setLook(settings.look);
  applyAway();
}

// Changes some of the settings (the controls here, and other modules' own,
// such as the look's button): remembered, shown and in force at once.
export function changeSettings(update) {
  settings = { ...settings, ...update };
  if (program) save(program, settings);
  apply();
  show();
}

export function setUpSettings(programName) {
  program = programName;
  settings = load(program);
  const speed = document.getElementById('speed');
  const speedShown = document.getElementById('speed-shown');
  const volume = document.getElementById('volume');
  const mute = document.getElementById('mute');
  const pause = document.getElementById('pause-when-away');
  const look = document.getElementById('look');

  show = () => {
    speed.value = String(settings.speed);
    speedShown.textContent = `${settings.speed}%`;
    volume.value = String(settings.volume);
    volume.disabled = settings.muted;
    mute.textContent = settings.muted ? 'Unmute' : 'Mute';
    mute.setAttribute('aria-pressed', String(settings.muted));
    pause.checked = settings.pauseWhenAway;
    look.setAttribute('aria-pressed', String(currentLook() === 'crt'));
  };

  speed.addEventListener('input', () => changeSettings({ speed: Number(speed.value) }));
  volume.addEventListener('input', () => changeSettings({ volume: Number(volume.value) }));
  mute.addEventListener('click', () => changeSettings({ muted: !settings.muted }));
  pause.addEventListener('change', () => changeSettings({ pauseWhenAway: pause.checked }));
  // Once set, the keys go back to the program, not to the control.
  for (const control of [speed, volume, mute, pause]) control.addEventListener('change', () => control.blur());
  mute.addEventListener('click', () => mute.blur());

  for (const event of ['visibilitychange', 'blur', 'focus']) {
    (event === 'visibilitychange' ? document : window).addEventListener(event, applyAway);
  }
  apply();
  show();
}
