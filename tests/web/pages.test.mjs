// The program pages in headless Chromium: what a user types gives the
// picture the headless replay of the same keys gives, keys arrive as PC
// codes, the speaker plays the program's tones, an ended program says so.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { canvasRows, capture, differenceFromReplay, firstPictureShown, openPage, openProgram, pause, startSite } from './lib/site.mjs';
import { programs } from './lib/programs.mjs';
import { replay, siteDir } from './lib/replay.mjs';
import { readPng } from './lib/png.mjs';
import { pitchOf } from './lib/pitch.mjs';

// No page may take longer than this, so that a browser that hangs fails the
// run instead of stalling it.
const kLimit = { timeout: 60000 };

let site;
before(async () => {
  site = await startSite();
});
after(async () => {
  await site?.close();
});

// Steps: a string is typed, ['press', KEY, ...MODIFIERS] presses one key,
// ['pause', MS] lets real time pass, ['compare'] compares the picture at the
// program's next wait, ['compareWaiting'] once it waits for a key, and
// ['compareEnd'] once it has ended (with the replay's exit status as well).
// The spiral's points come from cos and sin, whose last bit the browser's
// maths library and the native one do not always agree on: a point whose
// coordinate lands on a whole number may then move by a pixel. Such frames
// differ from the replay by a few dozen pixels; one frame from the next by
// about 14,000.
const kTolerance = { spiral: 300 };

async function perform(page, program, steps) {
  for (const step of steps) {
    if (typeof step === 'string') {
      await page.keyboard.type(step, { delay: 20 });
      continue;
    }
    const [what, ...args] = step;
    if (what === 'press') {
      const [key, ...modifiers] = args;
      for (const m of modifiers) await page.keyboard.down(m);
      await page.keyboard.press(key);
      for (const m of modifiers.reverse()) await page.keyboard.up(m);
      await pause(20);
    } else if (what === 'pause') {
      await pause(args[0]);
    } else {
      const shot = await capture(page, { waitingForKey: what === 'compareWaiting' });
      if (what === 'compareEnd') assert.ok(shot.ended, `${program} should have ended`);
      assert.equal(differenceFromReplay(program, shot, { tolerance: kTolerance[program] }), null,
        `${program} at ${what} after ${shot.keys.length} keys`);
    }
  }
}

describe('a page shows what the replay of the same keys shows', () => {
  const cases = [
    ['skylaro', [['compareWaiting'], 'o', ['compareWaiting'], ['press', 'Escape'], ['compareWaiting'],
      's', ['pause', 300], ['press', 'ArrowUp'], ['press', 'ArrowUp'], ['pause', 200], ['press', ' '],
      ['pause', 300], ['compare'], ['press', 'Escape'], ['compareWaiting']]],
    ['spiral', [['pause', 400], ['compare'], ['press', 'Escape'], ['compareWaiting'], 'x', ['compareEnd']]],
    ['melody', [['pause', 250], ['compare'], 'e', ['compareWaiting'], 'v', '12', ['press', 'Backspace'], '5',
      ['compareWaiting'], ['press', 'Enter'], ['compareWaiting'], 'e', ['pause', 150], ['compare'],
      ['press', 'Escape'], ['compareEnd']]],
    // A refused token is beeped at and its echo taken back; Backspace mends the line.
    ['babble', [['compareWaiting'], 'o', 'x2', ['press', 'Enter'], ['compareWaiting'], '5', ['press', 'Backspace'], '7',
      ['press', 'Enter'], ['compareWaiting'], 'g', ['compareWaiting'], 'g', ['compareWaiting'], ['press', 'Escape'],
      ['compareWaiting'], ['press', 'Escape'], ['compareEnd']]],
    ['diagnose', [['compareWaiting'], 'Ivan', ['press', 'Backspace'], 'kov', ['compareWaiting'], ['press', 'Enter'],
      ['compareWaiting'], ['press', 'Escape'], ['compareEnd']]],
  ];
  for (const [program, steps] of cases) {
    it(program, kLimit, async () => {
      const page = await openProgram(site, program);
      try {
        await perform(page, program, steps);
        assert.deepEqual(page.problems, []);
      } finally {
        await page.close();
      }
    });
  }
});

