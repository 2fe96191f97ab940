// Figures of the built site in headless Chromium, printed (no pass or fail):
// the bytes of each page's .wasm and .js, the time from navigation to the
// first picture, the time from a key to its picture, and the CPU each page
// takes, animated or waiting, with its presents a second and the CPU of one
// present (with --window next to the window's figures of tools/measure_cpu.sh).
//   node tests/web/measure.mjs [SECONDS] [--window]     (after bash tools/dev.sh web)
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { serve } from '../../web/serve.mjs';
import { launch } from './lib/browser.mjs';
import { programNames as kPrograms } from './lib/programs.mjs';
import { nativeBuild, siteDir } from './lib/replay.mjs';
import { firstPictureShown } from './lib/site.mjs';
import { processTree, ticksPerSecond } from './lib/cpu.mjs';

const idleSeconds = Number(process.argv.slice(2).find((a) => /^\d/.test(a)) ?? 10);
const sourceDir = new URL('../..', import.meta.url).pathname;
const pause = (ms) => new Promise((done) => setTimeout(done, ms));
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const kib = (bytes) => `${(bytes / 1024).toFixed(1)} KiB`;

// ---- Sizes ----
console.log('Bytes per program page (before compression; gzip -9 in brackets):');
const bytesOf = (file) => {
  const data = readFileSync(join(siteDir, file));
  return { raw: data.length, gzip: gzipSync(data, { level: 9 }).length };
};
const pageModules = readdirSync(join(siteDir, 'page')).filter((f) => f.endsWith('.js')).map((f) => `page/${f}`);
const shared = [...pageModules, 'speaker.wasm', 'speaker-worklet.js', 'style.css'].map((f) => [f, bytesOf(f)]);
for (const program of kPrograms) {
  const wasm = bytesOf(`${program}.wasm`);
  const js = bytesOf(`${program}.js`);
  const html = bytesOf(`${program}.html`);
  console.log(`  ${program.padEnd(9)} .wasm ${kib(wasm.raw)} (${kib(wasm.gzip)})  .js ${kib(js.raw)} (${kib(js.gzip)})` +
    `  together ${kib(wasm.raw + js.raw)}  .html ${html.raw} B`);
}
for (const [file, { raw, gzip }] of shared) console.log(`  shared ${file}: ${kib(raw)} (${kib(gzip)})`);

// ---- CPU time of the browser's processes ----
// The CPU the browser's processes take over the measured seconds on a page,
// and the presents the program made meanwhile (one present may send several
// rectangles: calls in one go count once).
async function pageCpu(url, before = null, check = null) {
  const browser = await launch();
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1300, height: 1040 });
    await page.goto(url);
    if (before) await before(page);
    await pause(2000);
    await page.evaluate(() => {
      window.presents = 0;
      if (!window.Module?.webHost) return;
      let counted = false;
      const present = Module.webHost.present;
      Module.webHost.present = (...args) => {
        present(...args);
        if (counted) return;
        counted = true;
        window.presents += 1;
        queueMicrotask(() => { counted = false; });
      };
    });
    const pid = browser.process().pid;
    const start = processTree(pid);
    const t0 = performance.now();
    await pause(idleSeconds * 1000);
    const used = (processTree(pid) - start) / ticksPerSecond;
    const seconds = (performance.now() - t0) / 1000;
    const presents = await page.evaluate(() => window.presents ?? 0);
    const state = check ? await check(page) : '';
    return { cpu: (100 * used) / seconds, presentsPerSecond: presents / seconds, state };
  } finally {
    await browser.close();
  }
}

// skylaro's top bar is light blue hatching in flight; the score screen after
// a crash has none.
async function inFlight(page) {
  const blue = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const rows = Math.round(30 * canvas.height / 480);
    const { data } = canvas.getContext('2d').getImageData(0, 0, canvas.width, rows);
    let n = 0;
    for (let i = 0; i < data.length; i += 4) if (data[i] === 0x55 && data[i + 1] === 0x55 && data[i + 2] === 0xFF) n += 1;
    return n / (data.length / 4);
  });
  return blue > 0.2 ? 'still in flight' : 'NOT IN FLIGHT at the end';
}

