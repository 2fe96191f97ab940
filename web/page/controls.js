// The status line under the picture and the page's buttons: start again
// (once the program has ended), screenshot, full screen, the CRT look.
import { restart } from './program.js';
import { currentLook, shownPicture } from './presenting.js';
import { changeSettings } from './settings.js';

const play = document.getElementById('play');
const status = document.getElementById('status');
const restartButton = document.getElementById('restart');
const screenshotButton = document.getElementById('screenshot');
const fullscreenButton = document.getElementById('fullscreen');
const lookButton = document.getElementById('look');
let program = '';

export function showStatus(text) {
  status.textContent = text;
}

export function showEnded(exitCode) {
  showStatus(`${program} ended (exit code ${exitCode})`);
  restartButton.hidden = false;
}

// The program will not run (again): a line says why, and nothing offers to
// start it.
export function showFailure(text) {
  showStatus(`${program} ${text}`);
  restartButton.hidden = true;
}

// Full screen holds the picture and the touch controls around it.
export function toggleFullscreen() {
  if (document.fullscreenElement) document.exitFullscreen?.()?.catch(() => {});
  else play.requestFullscreen?.()?.catch(() => {});
}

let screenshots = 0;
function saveScreenshot() {
  shownPicture().toBlob((blob) => {
    if (!blob) return;
    screenshots += 1;
    const link = document.createElement('a');
    link.download = `${program}-${String(screenshots).padStart(3, '0')}.png`;
    link.href = URL.createObjectURL(blob);
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }, 'image/png');
}

// The look is one of the remembered settings, which shows it on the button.
function toggleLook() {
  changeSettings({ look: currentLook() === 'crt' ? 'sharp' : 'crt' });
}

export function setUpControls(programName) {
  program = programName;
  // Narrow screens: More shows the header's other buttons on a second line.
  const more = document.getElementById('more');
  more?.addEventListener('click', () => {
    const open = document.body.classList.toggle('more-open');
    more.setAttribute('aria-expanded', String(open));
    more.blur();
  });
  for (const [button, action] of [[screenshotButton, saveScreenshot], [fullscreenButton, toggleFullscreen],
    [lookButton, toggleLook]]) {
    button.addEventListener('click', () => {
      action();
      button.blur();  // keys go to the program, not to the button
    });
  }
  restartButton.addEventListener('click', () => {
    restartButton.hidden = true;
    restartButton.blur();
    showStatus('');
    restart();
  });
}
