// Screens a screen reader can read: the page's accessibility tree holds the
// text of the screen (the console's lines, or the strings in view on the
// graphics screen) and the cursor's place, and announces only what changed.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { openProgram, pause, startSite } from './lib/site.mjs';
import { nativeBuild } from './lib/replay.mjs';
import { engine, launch } from './lib/browser.mjs';

// The accessibility tree comes through the DevTools protocol, which Firefox
// (driven over WebDriver BiDi) does not speak.
const kLimit = {
  timeout: 60000,
  skip: engine === 'firefox' ? 'the accessibility tree needs the DevTools protocol, which Firefox has not' : false,
};

let site;
before(async () => {
  site = await startSite();
});
after(async () => {
  await site?.close();
});

// What the replay tool reads on the final screen of `keys`: the text
// console's lines or the strings in view.
function replayLines(program, keys, until) {
  const dir = mkdtempSync(join(tmpdir(), 'reader-'));
  try {
    const text = join(dir, 'text.txt');
    const strings = join(dir, 'strings.txt');
    const args = [program, '--keys', keys, '--text-out', text, '--strings-out', strings];
    if (until !== undefined) args.push('--until', String(until));
    try {
      execFileSync(join(nativeBuild, 'replay'), args, { stdio: 'ignore' });
    } catch (error) {
      if (typeof error.status !== 'number') throw error;
    }
    const drawn = readFileSync(strings, 'utf8').split('\n').filter(Boolean);
    if (drawn.length) return drawn.map((line) => line.split(' ').slice(3).join(' '));
    return readFileSync(text, 'utf8').split('\n').map((line) => line.trimEnd()).filter(Boolean);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// Every name and value in the page's accessibility tree.
async function accessibleTexts(page) {
  const tree = await page.accessibility.snapshot({ interestingOnly: false });
  const texts = [];
  const walk = (node) => {
    if (node.name) texts.push(node.name);
    if (node.value) texts.push(String(node.value));
    for (const child of node.children ?? []) walk(child);
  };
  walk(tree);
  return texts;
}

async function assertReadable(page, lines) {
  const deadline = Date.now() + 5000;
  let missing = lines;
  while (Date.now() < deadline) {
    const texts = await accessibleTexts(page);
    missing = lines.filter((line) => !texts.some((t) => t.includes(line)));
    if (missing.length === 0) return;
    await pause(100);
  }
  assert.deepEqual(missing, [], 'lines missing from the accessibility tree');
}

const announcements = (page) => page.evaluate(() => window.announced);
async function recordAnnouncements(page) {
  await page.evaluate(() => {
    window.announced = [];
    const news = document.getElementById('screen-news');
    new MutationObserver(() => window.announced.push(news.textContent)).observe(news, { childList: true, subtree: true, characterData: true });
  });
}

describe('a screen reader', () => {
  it('reads melody\'s menu, and its recolouring banner announces nothing new', kLimit, async () => {
    const page = await openProgram(site, 'melody', { plain: true });
    try {
      await assertReadable(page, replayLines('melody', '', 100));
      const label = await page.$eval('#screen', (c) => `${c.getAttribute('role')} ${c.getAttribute('aria-label')}`);
      assert.equal(label, 'img melody: text screen');
      await pause(600);  // the first announcement has been made
      await recordAnnouncements(page);
      await pause(2000);  // the banner changes colour some twenty times
      assert.deepEqual(await announcements(page), []);
    } finally {
      await page.close();
    }
  });

  it('hears the typing box by what it is for, without a value of blanks, and the screen as ever', kLimit, async () => {
    const page = await openProgram(site, 'diagnose', { plain: true });
    try {
      await page.focus('#typing');  // as a tap on the picture does, which opens a phone's keyboard
      const tree = await page.accessibility.snapshot({ interestingOnly: false });
      const boxes = [];
      const walk = (node) => {
        if (node.role === 'textbox') boxes.push(node);
        for (const child of node.children ?? []) walk(child);
      };
      walk(tree);
      assert.deepEqual(boxes.map((b) => ({ name: b.name, focused: b.focused })), [{ name: 'Keys for diagnose', focused: true }]);
      // Whatever the box holds for Backspace's sake, nothing of it is read out: no spaces, no characters.
      const spoken = [...(boxes[0].value ?? '')].filter((c) => !/\p{Cf}/u.test(c));
      assert.deepEqual(spoken, [], `the box reads ${JSON.stringify(boxes[0].value)}`);
      await assertReadable(page, replayLines('diagnose', ''));
    } finally {
      await page.close();
    }
  });

  it('reads diagnose\'s result after a typed name, with the cursor\'s place, announcing only the lines that changed', kLimit, async () => {
    const page = await openProgram(site, 'diagnose', { plain: true });
    try {
      await pause(800);
      const before = await page.$$eval('#screen-text p', (ps) => ps.map((p) => p.textContent).filter(Boolean));
      await recordAnnouncements(page);
      await page.keyboard.type('alice', { delay: 30 });
      await page.keyboard.press('Enter');
      const want = replayLines('diagnose', 'alice{enter}');
      await assertReadable(page, want);
      await pause(800);
      const said = (await announcements(page)).join('\n');
      const newLines = want.filter((line) => !before.includes(line));
      for (const line of newLines) assert.ok(said.includes(line), `"${line}" was not announced: ${said}`);
      for (const line of before) {
        if (want.includes(line)) assert.ok(!said.includes(line), `the unchanged "${line}" was announced again`);
      }
      const cursor = await page.$eval('#screen-text', (r) => r.lastElementChild.textContent);
      assert.match(cursor, /^Cursor at row \d+, column \d+: /);
    } finally {
      await page.close();
    }
  });

  it('hears skylaro\'s menu strings and its score screen after a crash', kLimit, async () => {
    const page = await openProgram(site, 'skylaro', { plain: true });
    try {
      await pause(300);
      await assertReadable(page, replayLines('skylaro', '{wait 3000000}', 3000000));
      const label = await page.$eval('#screen', (c) => c.getAttribute('aria-label'));
      assert.equal(label, 'skylaro: graphics screen');
      // With its default settings the plane crashes within seconds.
      await page.keyboard.press('s');
      await assertReadable(page, ['press [C] to continue', 'press [P] to play again', 'press [Esc] to exit']);
      const texts = (await accessibleTexts(page)).join('\n');
      assert.match(texts, /YOUR SCORE: \d+/);
    } finally {
      await page.close();
    }
  });
});

// How often melody's banner (rows 2-4 of its menu) changes colour on the
// page over `ms`, a second on average. (The sampling shares the page's one
// thread with the program, so a change can be seen up to a frame or two
// late: the most in any one second is measured on exact times by the
// replay tool's flash report.)
async function bannerChangesPerSecond(page, ms) {
  return page.evaluate(async (duration) => {
    const canvas = [...document.querySelectorAll('#stage canvas')].find((c) => !c.hidden && c.id !== 'cursor');
    const context = canvas.getContext('2d');
    const cellW = canvas.width / 80;
    const cellH = canvas.height / 25;
    const changes = [];
    let last = '';
    const start = performance.now();
    while (performance.now() - start < duration) {
      const { data } = context.getImageData(0, Math.floor(cellH), Math.floor(cellW * 48), Math.floor(cellH * 3));
      const counts = new Map();
      for (let i = 0; i < data.length; i += 4 * 7) {
        const key = `${data[i]},${data[i + 1]},${data[i + 2]}`;
        if (key !== '0,0,0') counts.set(key, (counts.get(key) ?? 0) + 1);
      }
      const colour = [...counts.entries()].sort((a, b) => b[1] - a[1])[0]?.[0] ?? '';
      if (last && colour !== last) changes.push(performance.now());
      last = colour;
      await new Promise((r) => setTimeout(r, 15));
    }
    return (changes.length * 1000) / duration;
  }, ms);
}

describe('calm presenting', () => {
  it('is on when the system asks for reduced motion, holds melody\'s banner to three changes a second, and is remembered', { timeout: 60000 }, async () => {
    const plainPage = await openProgram(site, 'melody', { plain: true });
    try {
      assert.equal(await plainPage.$eval('#calm', (b) => b.getAttribute('aria-pressed')), 'false');
      assert.ok(await bannerChangesPerSecond(plainPage, 2500) >= 6, 'melody\'s banner recolours often');
    } finally {
      await plainPage.close();
    }
    // A browser of its own, on a system that asks for reduced motion.
    const reduced = await launch({ reducedMotion: true });
    try {
      const page = await openProgram(site, 'melody', { plain: true, context: reduced });
      assert.equal(await page.$eval('#calm', (b) => b.getAttribute('aria-pressed')), 'true');
      const calm = await bannerChangesPerSecond(page, 2500);
      assert.ok(calm <= 3 && calm >= 1, `calm: ${calm} changes a second`);
      // Turned off by hand, it stays off on the next visit.
      await page.click('#calm');
      assert.equal(await page.$eval('#calm', (b) => b.getAttribute('aria-pressed')), 'false');
      assert.ok(await bannerChangesPerSecond(page, 2000) >= 6);
      await page.reload();
      await page.waitForSelector('#calm');
      assert.equal(await page.$eval('#calm', (b) => b.getAttribute('aria-pressed')), 'false');
    } finally {
      await reduced.close();
    }
  });
});
