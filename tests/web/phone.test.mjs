// The pages on a phone, in portrait and landscape with a touch screen: every
// program played by touch alone (its controls, and the system keyboard
// through the page's input), the controls beside or below the picture and
// never over it, a gamepad, the site installable and working offline.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join, relative } from 'node:path';
import { capture, differenceFromReplay, openPage, pause, startSite } from './lib/site.mjs';
import { engine, launch } from './lib/browser.mjs';
import { siteDir } from './lib/replay.mjs';
import { serve } from '../../web/serve.mjs';

const kLimit = { timeout: 90000 };
const kPhones = [{ width: 390, height: 844, name: 'portrait' }, { width: 844, height: 390, name: 'landscape' }];

let site;
before(async () => {
  site = await startSite();
});
after(async () => {
  await site?.close();
});

// A program's page on a phone of this size (with the tests' hooks unless
// `plain`), with its touch controls built.
async function openPhone(program, { width, height }, { before: setUp = null, plain = false, on = site } = {}) {
  const page = await openPage(on, `${program}.html`, {
    hooks: !plain,
    viewport: { width, height, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
    before: async (p) => {
      // Firefox's emulation gives no touch points: the page asks for them to show its controls.
      if (engine === 'firefox') {
        await p.evaluateOnNewDocument(() => Object.defineProperty(Navigator.prototype, 'maxTouchPoints', { get: () => 5 }));
      }
      if (setUp) await setUp(p);
    },
  });
  await page.waitForFunction(() => performance.getEntriesByName('first-picture').length > 0 &&
    document.querySelector('#controls-left .block.current'), { timeout: 10000 });
  return page;
}

// The centre of the control sending `key` on the current screen (or of any element).
async function centreOf(page, selector) {
  const box = await page.evaluate((s) => {
    const found = [...document.querySelectorAll(s)].find((e) => e.getClientRects().length &&
      getComputedStyle(e).visibility === 'visible');
    if (!found) return null;
    const r = found.getBoundingClientRect();
    return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
  }, selector);
  assert.ok(box, `nothing to tap at ${selector}`);
  return box;
}

const control = (key) => `.controls .block.current button[data-key="${key}"]`;

async function tap(page, selector) {
  const { x, y } = await centreOf(page, selector);
  await page.touchscreen.tap(x, y);
  await pause(30);
}

async function touchHold(page, selector, ms) {
  const { x, y } = await centreOf(page, selector);
  await page.touchscreen.touchStart(x, y);
  await pause(ms);
  await page.touchscreen.touchEnd();
}

// Types on the page's input as a phone's keyboard does: a placeholder keydown
// (keyCode 229) and then the text as an input event.
async function phoneType(page, text) {
  for (const c of text) {
    await page.evaluate(() => document.getElementById('typing').dispatchEvent(
      new KeyboardEvent('keydown', { key: 'Unidentified', keyCode: 229, bubbles: true })));
    await page.keyboard.sendCharacter(c);
    await pause(20);
  }
}

// The phone keyboard's Backspace: the input loses its last character.
async function phoneBackspace(page) {
  await page.evaluate(() => document.execCommand('delete'));
  await pause(20);
}

async function compare(page, program, what = 'compare') {
  const shot = await capture(page, { waitingForKey: what === 'compareWaiting' });
  if (what === 'compareEnd') assert.ok(shot.ended, `${program} should have ended`);
  // (The spiral's points may move by a pixel between the browser's maths and the native one.)
  const tolerance = program === 'spiral' ? 300 : 0;
  assert.equal(differenceFromReplay(program, shot, { tolerance }), null, `${program} at ${what} after ${shot.keys.length} keys`);
  return shot;
}

const screenIs = (page, name) => page.waitForFunction((n) => document.body.dataset.screen === n, { timeout: 5000 }, name);

// Waits for skylaro's score screen (its controls) or its end; true when it has ended.
async function scoreScreenOrEnd(page) {
  await page.waitForFunction(() => document.body.dataset.screen === 'text' || window.webTest.exitCodes().length > 0,
    { timeout: 5000 });
  return (await page.evaluate(() => window.webTest.exitCodes().length)) > 0;
}

// Every visible control, the header's and footer's too, against the picture
// and the viewport: the boxes that overlap the picture or leave the screen.
function layoutFaults(page) {
  return page.evaluate(() => {
    const picture = document.getElementById('screen').getBoundingClientRect();
    const faults = [];
    const boxes = [...document.querySelectorAll('button, header, footer, #how, a')]
      .filter((e) => e.getClientRects().length && getComputedStyle(e).visibility === 'visible');
    for (const e of boxes) {
      const r = e.getBoundingClientRect();
      const name = e.dataset.key ?? e.id ?? e.tagName;
      const apart = r.right <= picture.left + 0.5 || r.left >= picture.right - 0.5 ||
        r.bottom <= picture.top + 0.5 || r.top >= picture.bottom - 0.5;
      if (!apart) faults.push(`${name} over the picture`);
      if (r.left < -0.5 || r.top < -0.5 || r.right > innerWidth + 0.5 || r.bottom > innerHeight + 0.5) {
        faults.push(`${name} off the screen`);
      }
    }
    return faults;
  });
}

// How the picture fills its stage: its box against the largest 4:3 box, and
// the canvas's scale (a whole number of canvas pixels a picture pixel).
function pictureFit(page) {
  return page.evaluate(() => {
    const stage = document.getElementById('stage');
    const screen = document.getElementById('screen');
    const r = screen.getBoundingClientRect();
    const fit = Math.min(stage.clientWidth, (stage.clientHeight * 4) / 3);
    const [w, h] = screen.dataset.picture.split('x').map(Number);
    return { width: r.width, fit, ratio: r.width / r.height, scaleX: screen.width / w, scaleY: screen.height / h,
      header: document.querySelector('header').getBoundingClientRect().height };
  });
}

for (const phone of kPhones) {
  describe(`on a ${phone.width}x${phone.height} phone (${phone.name})`, () => {
    it('skylaro starts, steers, fires and ends by touch alone, and the controls never cover the picture', kLimit, async () => {
      const page = await openPhone('skylaro', phone);
      try {
        assert.equal(await page.$eval('#status', (e) => e.textContent),
          'Press a key or tap the picture to start; sound starts with it');
        const fit = await pictureFit(page);
        assert.ok(Math.abs(fit.width - fit.fit) < 1, `the picture is ${fit.width} wide where ${fit.fit} fits`);
        assert.ok(Math.abs(fit.ratio - 4 / 3) < 0.01, `the picture's shape ${fit.ratio}`);
        assert.ok(Number.isInteger(fit.scaleX) && Number.isInteger(fit.scaleY), `canvas scale ${fit.scaleX}x${fit.scaleY}`);
        assert.ok(fit.header < 40, `the header is ${fit.header} px high: more than one line`);
        await screenIs(page, 'menu');
        assert.deepEqual(await layoutFaults(page), [], 'in the menu');

        await tap(page, control('s'));
        assert.equal(await page.$eval('#status', (e) => e.textContent), '', 'the hint goes at the first tap');
        await screenIs(page, 'play');
        assert.deepEqual(await layoutFaults(page), [], 'in play');
        const before = (await page.evaluate(() => window.webTest.keys())).length;
        await touchHold(page, control('up'), 750);
        const climbs = (await page.evaluate(() => window.webTest.keys())).slice(before);
        // One press, then the PC keyboard's repeat: at 500 ms and every 92 ms after.
        assert.ok(climbs.length >= 3 && climbs.length <= 5 && climbs.every((k) => k.extended && k.code === 72),
          `holding Climb for 750 ms gave ${JSON.stringify(climbs)}`);
        await tap(page, control('down'));
        await tap(page, control('space'));
        await pause(200);
        await tap(page, control('enter'));
        await pause(200);
        await compare(page, 'skylaro');
        // Esc ends the game, then Esc on the score screen the program. (A
        // crash just before ends the game by itself, and the Esc tapped
        // meanwhile then ends the program at once.)
        await tap(page, control('esc'));
        if (!(await scoreScreenOrEnd(page))) {
          await compare(page, 'skylaro', 'compareWaiting');
          assert.deepEqual(await layoutFaults(page), [], 'on the score screen');
          await tap(page, control('esc'));
        }
        await compare(page, 'skylaro', 'compareEnd');
        assert.deepEqual(page.problems, []);
      } finally {
        await page.close();
      }
    });

    it('diagnose takes a name typed on the system keyboard, opened by tapping the picture', kLimit, async () => {
      const page = await openPhone('diagnose', phone);
      try {
        await compare(page, 'diagnose', 'compareWaiting');
        await tap(page, '#stage');
        assert.equal(await page.evaluate(() => document.activeElement?.id), 'typing');
        const input = await page.$eval('#typing', (e) => ({
          autocapitalize: e.getAttribute('autocapitalize'), autocorrect: e.getAttribute('autocorrect'),
          spellcheck: e.getAttribute('spellcheck'), opacity: getComputedStyle(e).opacity }));
        assert.deepEqual(input, { autocapitalize: 'off', autocorrect: 'off', spellcheck: 'false', opacity: '0' });
        await phoneType(page, 'Ivaz');
        await phoneBackspace(page);
        await phoneType(page, 'nov é');
        const typed = (await page.evaluate(() => window.webTest.keys())).map((k) => k.code);
        assert.deepEqual(typed, [...'Ivaz'].map((c) => c.charCodeAt(0)).concat([8], [...'nov '].map((c) => c.charCodeAt(0)), [130]),
          'each character once, the deletion as Backspace, é as its code page 437 code');
        await compare(page, 'diagnose', 'compareWaiting');
        await page.keyboard.press('Enter');  // a phone keyboard's Enter is a keydown of its own
        await compare(page, 'diagnose', 'compareWaiting');
        assert.deepEqual(await layoutFaults(page), []);
        await tap(page, control('esc'));
        await compare(page, 'diagnose', 'compareEnd');
        assert.deepEqual(page.problems, []);
      } finally {
        await page.close();
      }
    });

    it('melody takes its settings through the system keyboard and plays', kLimit, async () => {
      const page = await openPhone('melody', phone);
      try {
        await tap(page, control('n'));
        await tap(page, '#stage');
        for (const value of ['2000', '2', '6', '60000', '300', '0', '0', '']) {
          await capture(page, { waitingForKey: true });
          await phoneType(page, value);
          await page.keyboard.press('Enter');
        }
        await compare(page, 'melody');  // the menu, which looks at the keyboard between delays
        await tap(page, control('p'));
        await compare(page, 'melody', 'compareWaiting');  // "[P]lay again"
        assert.deepEqual(await layoutFaults(page), []);
        assert.deepEqual(page.problems, []);
      } finally {
        await page.close();
      }
    });

    it('babble takes its number of parts and makes a phrase', kLimit, async () => {
      const page = await openPhone('babble', phone);
      try {
        await compare(page, 'babble', 'compareWaiting');
        await tap(page, control('o'));
        await tap(page, '#stage');
        await phoneType(page, '7');
        await page.keyboard.press('Enter');
        await compare(page, 'babble', 'compareWaiting');
        await tap(page, control('g'));
        await compare(page, 'babble', 'compareWaiting');
        assert.deepEqual(await layoutFaults(page), []);
        assert.deepEqual(page.problems, []);
      } finally {
        await page.close();
      }
    });
  });
}

describe('the line on how to play on a 390 CSS pixel phone', () => {
  it('speaks of the touch controls and keeps to one line, for every program', kLimit, async () => {
    for (const program of ['skylaro', 'spiral', 'melody', 'babble', 'diagnose']) {
      const page = await openPhone(program, kPhones[0]);
      try {
        const how = await page.evaluate(() => {
          const shown = [...document.querySelectorAll('#how span')].filter((s) => s.getClientRects().length);
          return shown.map((s) => ({ kind: s.className, lines: s.getClientRects().length, text: s.textContent }));
        });
        assert.equal(how.length, 1, `${program}: ${JSON.stringify(how)}`);
        assert.equal(how[0].kind, 'how-touch', program);
        assert.equal(how[0].lines, 1, `${program}: "${how[0].text}" takes ${how[0].lines} lines`);
      } finally {
        await page.close();
      }
    }
  });
});

describe('"More" on a phone', () => {
  it('opens the other buttons and the settings over the page, the picture staying where it was, and closes', kLimit,
    async () => {
      for (const phone of kPhones) {
        const page = await openPhone('skylaro', phone);
        try {
          const where = () => page.evaluate(() => {
            const r = document.getElementById('screen').getBoundingClientRect();
            return { left: r.left, top: r.top, width: r.width, height: r.height };
          });
          await tap(page, '#screen');  // the first tap starts the program, and its line under the picture goes
          await pause(100);
          const closed = await where();
          await tap(page, '#more');
          await pause(100);
          const panel = await page.evaluate(() => ['share', 'keys-file', 'screenshot', 'look', 'calm', 'speed',
            'volume', 'mute', 'pause-when-away', 'more'].map((id) => {
            const e = document.getElementById(id);
            const r = (id === 'keys-file' ? e.parentElement : e).getBoundingClientRect();
            return { id, shown: r.width > 0 && r.height > 0 && r.left >= 0 && r.right <= innerWidth && r.top >= 0 &&
              r.bottom <= innerHeight };
          }).filter((c) => !c.shown).map((c) => c.id));
          assert.deepEqual(panel, [], `${phone.name}: not on the screen with More open`);
          assert.equal(await page.$eval('#more', (b) => b.getAttribute('aria-expanded')), 'true');
          assert.deepEqual(await where(), closed, `${phone.name}: the picture moved`);
          // The panel's own buttons work in it; a press outside closes it.
          const look = () => page.$eval('#look', (b) => b.getAttribute('aria-pressed'));
          const was = await look();  // (remembered from the run before)
          await tap(page, '#look');
          assert.notEqual(await look(), was);
          assert.equal(await page.evaluate(() => document.body.classList.contains('more-open')), true);
          await tap(page, control('s'));
          assert.equal(await page.evaluate(() => document.body.classList.contains('more-open')), false);
          assert.equal(await page.$eval('#more', (b) => b.getAttribute('aria-expanded')), 'false');
          assert.deepEqual(await layoutFaults(page), [], phone.name);
        } finally {
          await page.close();
        }
      }
    });
});

describe('on the narrowest phone, 320 CSS pixels wide', () => {
  it('every page keeps its header on one line and its controls on the screen and off the picture', kLimit, async () => {
    for (const program of ['skylaro', 'spiral', 'melody', 'babble', 'diagnose']) {
      const page = await openPhone(program, { width: 320, height: 568 });
      try {
        const fit = await pictureFit(page);
        assert.ok(fit.header < 40, `${program}: the header is ${fit.header} px high`);
        assert.ok(Math.abs(fit.width - fit.fit) < 1, `${program}: the picture is ${fit.width} wide where ${fit.fit} fits`);
        assert.equal(await page.evaluate(() => document.documentElement.scrollWidth), 320, `${program} scrolls sideways`);
        assert.deepEqual(await layoutFaults(page), [], program);
      } finally {
        await page.close();
      }
    }
  });
});

describe('the system keyboard composing words', () => {
  // Android's keyboards compose each word (shown underlined) and commit it,
  // maybe corrected; Chromium's DevTools protocol drives a composition.
  const skip = engine === 'firefox' ? 'compositions are driven through the DevTools protocol, which Firefox has not' : false;
  it('types each letter once as it is composed, and mends a word corrected at its commit', { ...kLimit, skip }, async () => {
    const page = await openPhone('diagnose', kPhones[0]);
    try {
      await tap(page, '#stage');
      const cdp = await page.createCDPSession();
      for (const text of ['t', 'te', 'teh']) {
        await cdp.send('Input.imeSetComposition', { text, selectionStart: text.length, selectionEnd: text.length });
        await pause(20);
      }
      await cdp.send('Input.insertText', { text: 'the' });  // committed as corrected
      await pause(20);
      await cdp.send('Input.insertText', { text: ' ' });
      await pause(50);
      const typed = (await page.evaluate(() => window.webTest.keys())).map((k) => k.code);
      assert.deepEqual(typed, [...'teh'].map((c) => c.charCodeAt(0)).concat([8, 8], [...'he '].map((c) => c.charCodeAt(0))));
      await compare(page, 'diagnose', 'compareWaiting');
    } finally {
      await page.close();
    }
  });
});

describe('the PC keyboard on the screen', () => {
  it('sends the keys the touch controls lack: function keys, Shift, Ctrl and Alt for one key, the cursor block', kLimit, async () => {
    const page = await openPhone('diagnose', kPhones[0]);
    try {
      await tap(page, '#pc-keys');
      assert.equal(await page.$eval('#pc-keyboard', (e) => e.hidden), false);
      assert.deepEqual(await layoutFaults(page), []);
      const key = (code) => `#pc-keyboard button[data-code="${code}"]`;
      const modifier = (name) => `#pc-keyboard button[data-modifier="${name}"]`;
      const presses = [
        [[key('F5')], { extended: true, code: 63 }],
        [[modifier('shiftKey'), key('Digit1')], { extended: false, code: 33 }],  // !
        [[key('KeyQ')], { extended: false, code: 113 }],                         // Shift was for one key
        [[modifier('ctrlKey'), key('KeyX')], { extended: false, code: 24 }],
        [[modifier('altKey'), key('KeyX')], { extended: true, code: 45 }],
        [[modifier('ctrlKey'), key('ArrowRight')], { extended: true, code: 116 }],
        [[key('Home')], { extended: true, code: 71 }],
        [[key('Escape')], { extended: false, code: 27 }],
      ];
      for (const [taps] of presses) {
        for (const t of taps) await tap(page, t);
      }
      const keys = await page.evaluate(() => window.webTest.keys());
      assert.deepEqual(keys.map(({ code, extended }) => ({ code, extended })), presses.map(([, want]) => want));
      await tap(page, '#pc-keys');
      assert.equal(await page.$eval('#pc-keyboard', (e) => e.hidden), true);
    } finally {
      await page.close();
    }
  });

  it('Ctrl-Break among the touch controls ends the program with 255', kLimit, async () => {
    const page = await openPhone('melody', kPhones[1]);
    try {
      await tap(page, control('ctrl-break'));
      const shot = await compare(page, 'melody', 'compareEnd');
      assert.ok(shot.keys.some((k) => k.ctrlBreak));
      assert.equal(await page.$eval('#status', (e) => e.textContent), 'melody ended (exit code 255)');
    } finally {
      await page.close();
    }
  });
});

describe('a gamepad', () => {
  it('starts and steers skylaro: the d-pad and stick are arrows that repeat while held, the buttons the table\'s keys', kLimit, async () => {
    // A standard gamepad the test moves: 17 buttons, 4 axes.
    const stub = (page) => page.evaluateOnNewDocument(() => {
      const pad = { id: 'test pad', index: 0, connected: true, mapping: 'standard', timestamp: 0,
        axes: [0, 0, 0, 0], buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })) };
      window.testPad = pad;
      navigator.getGamepads = () => [pad, null, null, null];
      window.pressPad = (i, down) => {
        pad.buttons[i] = { pressed: down, touched: down, value: down ? 1 : 0 };
      };
      window.addEventListener('load', () => window.dispatchEvent(new Event('gamepadconnected')));
    });
    const page = await openPhone('skylaro', kPhones[1], { before: stub });
    const keysSince = async (n) => (await page.evaluate(() => window.webTest.keys())).slice(n);
    const count = async () => (await page.evaluate(() => window.webTest.keys())).length;
    const button = async (i, ms = 60) => {
      await page.evaluate((b) => window.pressPad(b, true), i);
      await pause(ms);
      await page.evaluate((b) => window.pressPad(b, false), i);
      await pause(60);
    };
    try {
      await button(2);  // X: s
      await screenIs(page, 'play');
      let n = await count();
      await button(12, 750);  // d-pad up, held
      const ups = await keysSince(n);
      assert.ok(ups.length >= 3 && ups.length <= 5 && ups.every((k) => k.extended && k.code === 72), JSON.stringify(ups));
      n = await count();
      await page.evaluate(() => { window.testPad.axes[1] = 0.8; });  // the stick down
      await pause(150);
      await page.evaluate(() => { window.testPad.axes[1] = 0.3; });  // still past a quarter: held
      await pause(100);
      await page.evaluate(() => { window.testPad.axes[1] = 0; });
      await pause(60);
      assert.deepEqual((await keysSince(n)).map((k) => [k.extended, k.code]), [[true, 80]], 'one press of the stick');
      n = await count();
      await button(0);  // A: rocket
      await button(1);  // B: minigun
      assert.deepEqual((await keysSince(n)).map((k) => k.code), [32, 13]);
      await pause(200);
      await compare(page, 'skylaro');
      await button(8);  // Back: Esc
      if (!(await scoreScreenOrEnd(page))) {
        await compare(page, 'skylaro', 'compareWaiting');
        await button(8);
      }
      await compare(page, 'skylaro', 'compareEnd');
      assert.deepEqual(page.problems, []);
    } finally {
      await page.close();
    }
  });
});

