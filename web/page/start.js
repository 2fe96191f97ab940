// The page's first moments and full screen: until the first key or tap the
// status line says how to begin, and in full screen Esc goes to the program
// where the browser lets a page keep it (Keyboard Lock); elsewhere an
// 'escleavesfullscreen' event has the page say that Esc leaves full screen.
// The hint speaks of tapping on a touch screen, of clicking elsewhere.
export function setUpStart(status, touchScreen) {
  const kHint = `Press a key or ${touchScreen ? 'tap' : 'click'} the picture to start; sound starts with it`;
  if (!status.textContent) status.textContent = kHint;
  const started = () => {
    window.removeEventListener('keydown', started, true);
    window.removeEventListener('pointerup', started, true);
    // After the click this tap may be: the line going away moves what is
    // beside it (a button under the finger would miss its click).
    setTimeout(() => {
      if (status.textContent === kHint) status.textContent = '';
      document.body.classList.add('started');
    }, 0);
  };
  window.addEventListener('keydown', started, true);
  window.addEventListener('pointerup', started, true);

  document.addEventListener('fullscreenchange', async () => {
    if (!document.fullscreenElement) {
      navigator.keyboard?.unlock?.();
      return;
    }
    try {
      await navigator.keyboard.lock(['Escape']);
    } catch {
      document.dispatchEvent(new Event('escleavesfullscreen'));
    }
  });
}
