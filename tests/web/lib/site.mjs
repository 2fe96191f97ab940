// The built site served on localhost and a headless browser on it, with the
// page actions the tests share.
import { readFileSync } from 'node:fs';
import { serve } from '../../../web/serve.mjs';
import { launch } from './browser.mjs';
import { replay, siteDir } from './replay.mjs';

// The site's service worker would answer the pages from its cache, past the
// request interception that puts the tests' hooks in: the site served for
// the tests has a stand-in that only goes away again, without a fetch
// handler (the offline test serves the real site on its own).
const kNoWorker = "self.addEventListener('activate', () => self.registration.unregister());\n";

export async function startSite() {
  const { server, url } = await serve(siteDir);
  const [handler] = server.listeners('request');
  server.removeAllListeners('request');
  server.on('request', (request, response) => {
    if (new URL(request.url, url).pathname !== '/sw.js') {
      handler(request, response);
      return;
    }
    response.writeHead(200, { 'Content-Type': 'text/javascript; charset=utf-8', 'Cache-Control': 'no-cache' });
    response.end(kNoWorker);
  });
  let browser;
  try {
    browser = await launch();
  } catch (error) {
    server.close();  // or the test process would wait on it for ever
    throw error;
  }
  return {
    url,
    browser,
    async close() {
      await browser.close();
      server.close();
    },
  };
}

// The browser side of the tests' hooks (window.webTest), which the site
// never holds: served as page/test-hooks.js, next to the page's modules it
// imports.
const kHooksPath = 'page/test-hooks.js';
const kHooks = readFileSync(new URL('./test-hooks.js', import.meta.url));

// Opens `path` of the site in a new page, collecting its problems (errors
// thrown or logged) in page.problems. With `hooks`, an HTML page gets the
// tests' hooks, put before the page's own module so that they are in place
// when the program starts. `respond(path)` may answer a request in the
// site's place ({ status, contentType, body }); null leaves it to the site.
// `before(page)` runs before the page loads; `viewport` is puppeteer's;
// `context` is a browser context of its own (its own storage) to open it in.
export async function openPage(site, path,
  { hooks = false, respond = null, before = null, viewport = { width: 1300, height: 1040 }, context = null } = {}) {
  const page = await (context ?? site.browser).newPage();
  if (before) await before(page);
  await page.setViewport(viewport);
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  page.on('console', (message) => {
    if (message.type() === 'error' && !message.text().includes('favicon')) problems.push(message.text());
  });
  page.problems = problems;
  if (hooks || respond) {
    await page.setRequestInterception(true);
    page.on('request', (request) => {
      answer(site, request, { hooks, respond }).catch((error) => {
        problems.push(`answering ${request.url()}: ${error.message}`);
        request.abort().catch(() => {});
      });
    });
  }
  await page.goto(`${site.url}${path}`);
  return page;
}

async function answer(site, request, { hooks, respond }) {
  const path = new URL(request.url()).pathname.slice(1);
  const own = respond?.(path);
  if (own) return request.respond(own);
  if (hooks && path === kHooksPath) return request.respond({ status: 200, contentType: 'text/javascript', body: kHooks });
  if (hooks && path.endsWith('.html')) {
    const html = await (await fetch(request.url())).text();
    const main = '<script type="module" src="page/main.js"></script>';
    if (!html.includes(main)) throw new Error(`${path} does not load ${main}`);
    const body = html.replace(main, `<script type="module" src="${kHooksPath}"></script>\n${main}`);
    return request.respond({ status: 200, contentType: 'text/html; charset=utf-8', body });
  }
  return request.continue();
}

// Whether the page has put its first picture on the canvas.
export const firstPictureShown = () => performance.getEntriesByName('first-picture').length > 0;

// Opens PROGRAM.html (with the tests' hooks unless `plain`) and waits for
// its first picture; `before(page)` runs before the page loads.
// `path` opens another address of the program's page (a link, `PROGRAM.html#r=…`).
export async function openProgram(site, program, { plain = false, before = null, context = null, path = null } = {}) {
  const page = await openPage(site, path ?? `${program}.html`, { hooks: !plain, before, context });
  await page.waitForFunction(firstPictureShown, { timeout: 10000 });
  return page;
}

