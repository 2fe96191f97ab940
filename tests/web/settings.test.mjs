// The player's settings on a program page: kept in local storage across a
// reload (a damaged entry or a page without storage gets the defaults and
// still works), the speed sets the pace of the program's clock, and with
// pause-when-away a hidden page holds the program and silences the speaker.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { capture, openProgram, pause, startSite } from './lib/site.mjs';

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
  const gain = sound.speaker()?.gain?.gain.value;
  return {
    speed: Number(document.getElementById('speed').value),
    speedShown: document.getElementById('speed-shown').textContent,
    volume: Number(document.getElementById('volume').value),
    muted: document.getElementById('mute').getAttribute('aria-pressed') === 'true',
    pauseWhenAway: document.getElementById('pause-when-away').checked,
    programSpeed: program.speedPercent(),
    held: program.programHeld(),
    gain: gain === undefined ? null : Math.round(gain * 100) / 100,
  };
});

const defaults = { speed: 100, speedShown: '100%', volume: 100, muted: false, pauseWhenAway: false, programSpeed: 100 };
const without = (s, ...keys) => Object.fromEntries(Object.entries(s).filter(([k]) => !keys.includes(k)));

async function slide(page, id, value) {
  await page.evaluate((which, to) => {
    const input = document.getElementById(which);
    input.value = String(to);
    input.dispatchEvent(new Event('input', { bubbles: true }));
    input.dispatchEvent(new Event('change', { bubbles: true }));
  }, id, value);
}

describe('the page\'s settings', () => {
  it('survive a reload; a damaged entry gives the defaults', kLimit, async () => {
    const page = await openProgram(site, 'babble', { plain: true });
    try {
      assert.deepEqual(without(await state(page), 'held', 'gain'), defaults);
      await slide(page, 'speed', 50);
      await slide(page, 'volume', 30);
      await page.click('#mute');
      await page.click('#pause-when-away');
      const set = { speed: 50, speedShown: '50%', volume: 30, muted: true, pauseWhenAway: true, programSpeed: 50 };
      assert.deepEqual(without(await state(page), 'held', 'gain'), set);

      await page.reload();
      await page.waitForFunction(() => performance.getEntriesByName('first-picture').length > 0, { timeout: 10000 });
      assert.deepEqual(without(await state(page), 'held', 'gain'), set);
      // Another program's page keeps its own.
      const other = await openProgram(site, 'diagnose', { plain: true });
      assert.deepEqual(without(await state(other), 'held', 'gain'), defaults);
      await other.close();

      for (const damaged of ['{"speed": 5, "volume": "30", "muted": 1}', 'not json', '[1, 2]', 'null']) {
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
      assert.equal((await state(page)).programSpeed, 200);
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
