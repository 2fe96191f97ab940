// The program's picture on the page. At 1:1 (640x480 graphics, 720x400
// text in 9-dot cells) it lives in a `picture` canvas. The visible canvas holds it enlarged
// by the largest whole numbers that fit, with sharp pixels, and the browser
// takes only the last, fractional step to the 4:3 box smoothly: the look of
// the window. When the box is a whole multiple of the picture (graphics, not
// in full screen) the visible canvas holds it at 1:1 and the browser does
// the whole enlargement with sharp pixels: the browser's cost of showing a
// change grows with the canvas, and this one is the smallest. A visible
// canvas at 1:1 takes the changed parts straight from the program.
// Each picture size has its own pair of canvases, and a mode switch shows
// the other visible canvas rather than resizing the one: a canvas given a
// new size costs the browser several milliseconds for its new pixels, which
// with the full redraw after it took the switch past a frame.
import { cursorOver, pictureChangedUnderCursor } from './cursor.js';

const stage = document.getElementById('stage');

function makeView(width, height, screen) {
  const picture = document.createElement('canvas');
  picture.width = width;
  picture.height = height;
  // desynchronized: updates reach the screen without a full pass through
  // the page's compositing, which costs less for a blinking cursor.
  const screenContext = screen.getContext('2d', { alpha: false, desynchronized: true });
  return { screen, screenContext, picture, pictureContext: picture.getContext('2d') };
}
const graphicsView = makeView(640, 480, document.getElementById('screen'));
const textScreen = document.createElement('canvas');
textScreen.hidden = true;
graphicsView.screen.after(textScreen);
const views = new Map([[480, graphicsView], [400, makeView(720, 400, textScreen)]]);
// What shows: its screen canvas has the id "screen".
let view = graphicsView;
let pictureShown = false;

// The look: 'sharp', or 'crt', which at twice the picture's height and more
// puts a darker line after each picture line and softens each pixel's edges
// a little into its neighbours along the line, as the window does.
let look = 'sharp';
const kScanLineAlpha = 0.5;  // black over the line between lines: half its brightness
const kEdgeSoftening = 48 / 256;  // what a pixel's edge takes of its neighbour
const scanLinePatterns = new Map();  // by lines per picture line

export function setLook(name) {
  look = name === 'crt' ? 'crt' : 'sharp';
  if (pictureShown) drawScreen();
}
export const currentLook = () => look;

// A pattern of one picture line `scale` canvas rows high whose last row is the darker one.
function scanLines(context, scale) {
  if (!scanLinePatterns.has(scale)) {
    const tile = document.createElement('canvas');
    tile.width = 1;
    tile.height = scale;
    const c = tile.getContext('2d');
    c.fillStyle = `rgba(0, 0, 0, ${kScanLineAlpha})`;
    c.fillRect(0, scale - 1, 1, 1);
    scanLinePatterns.set(scale, tile);
  }
  return context.createPattern(scanLinePatterns.get(scale), 'repeat');
}

// The CRT look over a part (x, y, w, h in picture pixels) of the picture as drawn.
function drawCrt(v, box, x, y, w, h) {
  const { screen, screenContext, picture } = v;
  // The lines show only where the picture is seen at twice its height or more.
  if (look !== 'crt' || box.height < 2 * picture.height) return;
  const scaleX = screen.width / picture.width;
  const scaleY = screen.height / picture.height;
  screenContext.save();
  screenContext.beginPath();
  screenContext.rect(x * scaleX, y * scaleY, w * scaleX, h * scaleY);
  screenContext.clip();
  // Softening: the picture again, one canvas pixel to each side, a little
  // over the sharp one; within a picture pixel it changes nothing.
  const x0 = Math.max(0, x - 1);
  const x1 = Math.min(picture.width, x + w + 1);
  screenContext.globalAlpha = kEdgeSoftening;
  for (const shift of [-1, 1]) {
    screenContext.drawImage(picture, x0, y, x1 - x0, h, x0 * scaleX + shift, y * scaleY, (x1 - x0) * scaleX, h * scaleY);
  }
  screenContext.globalAlpha = 1;
  screenContext.fillStyle = scanLines(screenContext, scaleY);
  screenContext.fillRect(x * scaleX, y * scaleY, w * scaleX, h * scaleY);
  screenContext.restore();
}

// The view that shows: { screen, screenContext, picture, pictureContext }.
export const shownView = () => view;
// The picture at 1:1. A visible canvas at 1:1 holds the newest picture and
// the picture canvas catches up only when asked for.
function pictureOf(v) {
  if (v.stale) {
    v.pictureContext.drawImage(v.screen, 0, 0);
    v.stale = false;
  }
  return v.picture;
}
export const shownPicture = () => pictureOf(view);

// The largest 4:3 box the stage holds, in device pixels, as the window
// scales (the canvas holds whole multiples, the browser the last step).
// Kept until the stage, the pixel ratio or full screen changes: asking the
// stage for its size at every present made the browser check its layout
// each time.
let stageBox = null;
function boxSize() {
  if (stageBox) return stageBox;
  const ratio = window.devicePixelRatio || 1;
  const width = Math.max(1, stage.clientWidth * ratio);
  const height = Math.max(1, stage.clientHeight * ratio);
  const fit = Math.min(width, (height * 4) / 3);
  stageBox = { width: Math.round(fit), height: Math.round((fit * 3) / 4), ratio };
  return stageBox;
}