describe('keys', () => {
  it('arrive as the PC codes the window gives, and keys a program uses stay away from the browser', kLimit, async () => {
    const page = await openProgram(site, 'diagnose');
    try {
      await page.evaluate(() => {
        window.kept = [];
        window.addEventListener('keydown', (e) => window.kept.push(e.defaultPrevented));
      });
      const presses = [
        [['ArrowUp'], { extended: true, code: 72 }, true],
        [['ArrowRight', 'Control'], { extended: true, code: 116 }, true],
        [['F5'], { extended: true, code: 63 }, true],
        [['F1', 'Shift'], { extended: true, code: 84 }, true],
        [['KeyX', 'Alt'], { extended: true, code: 45 }, true],
        [['KeyA', 'Control'], { extended: false, code: 1 }, false],  // Ctrl+letters stay browser shortcuts
        [['Backspace'], { extended: false, code: 8 }, true],
        [[' '], { extended: false, code: 32 }, true],
        [['KeyQ', 'Shift'], { extended: false, code: 81 }, true],
        [['Enter', 'Control'], { extended: false, code: 10 }, true],
      ];
      for (const [[key, ...modifiers]] of presses) {
        for (const m of modifiers) await page.keyboard.down(m);
        await page.keyboard.press(key);
        for (const m of modifiers) await page.keyboard.up(m);
      }
      const keys = await page.evaluate(() => window.webTest.keys());
      assert.deepEqual(keys.map(({ code, extended }) => ({ code, extended })), presses.map(([, want]) => want));
      // Only the presses themselves (no modifier key on its own) count.
      const kept = await page.evaluate(() => window.kept);
      const pressKept = [];
      let k = 0;
      for (const [[, ...modifiers], , keep] of presses) {
        k += modifiers.length;
        pressKept.push([kept[k], keep]);
        k += 1;
      }
      for (const [got, want] of pressKept) assert.equal(got, want);
    } finally {
      await page.close();
    }
  });

  it('Ctrl+C is Ctrl-Break: the program ends with exit code 255 and the page says so', kLimit, async () => {
    const page = await openProgram(site, 'melody');
    try {
      await pause(150);
      await page.keyboard.down('Control');
      await page.keyboard.press('KeyC');
      await page.keyboard.up('Control');
      const shot = await capture(page);
      assert.ok(shot.ended);
      assert.equal(differenceFromReplay('melody', shot), null);
      assert.equal(replay('melody', shot.keys).status, 255);
      assert.equal(await page.$eval('#status', (e) => e.textContent), 'melody ended (exit code 255)');
      assert.equal(await page.$eval('#restart', (e) => e.hidden), false);
    } finally {
      await page.close();
    }
  });
});

describe('the text cursor', () => {
  it('blinks as an underline in a cell of the text, and graphics have none', kLimit, async () => {
    const page = await openProgram(site, 'diagnose', { plain: true });  // with the cursor, as users see it
    try {
      await page.keyboard.type('Ab');
      await pause(300);
      const where = await page.evaluate(() => {
        const screen = document.getElementById('screen').getBoundingClientRect();
        const box = document.getElementById('cursor').getBoundingClientRect();
        const cellWidth = screen.width / 80;
        const cellHeight = screen.height / 25;
        return {
          column: (box.x - screen.x) / cellWidth,
          line: ((box.y - screen.y) / cellHeight) * 16,  // in the cell's 16 lines, from the top row's first
          width: box.width / cellWidth,
          height: (box.height / cellHeight) * 16,
        };
      });
      // (Layout places boxes to 1/64 of a pixel.)
      const near = (value, want) => Math.abs(value - want) < 0.02;
      assert.ok(near(where.column, Math.round(where.column)), `column ${where.column}`);
      assert.ok(near(where.line - 16 * Math.floor(where.line / 16 + 0.01), 14), `line ${where.line}`);
      assert.ok(near(where.width, 1) && near(where.height, 2), `${where.width} cells by ${where.height} lines`);
      // diagnose leaves the cursor after the number it shows.
      const { text } = replay('diagnose', [...'Ab'].map((c) => ({ clock: 0, code: c.charCodeAt(0), extended: false })));
      const row = text.findIndex((line) => line.includes('your number='));
      assert.deepEqual([Math.round(where.column), Math.floor(where.line / 16 + 0.01)], [text[row].length, row]);
      // Its pixels over 1.5 s, every 5 ms: the underline and the picture
      // beneath, in turn, each for 8 frames of a 70 Hz screen (the period the
      // program gives the page).
      const seen = await page.evaluate(async () => {
        const box = document.getElementById('cursor');
        const samples = [];
        const start = performance.now();
        while (performance.now() - start < 1500) {
          const [r, g, b] = box.getContext('2d').getImageData(3, 1, 1, 1).data;
          const look = getComputedStyle(box).visibility === 'visible' ? `${r},${g},${b}` : 'hidden';
          samples.push({ t: performance.now(), look });
          await new Promise((done) => setTimeout(done, 5));
        }
        return samples;
      });
      const looks = new Set(seen.map((s) => s.look));
      assert.equal(looks.size, 2, `the cursor showed ${[...looks].join(' / ')}`);
      const changes = seen.filter((s, i) => i > 0 && s.look !== seen[i - 1].look).map((s) => s.t);
      const phases = changes.slice(1).map((t, i) => t - changes[i]).sort((a, b) => a - b);
      const phase = phases[Math.floor(phases.length / 2)];
      assert.ok(phases.length >= 8 && Math.abs(phase - 8000 / 70) < 15, `phases of ${phases.map(Math.round)} ms`);
      assert.ok(looks.has('0,0,0'), 'off, it shows the black beneath');
    } finally {
      await page.close();
    }
    const graphics = await openProgram(site, 'skylaro', { plain: true });
    try {
      assert.equal(await graphics.$eval('#cursor', (c) => getComputedStyle(c).visibility), 'hidden');
    } finally {
      await graphics.close();
    }
  });
});

