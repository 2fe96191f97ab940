// Runs kept, shared and played again: a run typed into a page and shared as
// a link plays in a fresh browser to the replay tool's last picture; a
// watched run taken over records on from the watched keys; a page reloaded
// mid-game resumes where it was; what will not play is refused.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { deflateRawSync, inflateRawSync } from 'node:zlib';
import { readLink, writeLink } from '../../web/page/run-link.js';
import { capture, differenceFromReplay, firstPictureShown, openPage, openProgram, pause, startSite } from './lib/site.mjs';
import { parseScript, replay, scriptFromFileText } from './lib/replay.mjs';
import { engine } from './lib/browser.mjs';

const kLimit = { timeout: 90000 };
// As in pages.test.mjs: the spiral's cos and sin may differ in their last bit.
const kTolerance = { spiral: 300 };

let site;
before(async () => {
  site = await startSite();
});
after(async () => {
  await site?.close();
});

// What a link holds: its text ("# PROGRAM" and the key script) and the
// screen's digest, read as the page reads it (run-link.test.mjs has the form).
const decodeLink = (link) => readLink(new URL(link).hash);

// The older form of a link, as pages made them before the short form:
// "# PROGRAM" and the script, its waits of whole milliseconds #MS# in base
// 36, deflate-raw, and the digest beside it.
const oldLink = (program, script, digest) => {
  const text = `# ${program}\n${script}`.replace(/\{wait (\d+)\}/g,
    (wait, units) => (Number(units) % 500 === 0 ? `#${(Number(units) / 500).toString(36)}#` : wait));
  return `${program}.html#run=${deflateRawSync(Buffer.from(text)).toString('base64url')}&screen=${digest}`;
};

// The key script of a .keys file the page made, after its three lines of comment.
const scriptOfFile = (file) => file.split('\n').slice(3).join('\n');

const linkPath = (link) => new URL(link).pathname.slice(1) + new URL(link).hash;

// Strings are typed; ['press', KEY] presses a key; ['pause', MS] lets time pass.
// KEY is a name both of puppeteer's drivers know: ' ' for the space bar, as
// WebDriver BiDi (Firefox) has no "Space".
async function perform(page, steps) {
  for (const step of steps) {
    if (typeof step === 'string') {
      await page.keyboard.type(step, { delay: 40 });
    } else if (step[0] === 'press') {
      await page.keyboard.press(step[1]);
      await pause(30);
    } else {
      await pause(step[1]);
    }
  }
}

const hook = (page, name) => page.evaluate((n) => window.webTest[n](), name);

// Shares the page's run with its button; the link (or null) and the .keys file.
async function share(page) {
  const before = (await hook(page, 'shares')).length;
  await page.click('#share');
  await page.waitForFunction((n) => window.webTest.shares().length > n, { timeout: 5000 }, before);
  return (await hook(page, 'shares')).at(-1);
}

async function inFreshBrowser(run) {
  const context = await site.browser.createBrowserContext();
  try {
    return await run(context);
  } finally {
    await context.close();
  }
}

