// The player's settings on a program page: kept in local storage across a
// reload (a damaged entry or a page without storage gets the defaults and
// still works), the CRT look shows again after a reload, the speed sets the
// pace of the program's clock, and with pause-when-away a hidden page holds
// the program and silences the speaker.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { canvasRows, capture, openProgram, pause, startSite } from './lib/site.mjs';

const kLimit = { timeout: 60000 };

let site;
before(async () => {
  site = await startSite();
});
after(async () => {
  await site?.close();
});

// What the controls show and what the program is given.
const state = (page) => page.evaluate(async () => {
  const program = await import(`${location.origin}/page/program.js`);
  const sound = await import(`${location.origin}/page/sound.js`);
  const presenting = await import(`${location.origin}/page/presenting.js`);
  const gain = sound.speaker()?.gain?.gain.value;
  return {
    speed: Number(document.getElementById('speed').value),
    speedShown: document.getElementById('speed-shown').textContent,
    volume: Number(document.getElementById('volume').value),
    muted: document.getElementById('mute').getAttribute('aria-pressed') === 'true',
    pauseWhenAway: document.getElementById('pause-when-away').checked,
    crtPressed: document.getElementById('look').getAttribute('aria-pressed') === 'true',
    look: presenting.currentLook(),
    programSpeed: program.speedPercent(),
    held: program.programHeld(),
    gain: gain === undefined ? null : Math.round(gain * 100) / 100,
  };
});

const defaults = {
  speed: 100, speedShown: '100%', volume: 100, muted: false, pauseWhenAway: false, crtPressed: false, look: 'sharp',
  programSpeed: 100,
};
const without = (s, ...keys) => Object.fromEntries(Object.entries(s).filter(([k]) => !keys.includes(k)));

async function slide(page, id, value) {
  await page.evaluate((which, to) => {
    const input = document.getElementById(which);
    input.value = String(to);
    input.dispatchEvent(new Event('input', { bubbles: true }));
    input.dispatchEvent(new Event('change', { bubbles: true }));
  }, id, value);
}

// The picture lines of the canvas by how their last canvas row compares
// with their first: at half its brightness (the CRT look's scan line), as
// bright (sharp), or otherwise. Lines with little on them are left out.
async function scanLines(page) {
  const { sums, scale, shownHeight } = await canvasRows(page);
  assert.ok(shownHeight >= 800 && Number.isInteger(scale) && scale >= 2, `shown ${shownHeight} high, ${scale} rows a line`);
  const lines = { dark: 0, even: 0, other: 0 };
  for (let top = 0; top + scale <= sums.length; top += scale) {
    if (sums[top] < 1000) continue;
    const ratio = sums[top + scale - 1] / sums[top];
    if (ratio > 0.4 && ratio < 0.6) lines.dark += 1;
    else if (ratio > 0.97 && ratio < 1.03) lines.even += 1;
    else lines.other += 1;
  }
  return lines;
}