describe('the keyboard buffer', () => {
  it('holds 15 keys: more, typed before the program reads, are dropped with a beep each', kLimit, async () => {
    const page = await openProgram(site, 'spiral');  // reads a key a frame, so the burst fills the buffer
    try {
      // Starts the sound and waits until sounds can be placed (beeps asked
      // for before that gather into one).
      await page.keyboard.press('KeyZ');
      await page.waitForFunction(() => window.webTest.audioState() === 'running', { timeout: 5000 });
      const keysBefore = (await page.evaluate(() => window.webTest.keys())).length;
      // Twenty presses in one go, with no chance for the program to run between them.
      await page.evaluate(() => {
        for (let i = 0; i < 20; i += 1) window.dispatchEvent(new KeyboardEvent('keydown', { code: 'KeyX', key: 'x' }));
      });
      // The program's session takes them in (and loses those past the buffer) at its next call.
      await page.waitForFunction((n) => window.webTest.keys().length >= n + 20, { timeout: 5000 }, keysBefore);
      const burst = (await page.evaluate(() => window.webTest.keys())).slice(keysBefore);
      assert.equal(burst.length, 20);
      const stored = burst.filter((k) => k.stored).length;
      assert.ok(stored >= 14 && stored <= 15, `${stored} of the burst were stored`);
      assert.ok(burst.slice(0, stored).every((k) => k.stored) && burst.slice(stored).every((k) => !k.stored),
        'the first keys are kept, the rest dropped');
      await pause(300);
      const { sampleRate, samples, changes } = await page.evaluate(() => window.webTest.speakerSamples());
      const beeps = changes.filter((c) => c.beep);
      assert.equal(beeps.length, 20 - stored);
      const beepHz = 1193181 / Math.floor(1193181 / 896);
      for (const beep of beeps) {
        assert.ok(Math.abs(beep.hz - beepHz) < 1e-6 && Math.abs(beep.length - 0.15 * sampleRate) < 1);
      }
      const { at } = beeps.at(-1);  // the last one sounds alone at its end
      const last = samples.slice(at + 0.05 * sampleRate, at + 0.14 * sampleRate);
      const measured = pitchOf(last, sampleRate);
      assert.ok(Math.abs(measured - beepHz) / beepHz < 0.01, `the beep measured ${measured.toFixed(1)} Hz`);
    } finally {
      await page.close();
    }
  });
});

describe('a hidden page', () => {
  it('slows down, but loses no key and goes on when shown again', kLimit, async () => {
    const page = await openProgram(site, 'spiral');
    const other = await site.browser.newPage();
    try {
      await pause(300);
      await other.bringToFront();
      assert.equal(await page.evaluate(() => document.visibilityState), 'hidden');
      await pause(1500);  // no animation frames now, timers at most once a second
      await page.keyboard.press('Escape');
      const stopped = await capture(page, { waitingForKey: true });
      assert.equal(differenceFromReplay('spiral', stopped, { tolerance: kTolerance.spiral }), null);
      await page.bringToFront();
      await page.keyboard.press('KeyQ');
      const last = await capture(page);
      assert.ok(last.ended);
      assert.equal(differenceFromReplay('spiral', last, { tolerance: kTolerance.spiral }), null);
    } finally {
      await other.close();
      await page.close();
    }
  });
});

