// Gamepads through the browser's Gamepad API, looked at once an animation
// frame while one is connected: the d-pad (buttons 12-15 of the standard
// mapping) and the left stick are the arrows, A, B, X, Y, Back and Start the
// program's keys from the controls table; a held button repeats as a held
// key does (only the one pressed last).
import { hold, keyInit, release } from './keys-out.js';

const kButtons = { 0: 'a', 1: 'b', 2: 'x', 3: 'y', 8: 'back', 9: 'start' };
const kDpad = { 12: 'up', 13: 'down', 14: 'left', 15: 'right' };
// The stick presses an arrow past half way and lets it go below a quarter.
const kStickPress = 0.5;
const kStickRelease = 0.25;

export function setUpGamepads(table) {
  if (!navigator.getGamepads) return;
  const keyOf = (button) => kDpad[button] ?? table?.[kButtons[button]];
  const holders = new Map();  // "PAD:KEY" -> the inputs holding it ("b12", "stick")
  const sticks = new Map();   // "PAD:AXIS" -> -1, 0, 1
  let frame = 0;

  const set = (pad, source, name, down) => {
    const id = `${pad}:${name}`;
    const sources = holders.get(id) ?? new Set();
    holders.set(id, sources);
    const was = sources.size > 0;
    if (down) sources.add(source);
    else sources.delete(source);
    // The d-pad and the stick on one arrow are one key.
    if (was === sources.size > 0) return;
    const init = keyInit(name);
    if (!init) return;
    if (down) hold(id, init);
    else release(id);
  };

  const stick = (pad, axis, value, negative, positive) => {
    const was = sticks.get(`${pad}:${axis}`) ?? 0;
    const neg = was === -1 ? value < -kStickRelease : value <= -kStickPress;
    const pos = was === 1 ? value > kStickRelease : value >= kStickPress;
    const now = neg ? -1 : pos ? 1 : 0;
    sticks.set(`${pad}:${axis}`, now);
    // Releases first, so that a flick to the other side repeats the new side.
    if (now !== -1) set(pad, 'stick', negative, false);
    if (now !== 1) set(pad, 'stick', positive, false);
    if (now === -1) set(pad, 'stick', negative, true);
    if (now === 1) set(pad, 'stick', positive, true);
  };

  const look = () => {
    frame = 0;
    const connected = new Set();
    for (const pad of navigator.getGamepads()) {
      if (!pad || !pad.connected) continue;
      connected.add(String(pad.index));
      pad.buttons.forEach((button, i) => {
        const name = keyOf(i);
        if (name) set(pad.index, `b${i}`, name, button.pressed);
      });
      stick(pad.index, 'x', pad.axes[0] ?? 0, 'left', 'right');
      stick(pad.index, 'y', pad.axes[1] ?? 0, 'up', 'down');
    }
    // What a gamepad that went away held goes up.
    for (const [id, sources] of holders) {
      if (sources.size && !connected.has(id.split(':')[0])) {
        sources.clear();
        release(id);
      }
    }
    if (connected.size) frame = requestAnimationFrame(look);
  };

  // No looking (and no animation frames) while no gamepad is there.
  const start = () => {
    if (!frame) frame = requestAnimationFrame(look);
  };
  window.addEventListener('gamepadconnected', start);
  window.addEventListener('gamepaddisconnected', start);
  // One connected before the page was ready.
  if ([...navigator.getGamepads()].some((pad) => pad?.connected)) start();
}
