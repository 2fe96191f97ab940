// The screen as text for screen readers. Beside the canvas a visually
// hidden region holds what the screen says: the text console's 25 lines, or
// the strings in view on the graphics screen, with the cursor's row and
// column and the line it is on. What changed is announced politely, line by
// line, once the screen has been still for a moment: a blink or a
// recolouring changes no words and says nothing; typing says its line once.
const program = document.body.dataset.program;
const kQuietMs = 400;  // how long the screen stays as it is before its news is read

const region = document.createElement('section');
region.id = 'screen-text';
region.className = 'visually-hidden';
region.setAttribute('aria-label', `${program} screen text`);
const lineList = document.createElement('div');
const cursorLine = document.createElement('p');
region.append(lineList, cursorLine);

const news = document.createElement('div');
news.id = 'screen-news';
news.className = 'visually-hidden';
news.setAttribute('aria-live', 'polite');
news.setAttribute('aria-atomic', 'false');

let lines = [];
let announced = [];  // the lines as the last announcement left them
let quietTimer = 0;

function labelCanvases(graphics) {
  const label = `${program}: ${graphics ? 'graphics' : 'text'} screen`;
  for (const canvas of document.querySelectorAll('#stage canvas:not(#cursor)')) {
    canvas.setAttribute('role', 'img');
    canvas.setAttribute('aria-label', label);
  }
}

// The lines now, each in its own element, so that a reader moves by line.
function showLines() {
  while (lineList.children.length > lines.length) lineList.lastChild.remove();
  while (lineList.children.length < lines.length) lineList.append(document.createElement('p'));
  lines.forEach((line, i) => {
    const element = lineList.children[i];
    if (element.textContent !== line) element.textContent = line;
  });
}

// The lines that differ from what was last announced, in screen order.
function announceNews() {
  quietTimer = 0;
  const changed = lines.filter((line, i) => line !== '' && line !== announced[i] && !announced.includes(line));
  announced = lines.slice();
  if (changed.length === 0) return;
  const item = document.createElement('p');
  item.textContent = changed.join('\n');
  news.replaceChildren(item);
}

// From the program (webHost.screenText): the screen's lines joined by
// line breaks, whether it is the graphics screen, the cursor's column and
// row (0 on the graphics screen).
export function screenText(text, graphics, column, row) {
  lines = text.split('\n');
  if (lines.at(-1) === '') lines.pop();
  showLines();
  labelCanvases(graphics !== 0);
  cursorLine.textContent = graphics
    ? ''
    : `Cursor at row ${row}, column ${column}: ${lines[row - 1] ?? ''}`;
  clearTimeout(quietTimer);
  quietTimer = setTimeout(announceNews, kQuietMs);
}

export function setUpReader() {
  document.getElementById('stage').after(region, news);
  labelCanvases(false);
}