describe('ending and starting again', () => {
  it('shows the exit code, keeps the last screen and starts the program again', kLimit, async () => {
    const page = await openProgram(site, 'spiral');
    try {
      await pause(200);
      await page.keyboard.press('Escape');
      await page.keyboard.press('KeyQ');
      const last = await capture(page);
      assert.ok(last.ended);
      assert.equal(differenceFromReplay('spiral', last, { tolerance: kTolerance.spiral }), null);
      const status = replay('spiral', last.keys).status;
      assert.equal(await page.$eval('#status', (e) => e.textContent), `spiral ended (exit code ${status})`);
      await pause(300);
      const still = await capture(page);
      assert.ok(still.rgb.equals(last.rgb), 'the last screen stays');

      await page.click('#restart');
      await pause(300);
      const again = await capture(page);
      assert.equal(again.ended, false);
      assert.equal(await page.$eval('#status', (e) => e.textContent), '');
      assert.equal(differenceFromReplay('spiral', again, { tolerance: kTolerance.spiral }), null);
    } finally {
      await page.close();
    }
  });
});

// Gives melody new settings: pitches below 2000, two replays of six notes,
// notes of up to 120 ms, nothing below 300 sounds, no shifts. Each answer
// once the program asks for it: typed all at once they would overflow the
// keyboard buffer while the menu still waits.
async function enterShortMelody(page) {
  await page.keyboard.type('n');
  for (const value of ['2000', '2', '6', '60000', '300', '0', '0', '']) {
    await capture(page, { waitingForKey: true });
    await page.keyboard.type(value);
    await page.keyboard.press('Enter');
  }
}

describe('the speaker', () => {
  it('is silent in a browser without audio, and the program runs as ever', kLimit, async () => {
    const silent = await openProgram(site, 'melody', {
      before: (p) => p.evaluateOnNewDocument(() => {
        delete window.AudioContext;
        delete window.AudioWorkletNode;
      }),
    });
    try {
      await enterShortMelody(silent);
      await silent.keyboard.type('p');
      const played = await capture(silent, { waitingForKey: true });  // "[P]lay again"
      assert.equal(differenceFromReplay('melody', played), null);
      assert.equal(await silent.evaluate(() => window.webTest.audioState()), 'none');
      assert.deepEqual(silent.problems, []);
    } finally {
      await silent.close();
    }
  });

  it('plays the tones of the replay\'s sound log, within 1%, also when it starts from a pause', kLimit, async () => {
    const page = await openProgram(site, 'melody');
    try {
      await enterShortMelody(page);
      // Silent so far: the page pauses its audio, and the melody resumes it.
      await page.waitForFunction(() => window.webTest.audioState() === 'suspended', { timeout: 10000 });
      await page.keyboard.type('p');
      const played = await capture(page, { waitingForKey: true });  // "[P]lay again"
      await pause(200);
      const { sampleRate, samples, changes } = await page.evaluate(() => window.webTest.speakerSamples());
      const log = replay('melody', played.keys, played.clock).sound
        .map(([time, divisor]) => ({ time, hz: divisor === 0 ? 0 : 1193181 / Math.floor(1193181 / divisor) }));
      const tones = changes.filter((c) => !c.beep);

      // The synthesis was given the log's changes in its order, those made
      // while the audio was resuming too (late, with their gaps).
      assert.deepEqual(tones.map((t) => t.hz), log.map((l) => l.hz));

      // What the synthesis made of them: the pitch of the middle half of
      // each tone at least 40 ms long.
      let measuredTones = 0;
      for (let i = 0; i + 1 < tones.length; i += 1) {
        const { at, hz } = tones[i];
        const length = tones[i + 1].at - at;
        if (hz === 0 || length < 0.04 * sampleRate) continue;
        const measured = pitchOf(samples.slice(at + length / 4, at + (3 * length) / 4), sampleRate);
        assert.ok(Math.abs(measured - hz) / hz < 0.01, `tone of ${hz.toFixed(1)} Hz measured ${measured.toFixed(1)} Hz`);
        measuredTones += 1;
      }
      assert.ok(measuredTones >= 4, `only ${measuredTones} tones long enough to measure`);
    } finally {
      await page.close();
    }
  });
});