// The window's figures from tools/measure_cpu.sh (program plus X server, at 1x).
function windowFigures() {
  let out = '';
  try {
    out = execFileSync('bash', [join(sourceDir, 'tools/measure_cpu.sh'), nativeBuild, String(idleSeconds), 'cpu'],
      { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
  } catch (error) {
    return new Map([['error', String(error.message).split('\n')[0]]]);
  }
  const figures = new Map();
  for (const line of out.split('\n')) {
    const m = /^(.*?), 1x\s+window \S+\s+program\s+([\d.]+)%\s+X server\s+([\d.]+)%/.exec(line);
    if (m) figures.set(m[1].trim(), Number(m[2]) + Number(m[3]));
  }
  return figures;
}

const { server, url } = await serve(siteDir);
try {
  // ---- Navigation to first picture ----
  console.log('\nNavigation to the first picture on the canvas (5 loads each, in one fresh browser):');
  const browser = await launch();
  try {
    for (const program of kPrograms) {
      const times = [];
      for (let i = 0; i < 5; i += 1) {
        const page = await browser.newPage();
        await page.setViewport({ width: 1300, height: 1040 });
        await page.goto(`${url}${program}.html`);
        await page.waitForFunction(firstPictureShown, { timeout: 10000 });
        times.push(await page.evaluate(() => performance.getEntriesByName('first-picture')[0].startTime));
        await page.close();
      }
      console.log(`  ${program.padEnd(9)} median ${median(times).toFixed(0)} ms, first ${times[0].toFixed(0)} ms, ` +
        `slowest ${Math.max(...times).toFixed(0)} ms`);
    }

    // ---- Key to picture ----
    // From the key event to the present that followed it, and to the next
    // animation frame after that present (when the browser shows it).
    console.log('\nKey to picture (diagnose\'s name prompt echoing letters; skylaro\'s menu to its options):');
    const keyToPicture = async (program, keys, gapMs) => {
      const page = await browser.newPage();
      await page.setViewport({ width: 1300, height: 1040 });
      await page.goto(`${url}${program}.html`);
      await page.waitForFunction(firstPictureShown);
      await page.evaluate(() => {
        window.measured = [];
        let pending = [];
        window.addEventListener('keydown', (e) => pending.push(e.timeStamp), true);
        const present = Module.webHost.present;
        Module.webHost.present = (...args) => {
          present(...args);
          const shown = performance.now();
          const keys = pending;
          pending = [];
          requestAnimationFrame(() => {
            const frame = performance.now();
            for (const t of keys) window.measured.push([shown - t, frame - t]);
          });
        };
      });
      await pause(500);
      for (const key of keys) {
        await page.keyboard.press(key);
        await pause(gapMs);
      }
      await pause(300);
      const measured = await page.evaluate(() => window.measured);
      await page.close();
      return measured;
    };
    const report = (what, measured) => {
      const present = measured.map(([p]) => p);
      const frame = measured.map(([, f]) => f);
      console.log(`  ${what}: ${measured.length} keys; to present median ${median(present).toFixed(1)} ms, ` +
        `slowest ${Math.max(...present).toFixed(1)} ms; to the frame showing it median ` +
        `${median(frame).toFixed(1)} ms, slowest ${Math.max(...frame).toFixed(1)} ms`);
    };
    report('diagnose letters', await keyToPicture('diagnose', [...'abcdefghijklmnopqrst'].map((c) => `Key${c.toUpperCase()}`), 150));
    const skylaro = [];
    for (let i = 0; i < 5; i += 1) skylaro.push(...await keyToPicture('skylaro', ['KeyO', 'Escape'], 300));
    report('skylaro menu o / Esc', skylaro);
  } finally {
    await browser.close();
  }

  // ---- CPU ----
  console.log(`\nCPU of the browser's processes over ${idleSeconds} s, % of one core (a fresh browser each), ` +
    'less about:blank\'s; presents a second; CPU per present:');
  const blank = (await pageCpu('about:blank')).cpu;
  console.log(`  about:blank ${blank.toFixed(2)} %`);
  const perPresent = (cpu, rate) => (rate >= 1 ? `${((10 * cpu) / rate).toFixed(2)} ms` : '-');
  const cpuLine = (what, cpu, rate) =>
    `  ${what.padEnd(50)} ${cpu.toFixed(2).padStart(6)} %  ${rate.toFixed(1).padStart(5)} /s  ${perPresent(cpu, rate).padStart(8)} a present`;

  // What the browser itself costs a frame here: a page with nothing but a
  // canvas as the pages show theirs (640x480 enlarged smoothly to 1100x825
  // CSS pixels, the same context options), changed once an animation frame
  // by a tiny or a whole putImageData, or not at all; changed by a timer ten
  // times a second; or not changed while the page listens for gamepads.
  const probe = (perFrame) => async (page) => {
    await page.evaluate((work) => {
      document.body.style.margin = '0';
      const canvas = document.createElement('canvas');
      canvas.width = 640;
      canvas.height = 480;
      Object.assign(canvas.style, { width: '1100px', height: '825px' });
      document.body.append(canvas);
      const context = canvas.getContext('2d', { alpha: false, desynchronized: true });
      const image = context.createImageData(640, 480);
      for (let i = 0; i < image.data.length; i += 1) image.data[i] = (i * 7) & 0xFF;
      let n = 0;
      window.presents = 0;
      if (work === 'tiny, 10 a second') {
        // Changes apart, as a menu's recolouring makes them: each wakes the browser's frames anew.
        setInterval(() => {
          n += 1;
          context.putImageData(image, 0, 0, (n * 8) % 632, 100, 8, 8);
          window.presents += 1;
        }, 100);
        return;
      }
      if (work === 'gamepads') {
        // Only listening for gamepads, as the pages do: the browser looks for them from then on.
        window.addEventListener('gamepadconnected', () => {});
        return;
      }
      const frame = () => {
        n += 1;
        if (work === 'tiny') context.putImageData(image, 0, 0, (n * 8) % 632, 100, 8, 8);
        if (work === 'whole') {
          image.data[(n * 4) % image.data.length] ^= 0xFF;
          context.putImageData(image, 0, 0);
        }
        window.presents += 1;
        requestAnimationFrame(frame);
      };
      requestAnimationFrame(frame);
    }, perFrame);
  };
  console.log('  The browser alone, on a page with nothing but one canvas:');
  for (const [what, work] of [['nothing drawn', 'none'], ['an 8x8 putImageData a frame', 'tiny'],
    ['a whole 640x480 putImageData a frame', 'whole'], ['an 8x8 putImageData 10 times a second (a timer)', 'tiny, 10 a second'],
    ['no drawing, a gamepadconnected listener', 'gamepads']]) {
    const figures = await pageCpu('about:blank', probe(work));
    console.log(cpuLine(`  ${what}`, Math.max(0, figures.cpu - blank), figures.presentsPerSecond));
  }
  console.log('  The pages:');
  const keys = (...names) => async (page) => {
    for (const name of names) {
      await page.keyboard.press(name);
      await pause(150);
    }
  };
  // page, what it does, keys first, the window's scenario of tools/measure_cpu.sh
  const pages = [
    ['spiral', 'running', null, 'spiral running'],
    // With the "jumpers" option the plane bounces off the ground instead of crashing.
    ['skylaro', 'in flight', keys('KeyO', 'KeyJ', 'Escape', 'KeyS'), 'skylaro in flight', inFlight],
    ['melody', 'its menu (banner recolours every 0.1 s)', null, 'melody idle at its menu'],
    ['skylaro', 'its menu (waits for a key)'],
    ['spiral', 'stopped by Esc (waits for a key)', keys('Escape')],
    ['babble', 'its first screen (cursor blinking)'],
    ['diagnose', 'its name prompt (cursor blinking)'],
  ];
  const windowCpu = process.argv.includes('--window') ? windowFigures() : new Map();
  for (const [program, what, before, windowScenario, check] of pages) {
    const figures = await pageCpu(`${url}${program}.html`, async (page) => {
      await page.waitForFunction(firstPictureShown);
      await pause(300);
      if (before) await before(page);
    }, check);
    const cpu = Math.max(0, figures.cpu - blank);
    const rate = figures.presentsPerSecond;
    let line = cpuLine(`${program} ${what}`, cpu, rate);
    if (figures.state) line += `  (${figures.state})`;
    if (windowScenario && windowCpu.has(windowScenario)) {
      const w = windowCpu.get(windowScenario);
      line += `;  the window ${w.toFixed(2)} %` + (rate >= 1 ? `, ${((10 * w) / rate).toFixed(2)} ms at the page's rate` : '');
    }
    console.log(line);
  }
  if (windowCpu.has('error')) console.log(`  the window: ${windowCpu.get('error')}`);
  if (!process.argv.includes('--window')) console.log('  (--window adds the window\'s figures from tools/measure_cpu.sh)');
} finally {
  server.close();
}

// Whether anything in the site could be fetched from elsewhere: an http(s)
// address in what the pages load.
const external = readdirSync(siteDir, { recursive: true })
  .filter((f) => /\.(html|js|css)$/.test(f) && statSync(join(siteDir, f)).isFile())
  .filter((f) => /https?:\/\//.test(readFileSync(join(siteDir, f), 'utf8')));
console.log(`\nFiles of the site naming an http(s) address: ${external.length ? external.join(', ') : 'none'}`);