// The page's picture at its next quiet point, scaled back to 1:1: the canvas
// holds it enlarged by whole numbers, so each block of canvas pixels is one
// picture pixel (`uneven` counts blocks that are not one colour).
export async function capture(page, { waitingForKey = false } = {}) {
  const shot = await page.evaluate(async (waiting) => {
    const s = await Promise.race([
      window.webTest.capture({ waitingForKey: waiting }),
      new Promise((_, fail) => setTimeout(() => fail(new Error('the program reached no quiet point')), 15000)),
    ]);
    const [width, height] = s.picture.split('x').map(Number);
    const { data, width: canvasWidth, height: canvasHeight } = s.image;
    const scaleX = canvasWidth / width;
    const scaleY = canvasHeight / height;
    const rgb = new Uint8Array(width * height * 3);
    let uneven = 0;
    for (let y = 0; y < height; y += 1) {
      for (let x = 0; x < width; x += 1) {
        const at = ((y * scaleY) * canvasWidth + x * scaleX) * 4;
        const far = ((y * scaleY + scaleY - 1) * canvasWidth + x * scaleX + scaleX - 1) * 4;
        const p = (y * width + x) * 3;
        rgb[p] = data[at];
        rgb[p + 1] = data[at + 1];
        rgb[p + 2] = data[at + 2];
        if (data[far] !== data[at] || data[far + 1] !== data[at + 1] || data[far + 2] !== data[at + 2]) uneven += 1;
      }
    }
    let binary = '';
    for (let i = 0; i < rgb.length; i += 0x8000) binary += String.fromCharCode(...rgb.subarray(i, i + 0x8000));
    return { clock: s.clock, ended: s.ended, keys: s.keys, width, height, scaleX, scaleY, uneven, rgb: btoa(binary) };
  }, waitingForKey);
  return { ...shot, rgb: Buffer.from(shot.rgb, 'base64') };
}

// How the page's picture differs from the replay of the same keys up to the
// same point: null when pixel for pixel the same (or, with `tolerance`, when
// at most that many pixels differ), else a description.
// With `script`, the replay is of that key script rather than of the keys the page took in.
export function differenceFromReplay(program, shot, { tolerance = 0, script = null } = {}) {
  const run = replay(program, script ?? shot.keys, shot.ended ? undefined : shot.clock);
  const want = run.picture;
  if (want.width !== shot.width || want.height !== shot.height) {
    return `page shows ${shot.width}x${shot.height}, replay ${want.width}x${want.height}`;
  }
  let differing = 0;
  let first = null;
  for (let p = 0; p < want.width * want.height; p += 1) {
    const i = p * 3;
    if (want.rgb[i] !== shot.rgb[i] || want.rgb[i + 1] !== shot.rgb[i + 1] || want.rgb[i + 2] !== shot.rgb[i + 2]) {
      differing += 1;
      first ??= `(${p % want.width}, ${Math.floor(p / want.width)})`;
    }
  }
  if (shot.uneven) return `${shot.uneven} picture pixels are not one colour on the canvas`;
  return differing > tolerance ? `${differing} pixels differ from the replay, the first at ${first}` : null;
}

// The visible canvas, row by row: each canvas row's brightness (the sum of
// its red, green and blue), how many canvas rows a picture line has, and how
// high the canvas shows in device pixels.
export const canvasRows = (page) => page.evaluate(() => {
  const screen = document.getElementById('screen');
  const { data } = screen.getContext('2d').getImageData(0, 0, screen.width, screen.height);
  const sums = [];
  for (let y = 0; y < screen.height; y += 1) {
    let sum = 0;
    for (let i = y * screen.width * 4; i < (y + 1) * screen.width * 4; i += 4) sum += data[i] + data[i + 1] + data[i + 2];
    sums.push(sum);
  }
  const picture = Number(screen.dataset.picture.split('x')[1]);
  return { sums, scale: screen.height / picture, shownHeight: screen.clientHeight * (window.devicePixelRatio || 1) };
});

export const pause = (ms) => new Promise((done) => setTimeout(done, ms));