describe('page extras', () => {
  it('the index links each program\'s page with a line on it and its picture', kLimit, async () => {
    const page = await site.browser.newPage();
    try {
      await page.goto(`${site.url}index.html`, { waitUntil: 'load' });
      const items = await page.$$eval('.programs li', (lis) => lis.map((li) => ({
        href: li.querySelector('a').getAttribute('href'),
        name: li.querySelector('.name').textContent,
        about: li.querySelector('.about').textContent,
        picture: [li.querySelector('img').naturalWidth, li.querySelector('img').naturalHeight],
      })));
      assert.deepEqual(items.map((i) => i.href), programs.map((p) => `${p.name}.html`));
      for (const [i, item] of items.entries()) {
        assert.equal(`${item.name}.html`, item.href);
        assert.equal(item.about, programs[i].about);
        assert.ok([[640, 480], [720, 400]].some(([w, h]) => item.picture[0] === w && item.picture[1] === h), `${item.name}'s picture ${item.picture}`);
      }
      await page.click('a[href="diagnose.html"]');
      await page.waitForFunction(firstPictureShown, { timeout: 10000 });
      assert.equal(await page.$eval('body', (b) => b.dataset.program), 'diagnose');
    } finally {
      await page.close();
    }
  });

  it('Alt+Enter and the full-screen button toggle full screen; closing the page asks nothing', kLimit, async () => {
    const page = await openProgram(site, 'skylaro');
    const dialogs = [];
    page.on('dialog', async (dialog) => {
      dialogs.push(dialog.type());
      await dialog.dismiss();
    });
    let closed = false;
    try {
      const fullScreen = () => page.evaluate(() => document.fullscreenElement?.id ?? null);
      await capture(page, { waitingForKey: true });
      await page.keyboard.down('Alt');
      await page.keyboard.press('Enter');
      await page.keyboard.up('Alt');
      await page.waitForFunction(() => document.fullscreenElement !== null, { timeout: 5000 });
      assert.equal(await fullScreen(), 'play');
      // Full screen scales by the largest 4:3 box, still a whole number of canvas pixels a picture pixel.
      const big = await capture(page, { waitingForKey: true });
      assert.equal(differenceFromReplay('skylaro', big), null);
      await page.keyboard.down('Alt');
      await page.keyboard.press('Enter');
      await page.keyboard.up('Alt');
      await page.waitForFunction(() => document.fullscreenElement === null, { timeout: 5000 });
      await page.click('#fullscreen');
      await page.waitForFunction(() => document.fullscreenElement !== null, { timeout: 5000 });
      assert.deepEqual(await page.evaluate(() => window.webTest.keys()), [], 'Alt+Enter is no key for the program');
      await page.close({ runBeforeUnload: true });
      closed = true;
      assert.deepEqual(dialogs, []);
    } finally {
      if (!closed) await page.close();
    }
  });

  it('the screenshot button saves the picture as PROGRAM-001.png, PROGRAM-002.png', kLimit, async () => {
    const page = await openProgram(site, 'babble');
    try {
      const dir = await site.browser.downloadFolder(page);
      const shot = await capture(page, { waitingForKey: true });
      await page.click('#screenshot');
      await page.click('#screenshot');
      // A browser may still be writing a download under a name of its own (Firefox: NAME.part).
      const saved = () => readdirSync(dir).filter((f) => !f.endsWith('.part'));
      for (let i = 0; i < 50 && (saved().filter((f) => f.endsWith('.png')).length < 2 || saved().length < readdirSync(dir).length); i += 1) {
        await pause(100);
      }
      assert.deepEqual(saved().sort(), ['babble-001.png', 'babble-002.png']);
      const picture = readPng(join(dir, 'babble-001.png'));
      assert.deepEqual([picture.width, picture.height], [720, 400]);
      assert.ok(picture.rgb.equals(shot.rgb), 'the file holds the picture at 1:1');
    } finally {
      await page.close();
    }
  });

  it('a page without a touch screen shows no touch controls, and says how to play with keys: the picture has the width and is centred', kLimit,
    async () => {
      const page = await openPage(site, 'babble.html', { viewport: { width: 1920, height: 1200 } });
      try {
        await page.waitForFunction(firstPictureShown, { timeout: 10000 });
        const seen = await page.evaluate(() => {
          const box = (id) => document.getElementById(id).getBoundingClientRect();
          const screen = box('screen');
          return {
            touch: document.body.classList.contains('touch'),
            controlsShown: ['controls-left', 'controls-right'].filter((id) => document.getElementById(id).getClientRects().length),
            stageWidth: box('stage').width,
            offCentre: Math.abs(screen.left + screen.width / 2 - window.innerWidth / 2),
            width: window.innerWidth,
            how: document.getElementById('how').innerText,
            hint: document.getElementById('status').textContent,
          };
        });
        assert.equal(seen.hint, 'Press a key or click the picture to start; sound starts with it');
        // The line on how to play speaks of keys, not of tapping.
        assert.match(seen.how, /^O sets the number of parts, G makes a phrase/);
        assert.doesNotMatch(seen.how, /tap/i);
        assert.deepEqual({ ...seen, offCentre: seen.offCentre <= 1, how: undefined, hint: undefined },
          { touch: false, controlsShown: [], stageWidth: seen.width, offCentre: true, width: seen.width, how: undefined,
            hint: undefined });
      } finally {
        await page.close();
      }
    });

  // At twice the picture's height and more, the CRT look halves each picture
  // line's last canvas row and keeps the others' brightness (its softening
  // only moves light between neighbours); the button toggles it back.
  it('the CRT look button puts a darker row after each picture line', kLimit, async () => {
    const page = await openProgram(site, 'babble');
    try {
      await page.setViewport({ width: 1600, height: 1400 });  // room for the picture at twice its height
      await pause(300);
      await capture(page, { waitingForKey: true });
      const rows = () => canvasRows(page);
      const sharp = await rows();
      assert.ok(sharp.shownHeight >= 800 && Number.isInteger(sharp.scale), `shown ${sharp.shownHeight} high`);
      await page.click('#look');
      assert.equal(await page.$eval('#look', (b) => b.getAttribute('aria-pressed')), 'true');
      const crt = await rows();
      let dark = 0;
      let bright = 0;
      for (let y = 0; y < crt.sums.length; y += 1) {
        if (sharp.sums[y] < 1000) continue;  // rows with little text say little
        const ratio = crt.sums[y] / sharp.sums[y];
        if (y % crt.scale === crt.scale - 1) {
          assert.ok(ratio > 0.4 && ratio < 0.6, `row ${y}, a line's last, at ${ratio} of its brightness`);
          dark += 1;
        } else {
          assert.ok(ratio > 0.9 && ratio < 1.1, `row ${y} at ${ratio} of its brightness`);
          bright += 1;
        }
      }
      assert.ok(dark > 20 && bright >= (crt.scale - 1) * dark * 0.9, `${dark} dark and ${bright} bright rows looked at`);
      await page.click('#look');
      assert.deepEqual((await rows()).sums, sharp.sums, 'sharp again');
    } finally {
      await page.close();
    }
  });

  // Below twice the picture's height the look cannot show: pressed, the button
  // says why on the status line and in its title, and the picture stays as it was.
  it('the CRT look button, pressed where the picture is too small for it, says it shows at a larger size', kLimit,
    async () => {
      const page = await openProgram(site, 'babble');
      try {
        await page.setViewport({ width: 800, height: 600 });
        await pause(300);
        await capture(page, { waitingForKey: true });
        const sharp = await canvasRows(page);
        assert.ok(sharp.shownHeight < 800, `shown ${sharp.shownHeight} high`);
        const title = await page.$eval('#look', (b) => b.title);
        await page.click('#look');
        const seen = () => page.$eval('#look', (b) => ({ pressed: b.getAttribute('aria-pressed'), title: b.title,
          status: document.getElementById('status').textContent }));
        const pressed = await seen();
        assert.equal(pressed.pressed, 'true');
        assert.match(pressed.status, /^The CRT look shows once the picture is larger/);
        assert.equal(pressed.title, `${title} (it shows once the picture is larger)`);
        assert.deepEqual((await canvasRows(page)).sums, sharp.sums, 'no scan lines at this size');
        // Made large enough, the look shows and the note goes.
        await page.setViewport({ width: 1600, height: 1400 });
        await page.waitForFunction(() => document.getElementById('status').textContent === '', { timeout: 5000 });
        assert.equal((await seen()).title, title);
        await page.click('#look');
        await page.setViewport({ width: 800, height: 600 });
        await pause(200);
        assert.deepEqual(await seen(), { pressed: 'false', title, status: '' }, 'off, the look has nothing to say');
      } finally {
        await page.close();
      }
    });
});

