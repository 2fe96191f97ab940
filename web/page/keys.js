// Key presses go to the program as KeyboardEvent.code and .key with the
// modifiers (platform/web/web_keys.cpp makes PC codes of them); the program
// says whether the browser may have the key too, and whether it toggles full
// screen. Any key or click also lets the page start its sound.
import { announce } from './extensions.js';
import { toggleFullscreen } from './controls.js';
import { isConnected, sendKeyDown, wakeProgram } from './program.js';
import { startAudioSoon } from './sound.js';

function modifierBits(event) {
  return (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) |
    (event.metaKey ? 8 : 0) | (event.getModifierState?.('AltGraph') ? 16 : 0);
}

function keyDown(event) {
  startAudioSoon();
  if (!isConnected() || event.isComposing) return;
  const bits = sendKeyDown(event.code || '', event.key || '', modifierBits(event), event.repeat);
  if (bits & 1) event.preventDefault();
  if (bits & 2) toggleFullscreen();
  announce('keyDown', event);
  wakeProgram();
}

export function setUpKeys() {
  window.addEventListener('keydown', keyDown);
  window.addEventListener('pointerdown', () => startAudioSoon());
}