describe('the page\'s settings', () => {
  it('survive a reload; a damaged entry gives the defaults', kLimit, async () => {
    const page = await openProgram(site, 'babble', { plain: true });
    try {
      await page.setViewport({ width: 1600, height: 1400 });  // room for the picture at twice its height
      assert.deepEqual(without(await state(page), 'held', 'gain'), defaults);
      await slide(page, 'speed', 50);
      await slide(page, 'volume', 30);
      await page.click('#mute');
      await page.click('#pause-when-away');
      await page.click('#look');
      const set = {
        speed: 50, speedShown: '50%', volume: 30, muted: true, pauseWhenAway: true, crtPressed: true, look: 'crt',
        programSpeed: 50,
      };
      assert.deepEqual(without(await state(page), 'held', 'gain'), set);

      await page.reload();
      await page.waitForFunction(() => performance.getEntriesByName('first-picture').length > 0, { timeout: 10000 });
      assert.deepEqual(without(await state(page), 'held', 'gain'), set);
      // The picture has the look: a scan line after each picture line.
      await pause(300);
      const crt = await scanLines(page);
      assert.ok(crt.dark > 20 && crt.even === 0 && crt.other === 0, `after the reload: ${JSON.stringify(crt)}`);
      // Back to sharp, and sharp after the next reload.
      await page.click('#look');
      await page.reload();
      await page.waitForFunction(() => performance.getEntriesByName('first-picture').length > 0, { timeout: 10000 });
      assert.deepEqual(without(await state(page), 'held', 'gain'), { ...set, crtPressed: false, look: 'sharp' });
      await pause(300);
      const sharp = await scanLines(page);
      assert.ok(sharp.even > 20 && sharp.dark === 0, `sharp after the reload: ${JSON.stringify(sharp)}`);
      // Another program's page keeps its own.
      const other = await openProgram(site, 'diagnose', { plain: true });
      assert.deepEqual(without(await state(other), 'held', 'gain'), defaults);
      await other.close();

      for (const damaged of ['{"speed": 5, "volume": "30", "muted": 1, "look": "CRT"}', '{"look": 1}', 'not json', '[1, 2]', 'null']) {
        await page.evaluate((text) => localStorage.setItem('suite.settings.babble', text), damaged);
        await page.reload();
        await page.waitForFunction(() => performance.getEntriesByName('first-picture').length > 0, { timeout: 10000 });
        assert.deepEqual(without(await state(page), 'held', 'gain'), defaults, damaged);
      }
      assert.deepEqual(page.problems, []);
    } finally {
      await page.evaluate(() => localStorage.clear()).catch(() => {});
      await page.close();
    }
  });

  it('work for the visit on a page without local storage', kLimit, async () => {
    const page = await openProgram(site, 'babble', {
      plain: true,
      before: (p) => p.evaluateOnNewDocument(() => {
        Object.defineProperty(window, 'localStorage', {
          get() {
            throw new DOMException('storage is off', 'SecurityError');
          },
        });
      }),
    });
    try {
      assert.deepEqual(without(await state(page), 'held', 'gain'), defaults);
      await slide(page, 'speed', 200);
      await page.click('#look');
      assert.deepEqual(without(await state(page), 'held', 'gain'),
        { ...defaults, speed: 200, speedShown: '200%', programSpeed: 200, crtPressed: true, look: 'crt' });
      assert.deepEqual(page.problems, []);
    } finally {
      await page.close();
    }
  });
});

describe('the speed', () => {
  it('sets how fast the program\'s clock runs in real time', kLimit, async () => {
    // The spiral turns on Delay(…): at 20% a second of real time is at most
    // a fifth of a second of its clock (a unit is 2 µs at 100%).
    const page = await openProgram(site, 'spiral');
    try {
      await slide(page, 'speed', 20);
      const first = await capture(page);
      await pause(1000);
      const later = await capture(page);
      const seconds = ((later.clock - first.clock) * 2e-6);
      assert.ok(seconds > 0, 'the spiral goes on');
      assert.ok(seconds <= 0.2 * 1.3, `${seconds.toFixed(3)} s of the program's clock in 1 s at 20%`);
    } finally {
      await page.evaluate(() => localStorage.clear()).catch(() => {});
      await page.close();
    }
  });
});

describe('pause when away', () => {
  it('holds the program and silences the speaker while the page is hidden, and goes on after', kLimit, async () => {
    const page = await openProgram(site, 'spiral');
    const other = await site.browser.newPage();
    try {
      await page.bringToFront();  // a new page comes to the front
      await page.keyboard.press('Shift');  // lets the page start its audio
      for (let tries = 0; (await state(page)).gain === null; tries += 1) {
        assert.ok(tries < 100, `the page's audio did not start: ${JSON.stringify(await state(page))}`);
        await pause(100);
      }
      await slide(page, 'volume', 40);

      // Off: a hidden page is slowed by the browser, but not held.
      await other.bringToFront();
      await pause(300);
      assert.deepEqual([(await state(page)).held, (await state(page)).gain], [false, 0.4]);
      await page.bringToFront();

      await page.click('#pause-when-away');
      await other.bringToFront();
      await page.waitForFunction(() => document.visibilityState === 'hidden');
      const away = await state(page);
      assert.deepEqual([away.held, away.gain], [true, 0]);
      // No wait of the program's comes back while held: its clock stands still.
      const clockAt = () => page.evaluate(() => new Promise((resolve) => {
        window.webTest.capture().then((shot) => resolve(shot.clock));
        setTimeout(() => resolve('no wait returned'), 1500);
      }));
      assert.equal(await clockAt(), 'no wait returned');

      await page.bringToFront();
      await page.waitForFunction(() => document.visibilityState === 'visible');
      const back = await state(page);
      assert.deepEqual([back.held, back.gain], [false, 0.4]);
      assert.equal(typeof (await capture(page)).clock, 'number');
      assert.deepEqual(page.problems, []);
    } finally {
      await other.close();
      await page.evaluate(() => localStorage.clear()).catch(() => {});
      await page.close();
    }
  });
});