describe('a shared run', () => {
  const cases = [
    // [program, steps, whether its link of the older form is played too]
    ['skylaro', [['pause', 200], 's', ['pause', 400], ['press', 'ArrowUp'], ['press', 'ArrowUp'], ['press', ' '],
      ['pause', 300]], true],
    ['spiral', [['pause', 500]]],
    ['melody', [['pause', 250], 'e', 'v', '12', ['press', 'Enter'], ['pause', 200]]],
    ['babble', ['o', '7', ['press', 'Enter'], 'g', ['pause', 300]]],
    // Shared once the program has ended: the watched run ends there too.
    ['diagnose', ['Ivan', ['press', 'Backspace'], 'kov', ['press', 'Enter'], ['pause', 200], ['press', 'Escape'],
      ['pause', 200]], true],
  ];
  for (const [program, steps, old] of cases) {
    it(`of ${program} plays in a fresh browser to the replay's last picture and says it replayed exactly`, kLimit,
      async () => {
        // Firefox has no such permissions to grant: a pref lets its pages use the clipboard (lib/browser.mjs).
        if (engine === 'chromium') {
          await site.browser.defaultBrowserContext().overridePermissions(site.url, ['clipboard-read', 'clipboard-write',
            'clipboard-sanitized-write']);
        }
        const page = await openProgram(site, program);
        let shared;
        try {
          await perform(page, steps);
          shared = await share(page);
          assert.equal(await page.$eval('#share-link', (e) => e.value), shared.link, 'the page shows the link');
          assert.equal(await page.evaluate(() => navigator.clipboard.readText()), shared.link);
          assert.match(shared.file, new RegExp(`^# ${program}, `));
          assert.deepEqual(page.problems, []);
        } finally {
          await page.close();
        }
        const { text, digest } = await decodeLink(shared.link);
        // The link holds exactly the run the .keys file holds, and its screen.
        assert.match(shared.link, new RegExp(`/${program}\\.html#run=[A-Za-z0-9_-]+$`));
        assert.equal(text, `# ${program}\n${scriptOfFile(shared.file)}`);
        assert.equal(digest, /^# screen at the end: (\S+)$/m.exec(shared.file)[1]);
        assert.match(digest, /^[gt][0-9a-f]{32}$/);
        await watchesExactly(program, linkPath(shared.link), text);
        // The same run in a link of the older form plays all the same.
        if (old) await watchesExactly(program, oldLink(program, scriptOfFile(shared.file), digest), text);
      });
  }
});

// A link opened in a fresh browser plays to the replay's last picture of
// `text` and says it replayed exactly.
async function watchesExactly(program, path, text) {
  await inFreshBrowser(async (context) => {
    const viewer = await openProgram(site, program, { context, path });
    await viewer.waitForFunction(() => window.webTest.watchResults().length > 0, { timeout: 30000 });
    const [result] = await hook(viewer, 'watchResults');
    assert.deepEqual({ exact: result.exact, difference: result.difference }, { exact: true, difference: '' });
    assert.match(await viewer.$eval('#status', (e) => e.textContent), /replayed exactly/);
    const shot = await capture(viewer, { waitingForKey: true });
    assert.equal(differenceFromReplay(program, shot, { script: text, tolerance: kTolerance[program] }), null);
    assert.deepEqual(viewer.problems, []);
  });
}

describe('taking over a watched run', () => {
  it('goes on live from where it was, and its recording replays to the live last picture', kLimit, async () => {
    const player = await openProgram(site, 'skylaro');
    let shared;
    try {
      await perform(player, ['s', ['pause', 300], ['press', 'ArrowUp'], ['pause', 150], ['press', 'ArrowUp'],
        ['press', ' '], ['pause', 400], ['press', 'ArrowDown'], ['pause', 300], ['press', 'ArrowDown'],
        ['press', ' '], ['pause', 500]]);
      shared = await share(player);
    } finally {
      await player.close();
    }
    const watched = parseScript(scriptFromFileText((await decodeLink(shared.link)).text)).events;
    await inFreshBrowser(async (context) => {
      const viewer = await openProgram(site, 'skylaro', { context, path: linkPath(shared.link) });
      await viewer.waitForFunction(() => window.webTest.phases().includes('watching'), { timeout: 10000 });
      await pause(900);  // mid-flight: the game has started, keys of it are still to come
      await viewer.click('#take-over');
      await viewer.waitForFunction(() => window.webTest.phases().at(-1) === 'live', { timeout: 5000 });
      await perform(viewer, [['press', 'ArrowUp'], ['press', ' '], ['pause', 300], ['press', 'Escape']]);
      const shot = await capture(viewer, { waitingForKey: true });  // the game is over: its score
      const { text } = await decodeLink((await share(viewer)).link);
      assert.equal(differenceFromReplay('skylaro', shot, { script: text }), null);
      // The recording holds the keys watched up to the take-over, then the viewer's.
      const recorded = parseScript(scriptFromFileText(text)).events;
      let same = 0;
      while (same < recorded.length && same < watched.length && recorded[same].at === watched[same].at &&
        recorded[same].token === watched[same].token) same += 1;
      assert.ok(same > 1 && same < watched.length, `${same} of the ${watched.length} watched keys were kept`);
      assert.deepEqual(recorded.slice(same).map((e) => e.token), ['{up}', '{space}', '{esc}']);
      assert.deepEqual(viewer.problems, []);
    });
  });

  // On a narrow screen, where the header keeps its other buttons under "More".
  it('says when the watched run has ended, keeps "Take over" in sight, and a key then plays on', kLimit, async () => {
    const player = await openProgram(site, 'diagnose');
    let shared;
    try {
      await perform(player, ['Ann', ['pause', 200]]);
      shared = await share(player);
    } finally {
      await player.close();
    }
    await inFreshBrowser(async (context) => {
      const viewer = await openPage(site, linkPath(shared.link), { hooks: true, context,
        viewport: { width: 390, height: 844 } });
      const takeOverShown = () => viewer.$eval('#take-over', (b) => b.getClientRects().length > 0 &&
        getComputedStyle(b).visibility === 'visible' && !document.body.classList.contains('more-open'));
      await viewer.waitForFunction(() => window.webTest.phases().includes('watching'), { timeout: 10000 });
      assert.equal(await takeOverShown(), true, 'Take over in the header while watching');
      await viewer.waitForFunction(() => window.webTest.phases().at(-1) === 'over', { timeout: 10000 });
      assert.equal(await viewer.$eval('#status', (e) => e.textContent),
        'The shared run ended and replayed exactly; a key or "Take over" plays on from here');
      assert.equal(await takeOverShown(), true, 'Take over in the header once the run has ended');
      await viewer.keyboard.press('Enter');
      await viewer.waitForFunction(() => window.webTest.phases().at(-1) === 'live', { timeout: 5000 });
      assert.match(await viewer.$eval('#status', (e) => e.textContent), /Taken over/);
      assert.equal(await viewer.$eval('#take-over', (b) => b.hidden), true);
      // The key that took over went to the program: its result is on the screen.
      const shot = await capture(viewer, { waitingForKey: true });
      await viewer.setViewport({ width: 1300, height: 1040 });  // Share without "More"
      const { text } = await decodeLink((await share(viewer)).link);
      assert.deepEqual(parseScript(scriptFromFileText(text)).events.map((e) => e.token).slice(-4),
        ['A', 'n', 'n', '{enter}']);
      assert.equal(differenceFromReplay('diagnose', shot, { script: text }), null);
      assert.deepEqual(viewer.problems, []);
    });
  });
});

describe('a page reloaded mid-game', () => {
  it('offers to resume, and resumed shows what the replay of the kept keys shows there', kLimit, async () => {
    await inFreshBrowser(async (context) => {
      const page = await openProgram(site, 'skylaro', { context });
      await perform(page, ['s', ['pause', 300], ['press', 'ArrowUp'], ['press', ' '], ['pause', 500],
        ['press', 'ArrowDown'], ['pause', 400]]);
      assert.equal(await page.$eval('#resume', (e) => e.hidden), true, 'nothing to resume before');
      await page.reload();
      await page.waitForFunction(firstPictureShown, { timeout: 10000 });
      assert.equal(await page.$eval('#resume', (e) => e.hidden), false, 'the page offers to resume');
      const kept = await page.evaluate(() => JSON.parse(localStorage.getItem('skylaro.run')));
      assert.equal(kept.ended, false);
      const { events, end } = parseScript(scriptFromFileText(kept.script));
      assert.ok(events.length >= 4 && end > 0);
      await page.click('#resume');
      await page.waitForFunction(() => window.webTest.phases().join() === 'live,catching up,live', { timeout: 10000 });
      const shot = await capture(page);
      assert.ok(shot.clock >= end, `resumed at ${shot.clock}, the kept run ends at ${end}`);
      assert.equal(differenceFromReplay('skylaro', shot, { script: kept.script }), null);
      assert.deepEqual(page.problems, []);
    });
  });
});

// A script of `count` keys at random times, which deflate cannot make small.
function manyKeys(count) {
  let seed = 3;
  let script = '';
  for (let i = 0; i < count; i += 1) {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    script += `{wait ${1 + (seed % 99991)}}a`;
  }
  return script;
}

// A page held by a refused link shows no picture and offers to start the program.
async function refusal(path) {
  const page = await openPage(site, path, { hooks: true });
  try {
    await page.waitForFunction(() => window.webTest?.refusals().length > 0, { timeout: 10000 });
    const [message] = await hook(page, 'refusals');
    await pause(300);
    const ran = await page.evaluate(firstPictureShown);
    const offered = await page.$eval('#start', (e) => !e.hidden);
    const status = await page.$eval('#status', (e) => e.textContent);
    if (offered) {
      await page.click('#start');
      await page.waitForFunction(firstPictureShown, { timeout: 10000 });
    }
    return { message, ran, offered, status, problems: page.problems };
  } finally {
    await page.close();
  }
}

describe('what will not play', () => {
  const digest = `t${'0'.repeat(32)}`;
  const link = (text, screen = digest) =>
    `diagnose.html#run=${deflateRawSync(Buffer.from(text)).toString('base64url')}&screen=${screen}`;
  const shortLink = async (program, script) => `diagnose.html#${await writeLink(program, script, digest)}`;
  // The older form's links, then the short form's (made when the test runs).
  const cases = [
    ['a link that is not base64url', 'diagnose.html#run=ab%25cd&screen=x', /not base64url/],
    ['a link that does not inflate', `diagnose.html#run=${Buffer.from('not deflated at all').toString('base64url')}&screen=`,
      /does not decode/],
    ['a link of another program', link('# babble\no7{enter}'), /a run of babble, not of diagnose/],
    ['a link with a bad token', link('# diagnose\nAnn{bogus}'), /bad token \(key script: unknown key \{bogus\}\)/],
    ['a link of more than 64 KiB of keys', link(`# diagnose\n${manyKeys(40000)}`), /more than 64 KiB of keys/],
    ['a link with a bad screen digest', link('# diagnose\nAnn', 'zz'), /screen digest/],
    ['a short link of another program', () => shortLink('babble', 'o7{enter}\n'), /a run of babble, not of diagnose/],
    ['a short link with a bad token', () => shortLink('diagnose', '{wait 500}Ann{bogus}\n'),
      /bad token \(key script: unknown key \{bogus\}\)/],
    ['a short link of more than 64 KiB of keys', () => shortLink('diagnose', manyKeys(40000)), /more than 64 KiB of keys/],
    ['a short link that does not decode', `diagnose.html#run=${Buffer.from('\x11not deflated').toString('base64url')}`,
      /does not decode/],
    ['a short link of a newer form', `diagnose.html#run=${Buffer.from('\x20diagnose\n\x01a').toString('base64url')}`,
      /a form this page does not read/],
  ];
  for (const [name, path, want] of cases) {
    it(`refuses ${name}, runs nothing of it and says why`, kLimit, async () => {
      const seen = await refusal(typeof path === 'function' ? await path() : path);
      assert.match(seen.message, want);
      assert.match(seen.status, /^This link cannot be played: /);
      assert.equal(seen.ran, false, 'no picture before the user starts the program');
      assert.equal(seen.offered, true);
      assert.deepEqual(seen.problems, []);
    });
  }

  it('refuses a chosen .keys file with a bad token or of another program, and the run goes on', kLimit, async () => {
    const dir = mkdtempSync(join(tmpdir(), 'keys-'));
    const page = await openProgram(site, 'diagnose');
    try {
      await perform(page, ['Al']);
      const input = await page.$('#keys-file');
      for (const [file, text, want] of [
        ['bad.keys', '# diagnose, recorded live\nAl{wait x}', /bad\.keys cannot be played: it holds a bad token/],
        ['other.keys', '# spiral, recorded live\n{esc}x', /other\.keys cannot be played: it is a run of spiral/],
      ]) {
        writeFileSync(join(dir, file), text);
        await input.uploadFile(join(dir, file));
        await page.waitForFunction((re) => new RegExp(re).test(window.webTest.refusals().at(-1) ?? ''),
          { timeout: 5000 }, want.source);
      }
      await perform(page, ['x']);
      const keys = (await hook(page, 'keys')).map((k) => String.fromCharCode(k.code)).join('');
      assert.equal(keys, 'Alx', 'the run went on');
    } finally {
      await page.close();
      rmSync(dir, { recursive: true, force: true });
    }
  });

  it('plays a chosen .keys file from the replay tool', kLimit, async () => {
    const dir = mkdtempSync(join(tmpdir(), 'keys-'));
    const page = await openProgram(site, 'diagnose');
    try {
      const text = '# diagnose, recorded live; the exit code was 0.\n{wait 1000}Ann # the name\n{enter}\n';
      writeFileSync(join(dir, 'ann.keys'), text);
      await (await page.$('#keys-file')).uploadFile(join(dir, 'ann.keys'));
      await page.waitForFunction(() => window.webTest.phases().at(-1) === 'over', { timeout: 10000 });
      const shot = await capture(page, { waitingForKey: true });
      assert.equal(differenceFromReplay('diagnose', shot, { script: text }), null);
    } finally {
      await page.close();
      rmSync(dir, { recursive: true, force: true });
    }
  });
});

describe('keeping runs', () => {
  const cases = [
    ['no storage at all', () => Object.defineProperty(window, 'localStorage', {
      get() { throw new DOMException('storage is denied', 'SecurityError'); },
    }), /Resuming is off: the browser keeps nothing for the page \(storage is denied\)/],
    ['a full storage', () => {
      Storage.prototype.setItem = () => { throw new DOMException('full', 'QuotaExceededError'); };
    }, /Resuming is off: the browser's storage for the page is full/],
  ];
  for (const [name, breakStorage, want] of cases) {
    it(`with ${name}, the page runs and says resuming is off`, kLimit, async () => {
      const page = await openProgram(site, 'diagnose', { before: (p) => p.evaluateOnNewDocument(breakStorage) });
      try {
        assert.match(await page.$eval('#session-note', (e) => e.textContent), want);
        await perform(page, ['Bo', ['press', 'Enter']]);
        const shot = await capture(page, { waitingForKey: true });
        assert.equal(differenceFromReplay('diagnose', shot), null);
        assert.deepEqual(page.problems, []);
      } finally {
        await page.close();
      }
    });
  }

  it('shares a run of more than 64 KiB of keys in a link as a .keys file only', kLimit, async () => {
    const script = manyKeys(40000);
    await inFreshBrowser(async (context) => {
      const page = await openProgram(site, 'diagnose', {
        context,
        before: (p) => p.evaluateOnNewDocument((s) => {
          if (!localStorage.getItem('diagnose.run')) localStorage.setItem('diagnose.run', JSON.stringify({ script: s, ended: false }));
        }, script),
      });
      await page.click('#resume');
      await page.waitForFunction(() => window.webTest.phases().at(-1) === 'live', { timeout: 20000 });
      const shared = await share(page);
      assert.equal(shared.link, null);
      assert.match(await page.$eval('#share-note', (e) => e.textContent), /more than a link holds \(64 KiB\)/);
      const file = await page.$eval('#share-download', (a) => fetch(a.href).then((r) => r.text()));
      assert.equal(file, shared.file);
      assert.deepEqual(parseScript(scriptFromFileText(file)).events, parseScript(script).events);
    });
  });
});

// Where a link's bytes go, in words: the script, its short form, the body
// (deflated or not), the form byte and digest, the base64url text; and the
// length of the same run's link of the older form.
async function linkBytes(link) {
  const { hash } = new URL(link);
  const { text, digest } = await decodeLink(link);
  const data = Buffer.from(new URLSearchParams(hash.slice(1)).get('run'), 'base64url');
  const head = data[0] & 0b110 ? 17 : 1;
  const body = data.subarray(head);
  const deflated = (data[0] & 1) === 1;
  const short = deflated ? inflateRawSync(body).length : body.length;
  const program = /^# (\S+)\n/.exec(text)[1];
  const old = new URL(oldLink(program, text.slice(program.length + 3), digest), 'http://x/').hash.length;
  return {
    size: hash.length,
    words: `${hash.length} bytes after the page's address: a script of ${text.length - program.length - 3} bytes, ` +
      `${short} in short form, ${deflated ? `deflated to ${body.length}` : 'not deflated'}; ${head} of form and ` +
      `digest; ${data.length} bytes in ${hash.length - 5} of base64url, "run=" and the hash mark before them (the older form: ${old})`,
  };
}

describe('link sizes', () => {
  it('for a 50-key diagnose session and a 5-minute skylaro game', kLimit, async () => {
    const page = await openProgram(site, 'diagnose');
    try {
      // Fifty keys typed as a person types them: names, mended, entered, again.
      await perform(page, ['Ivanov Ivanko', ['press', 'Backspace'], 'o', ['press', 'Enter'], ['pause', 200],
        ['press', 'Enter'], 'Petrova Anna', ['press', 'Enter'], ['pause', 200], ['press', 'Enter'],
        'Li Wei Sidorovich', ['press', 'Backspace'], ['press', 'Enter']]);
      const keys = (await hook(page, 'keys')).length;
      const { link } = await share(page);
      const { size, words } = await linkBytes(link);
      console.log(`link size for ${keys} diagnose keys: ${words}`);
      assert.equal(keys, 50);
      assert.ok(size < 200, `the link of 50 diagnose keys takes ${size} bytes`);
    } finally {
      await page.close();
    }

    // Five minutes of a game played as a person does, each key arriving at
    // the end of the frame it was typed in (frames of 10,000 units, 5,000
    // more after a rocket): arrows held (repeating every 33 ms) and let go.
    // Fed to a page as a run to resume, which catches up through it and
    // shares it; the replay tool's time for the same keys is beside it.
    let seed = 7;
    const random = () => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return seed / 2147483648;
    };
    let script = '{wait 400000}s';
    let last = 400000;
    let frame = 400000;
    const end = 400000 + 5 * 60 * 500000;
    while (frame < end) {
      const hold = 150 + random() * 900;  // ms an arrow is held, then a pause
      const arrow = random() < 0.5 ? '{up}' : '{down}';
      for (let ms = 0; ms < hold; ms += 33) {
        const at = Math.ceil((frame + ms * 500) / 10000) * 10000;
        if (at > last) script += `{wait ${at - last}}`;
        script += arrow;
        last = at;
      }
      // Between two holds a rocket, now and then, and c and s: a crashed
      // game's score screen goes on with c, the menu starts a game with s.
      frame = last + Math.round((100 + random() * 700) * 500 / 10000) * 10000;
      script += `{wait ${frame - last}}${random() < 0.4 ? '{space}' : ''}cs`;
      last = frame;
      frame += 15000;
    }
    const minutes = (last - 400000) / 500000 / 60;
    await inFreshBrowser(async (context) => {
      const game = await openProgram(site, 'skylaro', {
        context,
        before: (p) => p.evaluateOnNewDocument((s) => {
          if (!localStorage.getItem('skylaro.run')) localStorage.setItem('skylaro.run', JSON.stringify({ script: s, ended: false }));
        }, script),
      });
      const started = Date.now();
      await game.click('#resume');
      await game.waitForFunction(() => window.webTest.phases().at(-1) === 'live', { timeout: 60000 });
      const seconds = (Date.now() - started) / 1000;
      const { link } = await share(game);
      const keys = parseScript(script).events.length;
      const replayStarted = Date.now();
      replay('skylaro', script, parseScript(script).end);
      const replaySeconds = (Date.now() - replayStarted) / 1000;
      const { size, words } = await linkBytes(link);
      console.log(`link size for a ${minutes.toFixed(1)}-minute skylaro game of ${keys} keys (${script.length} bytes` +
        ` as the test wrote it): ${words}; the page caught up in ${seconds.toFixed(2)} s, the replay tool ran it in` +
        ` ${replaySeconds.toFixed(2)} s`);
      assert.ok(size < 2048, `the link of a 5-minute game takes ${size} bytes`);
    });
  });
});
