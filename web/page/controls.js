// The status line under the picture and the page's buttons: start again
// (once the program has ended), screenshot, full screen, the CRT look.
import { restart } from './program.js';
import { currentLook, shownPicture, shownView } from './presenting.js';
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
// The CRT look shows only where the picture is seen at twice its height or
// more (presenting.js): below that, pressed, the button and the status line
// say so, until the picture is large enough or the look is off again.
const kLookTitle = lookButton.title;
const kLookWaits = 'The CRT look shows once the picture is larger';

// The picture's height on the screen, in device pixels, as presenting.js
// fits it: the largest 4:3 box the stage holds.
function crtShows() {
  const stage = document.getElementById('stage');
  const ratio = window.devicePixelRatio || 1;
  const height = Math.round((Math.min(stage.clientWidth * ratio, (stage.clientHeight * ratio * 4) / 3) * 3) / 4);
  return height >= 2 * shownView().picture.height;
}

function noteLook(pressed) {
  const waits = currentLook() === 'crt' && !crtShows();
  lookButton.title = waits ? `${kLookTitle} (it shows once the picture is larger)` : kLookTitle;
  if (waits && pressed) showStatus(kLookWaits);
  else if (!waits && status.textContent === kLookWaits) showStatus('');
}

function toggleLook() {
  changeSettings({ look: currentLook() === 'crt' ? 'sharp' : 'crt' });
  noteLook(true);
}

export function setUpControls(programName) {
  program = programName;
  // Narrow screens: More opens the header's other buttons and the settings
  // in a panel over the top of the page; the header's own height stays in
  // the page's flow, so the picture does not move. A press outside closes it.
  const more = document.getElementById('more');
  const header = document.querySelector('header');
  const openMore = (open) => {
    if (open) document.body.style.setProperty('--header-height', `${header.getBoundingClientRect().height}px`);
    document.body.classList.toggle('more-open', open);
    more.setAttribute('aria-expanded', String(open));
  };
  more?.addEventListener('click', () => {
    openMore(!document.body.classList.contains('more-open'));
    more.blur();
  });
  document.addEventListener('pointerdown', (event) => {
    if (document.body.classList.contains('more-open') && !header.contains(event.target)) openMore(false);
  });
  for (const [button, action] of [[screenshotButton, saveScreenshot], [fullscreenButton, toggleFullscreen],
    [lookButton, toggleLook]]) {
    button.addEventListener('click', () => {
      action();
      button.blur();  // keys go to the program, not to the button
    });
  }
  window.addEventListener('resize', () => noteLook(false));
  restartButton.addEventListener('click', () => {
    restartButton.hidden = true;
    restartButton.blur();
    showStatus('');
    restart();
  });
}