describe('loading', () => {
  // What a static host may serve in place of the program's files.
  const kNotFound = { status: 404, contentType: 'text/plain', body: 'not found\n' };
  const cases = [
    ['the .wasm is missing', 'melody.wasm', kNotFound, /^melody could not start: melody\.wasm did not load \(404/],
    ['the .wasm is no WebAssembly', 'melody.wasm', { status: 200, contentType: 'application/wasm', body: 'not wasm' },
      /^melody could not start: melody\.wasm is not this page's program/],
    ['the .js is missing', 'melody.js', kNotFound, /^melody could not start: melody\.js did not load$/],
  ];
  for (const [what, file, response, message] of cases) {
    it(`says on the status line when ${what}, and offers no restart`, kLimit, async () => {
      const page = await openPage(site, 'melody.html', { respond: (path) => (path === file ? response : null) });
      try {
        await page.waitForFunction(() => document.getElementById('status').textContent !== '', { timeout: 10000 });
        assert.match(await page.$eval('#status', (e) => e.textContent), message);
        assert.equal(await page.$eval('#restart', (e) => e.hidden), true);
        assert.equal(await page.evaluate(firstPictureShown), false);
        // Nothing thrown and left unhandled; the browser's own line about the
        // failed request is all.
        assert.deepEqual(page.problems.filter((p) => !p.startsWith('Failed to load resource')), []);
      } finally {
        await page.close();
      }
    });
  }

  it('says on the status line when the program traps, in a timer or a promise\'s callback', kLimit, async () => {
    for (const where of ['timer', 'promise']) {
      const page = await openProgram(site, 'melody', { plain: true });
      try {
        // A call through the function table at an index it does not have.
        await page.evaluate((w) => {
          const trap = () => Module.dynCall_v(987654);
          if (w === 'timer') setTimeout(trap, 0);
          else Promise.resolve().then(trap);
        }, where);
        await page.waitForFunction(() => document.getElementById('status').textContent !== '', { timeout: 5000 });
        assert.match(await page.$eval('#status', (e) => e.textContent), /^melody stopped: \S/, where);
        assert.equal(await page.$eval('#restart', (e) => e.hidden), true, where);
      } finally {
        await page.close();
      }
    }
  });

  it('the page makes one global, the handover object for emscripten\'s script', kLimit, async () => {
    // Without the program's script, only what the page itself defines is
    // new (beside a page without modules, driven as this one is).
    const blank = await openPage(site, 'index.html', { respond: () => null });
    const page = await openPage(site, 'melody.html', { respond: (path) => (path === 'melody.js' ? kNotFound : null) });
    try {
      await page.waitForFunction(() => document.getElementById('status').textContent !== '', { timeout: 10000 });
      await blank.waitForFunction(() => document.body !== null);
      const before = new Set(await blank.evaluate(() => Object.getOwnPropertyNames(window)));
      const globals = (await page.evaluate(() => Object.getOwnPropertyNames(window))).filter((n) => !before.has(n));
      assert.deepEqual(globals, ['Module']);
    } finally {
      await blank.close();
      await page.close();
    }
  });

  it('a page as users get it never loads the tests\' hooks, and the site holds none', kLimit, async () => {
    const page = await site.browser.newPage();
    const requested = [];
    page.on('request', (request) => requested.push(new URL(request.url()).pathname));
    try {
      await page.goto(`${site.url}melody.html`);
      await page.waitForFunction(firstPictureShown, { timeout: 10000 });
      await page.keyboard.press('KeyE');  // the sound starts too
      await pause(500);
      assert.ok(requested.includes('/page/main.js') && requested.includes('/melody.wasm'), requested.join(' '));
      assert.deepEqual(requested.filter((p) => p.includes('test')), []);
      assert.equal(await page.evaluate(() => typeof window.webTest), 'undefined');
      const files = readdirSync(siteDir, { recursive: true }).filter((f) => /\.(html|js|mjs)$/.test(f));
      assert.ok(files.includes(join('page', 'main.js')));
      assert.deepEqual(files.filter((f) => readFileSync(join(siteDir, f), 'utf8').includes('webTest')), []);
    } finally {
      await page.close();
    }
  });
});
