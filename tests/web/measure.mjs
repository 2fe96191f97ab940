// Figures of the built site in headless Chromium, printed (no pass or fail):
// the bytes of each page's .wasm and .js, the time from navigation to the
// first picture, the CPU an idle page takes, and the time from a key to its
// picture.
//   node tests/web/measure.mjs [SECONDS_OF_IDLE]     (after bash tools/dev.sh web)
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { serve } from '../../web/serve.mjs';
import { launch } from './lib/browser.mjs';
import { programNames as kPrograms } from './lib/programs.mjs';
import { siteDir } from './lib/replay.mjs';
import { firstPictureShown } from './lib/site.mjs';

const idleSeconds = Number(process.argv[2] ?? 10);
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
const ticksPerSecond = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));
function processTree(root) {
  const parents = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parents.set(Number(entry), { parent: Number(fields[1]), ticks: Number(fields[11]) + Number(fields[12]) });
    } catch {
      // gone meanwhile
    }
  }
  const tree = new Set([root]);
  for (let grew = true; grew;) {
    grew = false;
    for (const [pid, { parent }] of parents) {
      if (!tree.has(pid) && tree.has(parent)) {
        tree.add(pid);
        grew = true;
      }
    }
  }
  let ticks = 0;
  for (const pid of tree) ticks += parents.get(pid)?.ticks ?? 0;
  return ticks;
}

async function idleCpu(url, before) {
  const browser = await launch();
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1300, height: 1040 });
    await page.goto(url);
    if (before) await before(page);
    await pause(2000);
    const pid = browser.process().pid;
    const start = processTree(pid);
    const t0 = performance.now();
    await pause(idleSeconds * 1000);
    const used = (processTree(pid) - start) / ticksPerSecond;
    return (100 * used) / ((performance.now() - t0) / 1000);
  } finally {
    await browser.close();
  }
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

  // ---- Idle CPU ----
  console.log(`\nCPU of the browser's processes over ${idleSeconds} s, % of one core (a fresh browser each):`);
  console.log(`  about:blank              ${(await idleCpu('about:blank')).toFixed(2)} %`);
  const idlePages = [
    ['skylaro', 'its menu (waits for a key)'],
    ['spiral', 'stopped by Esc (waits for a key)', (page) => page.keyboard.press('Escape')],
    ['melody', 'its menu (looks for a key every 0.1 s and redraws)'],
    ['babble', 'its first screen'],
    ['diagnose', 'its name prompt (cursor blinking)'],
  ];
  for (const [program, what, before] of idlePages) {
    const cpu = await idleCpu(`${url}${program}.html`, before && (async (page) => {
      await page.waitForFunction(firstPictureShown);
      await pause(300);
      await before(page);
    }));
    console.log(`  ${program.padEnd(9)} ${what.padEnd(52)} ${cpu.toFixed(2)} %`);
  }
} finally {
  server.close();
}

// Whether anything in the site could be fetched from elsewhere: an http(s)
// address in what the pages load.
const external = readdirSync(siteDir, { recursive: true })
  .filter((f) => /\.(html|js|css)$/.test(f) && statSync(join(siteDir, f)).isFile())
  .filter((f) => /https?:\/\//.test(readFileSync(join(siteDir, f), 'utf8')));
console.log(`\nFiles of the site naming an http(s) address: ${external.length ? external.join(', ') : 'none'}`);