// Gives a view's screen canvas the size and the CSS box for `box`; true
// when its size changed (which clears it).
function fitView(v, box) {
  const { screen } = v;
  const cssWidth = `${box.width / box.ratio}px`;
  const cssHeight = `${box.height / box.ratio}px`;
  if (screen.style.width !== cssWidth) screen.style.width = cssWidth;
  if (screen.style.height !== cssHeight) screen.style.height = cssHeight;
  const { width: pictureWidth, height: pictureHeight } = v.picture;
  // The largest whole enlargement that fits; when it fills the box exactly
  // the browser does it (sharp), else the canvas holds it and the browser
  // takes the last step (smooth).
  const factorX = Math.max(1, Math.floor(box.width / pictureWidth));
  const factorY = Math.max(1, Math.floor(box.height / pictureHeight));
  // The CRT look draws its lines on the enlarged canvas, so never at 1:1.
  const exact = look !== 'crt' && factorX === factorY && box.width === pictureWidth * factorX &&
    box.height === pictureHeight * factorY;
  const width = exact ? pictureWidth : pictureWidth * factorX;
  const height = exact ? pictureHeight : pictureHeight * factorY;
  const rendering = exact ? 'pixelated' : '';
  if (screen.style.imageRendering !== rendering) screen.style.imageRendering = rendering;
  v.direct = width === pictureWidth && height === pictureHeight;
  if (screen.width === width && screen.height === height) return false;
  pictureOf(v);  // a new size clears the canvas
  screen.width = width;
  screen.height = height;
  v.screenContext.imageSmoothingEnabled = false;
  return true;
}

// The hidden views take the new size too, soon after the shown one: so a
// mode switch finds its canvas ready. Drawing makes the browser set up the
// canvas's pixels now rather than at the switch.
let fitHiddenTimer = 0;
function fitHiddenViewsSoon() {
  clearTimeout(fitHiddenTimer);
  fitHiddenTimer = setTimeout(() => {
    const box = boxSize();
    for (const v of views.values()) {
      if (v !== view && fitView(v, box)) v.screenContext.fillRect(0, 0, 1, 1);
    }
  }, 0);
}

// Shows the view for pictures `height` lines high.
function showView(height) {
  const next = views.get(height);
  if (next === view) return;
  view.screen.hidden = true;
  view.screen.removeAttribute('id');
  next.screen.id = 'screen';
  next.screen.hidden = false;
  view = next;
}

// Draws the picture onto the canvas: all of it, or only the `parts` of it
// (x, y, w, h each, in picture pixels) when the canvas keeps its size.
function drawScreen(parts = null) {
  const box = boxSize();
  if (fitView(view, box)) {
    parts = null;
    fitHiddenViewsSoon();
  }
  const { screen, screenContext } = view;
  const picture = pictureOf(view);
  const scaleX = screen.width / picture.width;
  const scaleY = screen.height / picture.height;
  screen.dataset.picture = `${picture.width}x${picture.height}`;
  if (parts) {
    for (let i = 0; i < parts.length; i += 4) {
      const [x, y, w, h] = parts.subarray(i, i + 4);
      screenContext.drawImage(picture, x, y, w, h, x * scaleX, y * scaleY, w * scaleX, h * scaleY);
      drawCrt(view, box, x, y, w, h);
    }
  } else {
    screenContext.drawImage(picture, 0, 0, screen.width, screen.height);
    drawCrt(view, box, 0, 0, picture.width, picture.height);
    cursorOver(view);
  }
}

// The picture at `pointer` in `heap` (width x height RGBA) differs from the
// one shown only in the rectangles `parts` (x, y, w, h each). False for a
// picture of no size the page shows.
export function present(heap, pointer, width, height, parts) {
  if (!views.has(height) || width !== views.get(height).picture.width) return false;
  const switched = views.get(height) !== view;
  if (switched) showView(height);
  const bytes = new Uint8ClampedArray(heap.buffer, pointer, width * height * 4);
  const image = new ImageData(bytes, width, height);
  pictureShown = true;
  const resized = fitView(view, boxSize());
  if (resized) fitHiddenViewsSoon();
  if (view.direct && !switched && !resized) {
    for (let i = 0; i < parts.length; i += 4) view.screenContext.putImageData(image, 0, 0, ...parts.subarray(i, i + 4));
    view.screen.dataset.picture = `${width}x${height}`;
    view.stale = true;
  } else {
    const { pictureContext } = view;
    pictureOf(view);
    for (let i = 0; i < parts.length; i += 4) pictureContext.putImageData(image, 0, 0, ...parts.subarray(i, i + 4));
    drawScreen(switched || resized ? null : parts);
  }
  pictureChangedUnderCursor(view);
  return true;
}

export function setUpPresenting() {
  const refit = () => {
    stageBox = null;
    if (pictureShown) drawScreen();
  };
  new ResizeObserver(refit).observe(stage);
  document.addEventListener('fullscreenchange', refit);
  // A new pixel ratio (zoom, another screen) may leave the stage's size in CSS pixels as it was.
  window.addEventListener('resize', refit);
}