describe('installing and offline', () => {
  it('the manifest names the site, its start page, its icons of 192 and 512 pixels and a shortcut to each program', kLimit, async () => {
    const page = await site.browser.newPage();
    try {
      await page.goto(`${site.url}index.html`);
      const href = await page.$eval('link[rel="manifest"]', (l) => l.href);
      const manifest = await page.evaluate(async (url) => (await fetch(url)).json(), href);
      assert.equal(manifest.name, 'skylaro and friends');
      assert.ok(manifest.short_name && ['standalone', 'fullscreen'].includes(manifest.display));
      assert.equal(new URL(manifest.start_url, href).href, `${site.url}index.html`);
      const icons = await page.evaluate(async (list, base) => Promise.all(list.map(async (icon) => {
        const img = new Image();
        img.src = new URL(icon.src, base).href;
        await img.decode();
        return { sizes: icon.sizes, type: icon.type, natural: `${img.naturalWidth}x${img.naturalHeight}` };
      })), manifest.icons, href);
      assert.deepEqual(icons.map((i) => i.sizes).sort(), ['192x192', '512x512']);
      for (const icon of icons) assert.deepEqual([icon.natural, icon.type], [icon.sizes, 'image/png']);
      assert.deepEqual(manifest.shortcuts.map((s) => s.url), ['skylaro.html', 'spiral.html', 'melody.html', 'babble.html', 'diagnose.html']);
      for (const program of ['skylaro', 'spiral', 'melody', 'babble', 'diagnose']) {
        await page.goto(`${site.url}${program}.html`);
        assert.equal(await page.$eval('link[rel="manifest"]', (l) => l.getAttribute('href')), 'manifest.webmanifest');
      }
      if (engine === 'chromium') {
        // Chromium's own reading of it: no errors. (Firefox has no such call.)
        const cdp = await page.createCDPSession();
        const { errors } = await cdp.send('Page.getAppManifest');
        assert.deepEqual(errors, []);
      }
    } finally {
      await page.close();
    }
  });

  it('the service worker keeps every file of the site, and after one visit every program runs offline', kLimit, async () => {
    // The list in sw.js is the site's files, all of them.
    const sw = readFileSync(join(siteDir, 'sw.js'), 'utf8');
    const listed = [...sw.matchAll(/^ {2}'([^']+)',$/gm)].map((m) => m[1]).filter((f) => f !== './').sort();
    const files = [];
    const walk = (dir) => {
      for (const name of readdirSync(dir)) {
        const path = join(dir, name);
        if (statSync(path).isDirectory()) walk(path);
        else files.push(relative(siteDir, path));
      }
    };
    walk(siteDir);
    assert.deepEqual(listed, files.filter((f) => f !== 'sw.js').sort());

    // A server and a browser of their own, to stop and to keep the worker in.
    const own = await serve(siteDir);
    const browser = await launch();
    const on = { url: own.url, browser };
    let stopped = false;
    // The picture's canvas pixels, as a short digest of the page's look.
    const look = (page) => page.evaluate(() => {
      const canvas = document.getElementById('screen');
      const { data } = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
      let hash = 0;
      for (let i = 0; i < data.length; i += 4) hash = (hash * 31 + data[i] + data[i + 1] * 7 + data[i + 2] * 13) | 0;
      return hash;
    });
    try {
      const first = await openPhone('diagnose', kPhones[0], { plain: true, on });
      await first.evaluate(() => navigator.serviceWorker.ready);
      await first.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 10000 });
      await first.close();
      await new Promise((done) => {
        own.server.close(done);
        own.server.closeAllConnections();
      });
      stopped = true;
      assert.equal(await fetch(own.url).then(() => 'answered', () => 'no network'), 'no network', 'the server is gone');
      for (const program of ['skylaro', 'spiral', 'melody', 'babble', 'diagnose']) {
        const page = await openPhone(program, kPhones[0], { plain: true, on });
        try {
          if (program === 'diagnose') {
            // It takes keys: a typed name changes the picture.
            const before = await look(page);
            await tap(page, '#stage');
            await phoneType(page, 'Ada');
            await pause(300);
            assert.notEqual(await look(page), before, 'the typed name shows');
          }
          assert.deepEqual(page.problems, []);
        } finally {
          await page.close();
        }
      }
      const index = await browser.newPage();
      await index.goto(`${own.url}index.html`);
      const pictures = await index.$$eval('.programs img', (imgs) => Promise.all(imgs.map(async (i) => {
        await i.decode();
        return i.naturalWidth;
      })));
      // The graphics programs' pictures are 640 wide, the text programs' 720 (9-dot cells).
      assert.deepEqual(pictures, [640, 640, 720, 720, 720]);
    } finally {
      await browser.close();
      if (!stopped) own.server.close();
    }
  });
});
