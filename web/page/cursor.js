// The text cursor: an underline over the picture that the page blinks
// itself, so a program waiting for a key need not wake up for it. How fast
// it blinks the program says when it starts (setCursorBlink). It blinks by
// its own pixels, the underline's or the picture's beneath, which costs the
// browser less than showing and hiding an element.

// Text cells are 9 dots wide and 16 lines high; the cursor is a cell's lowest two lines.
const cellWidth = 9;
const box = document.createElement('canvas');
box.width = cellWidth;
box.height = 2;
box.id = 'cursor';
box.hidden = true;
const stage = document.getElementById('stage');
stage.append(box);
const context = box.getContext('2d', { alpha: false, desynchronized: true });
const cursor = { shown: false, column: 1, row: 1, colour: '#000', on: null, timer: 0 };
let halfPeriodMs = Infinity;  // until the program says: steady
let view = null;  // the picture's view it sits over

export function setCursorBlink(halfPeriod) {
  halfPeriodMs = halfPeriod > 0 ? halfPeriod : Infinity;
}

function place() {
  if (!cursor.shown || !view) return;
  const { screen } = view;
  const scaleX = screen.clientWidth / view.picture.width;
  const scaleY = screen.clientHeight / view.picture.height;
  // Where the picture is in the stage, to the fraction of a pixel (offsetLeft
  // and offsetTop are rounded, which puts the cursor half a pixel off when
  // the picture is centred at a half pixel).
  const at = screen.getBoundingClientRect();
  const origin = stage.getBoundingClientRect();
  const left = at.left - origin.left - stage.clientLeft;
  const top = at.top - origin.top - stage.clientTop;
  box.style.left = `${left + (cursor.column - 1) * cellWidth * scaleX}px`;
  box.style.top = `${top + ((cursor.row - 1) * 16 + 14) * scaleY}px`;
  box.style.width = `${cellWidth * scaleX}px`;
  box.style.height = `${2 * scaleY}px`;
}

function draw(on) {
  if (on) {
    context.fillStyle = cursor.colour;
    context.fillRect(0, 0, cellWidth, 2);
  } else if (view) {
    // A visible canvas at 1:1 is the newest picture.
    const picture = view.direct ? view.screen : view.picture;
    context.drawImage(picture, (cursor.column - 1) * cellWidth, (cursor.row - 1) * 16 + 14, cellWidth, 2,
      0, 0, cellWidth, 2);
  }
  cursor.on = on;
}

// Shows the cursor in its phase and sets a timer for the next change;
// `redraw` when the cursor or the picture beneath it changed.
function blink(redraw = false) {
  clearTimeout(cursor.timer);
  box.hidden = !cursor.shown;
  if (!cursor.shown) return;
  const phase = performance.now() / halfPeriodMs;
  const on = Math.floor(phase) % 2 === 0;
  if (redraw || on !== cursor.on) draw(on);
  if (Number.isFinite(halfPeriodMs)) {
    cursor.timer = setTimeout(blink, (Math.floor(phase) + 1 - phase) * halfPeriodMs + 1);
  }
}

// The text cursor at column, row (from 1) in colour 0xRRGGBB, or none.
export function setCursor(shown, column, row, rgb) {
  Object.assign(cursor, { shown, column, row, colour: `#${rgb.toString(16).padStart(6, '0')}` });
  place();
  blink(true);
}

// The picture shows in `v` at a new size or place.
export function cursorOver(v) {
  view = v;
  place();
}

// The picture changed, perhaps beneath the cursor while it is off.
export function pictureChangedUnderCursor(v) {
  view = v;
  if (cursor.shown && !cursor.on) draw(false);
}
