// Figures (no pass or fail): what one present costs the browser by each way
// a page can put a changed part of a 640x480 16-colour picture on a canvas
// enlarged to 1280x960, in headless Chromium (whose WebGL is SwiftShader, on
// the processor). Each way presents on every animation frame for a stretch
// of seconds; the CPU of all the browser's processes, less an idle page's,
// is divided by the frames drawn.
//   node tests/web/present_paths.mjs [SECONDS] [WAY,WAY...]
//
// The ways:
//   2d        the page's path: the changed rectangle's RGBA bytes by
//             putImageData into a 640x480 canvas, drawImage of that part
//             enlarged onto the visible canvas
//   2d-css    the same bytes by putImageData straight into a 640x480
//             visible canvas that the browser enlarges (CSS width and
//             height, image-rendering: pixelated)
//   2d-css-sync       the same on a canvas without `desynchronized`
//   2d-css-offscreen  the same through transferControlToOffscreen
//   webgl2    the changed rectangle's colour numbers (one byte a pixel) by
//             texSubImage2D into a 640x480 texture; a shader looks each up
//             in a 16-entry palette texture, drawn enlarged onto the canvas
import { launch } from './lib/browser.mjs';
import { processTree, ticksPerSecond } from './lib/cpu.mjs';

const seconds = Number(process.argv[2] ?? 5);
const pause = (ms) => new Promise((done) => setTimeout(done, ms));

// Changed rectangles a frame: the whole picture (a scrolling landscape), a
// large square (the spiral's turning points), a small one (a moving sprite).
const kChanges = [
  ['whole 640x480', { x: 0, y: 0, w: 640, h: 480 }],
  ['square 416x416', { x: 112, y: 32, w: 416, h: 416 }],
  ['small 64x48', { x: 288, y: 216, w: 64, h: 48 }],
];

const kPage = `<!doctype html><html><body style="margin:0;background:#000">
<canvas id="screen" width="1280" height="960" style="width:1280px;height:960px"></canvas>
<script>
const palette = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
  0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF];
const screen = document.getElementById('screen');
let frames = 0;
// Two pictures, shown in turn, so that every pixel changes from one frame
// to the next; in both forms: colour numbers and RGBA.
const index = [0, 1].map(() => new Uint8Array(640 * 480));
const rgba = [0, 1].map(() => new Uint32Array(640 * 480));
for (let t = 0; t < 2; t += 1) {
  for (let i = 0; i < 640 * 480; i += 1) {
    const c = ((i % 640) + Math.floor(i / 640) + 8 * t) >> 3 & 15;
    const p = palette[c];
    index[t][i] = c;
    rgba[t][i] = 0xFF000000 | (p & 0xFF) << 16 | (p & 0xFF00) | (p >> 16 & 0xFF);
  }
}
function twoD(r) {
  const picture = document.createElement('canvas');
  picture.width = 640;
  picture.height = 480;
  const pictureContext = picture.getContext('2d');
  const context = screen.getContext('2d', { alpha: false, desynchronized: true });
  context.imageSmoothingEnabled = false;
  const images = rgba.map((p) => new ImageData(new Uint8ClampedArray(p.buffer), 640, 480));
  return (t) => {
    pictureContext.putImageData(images[t], 0, 0, r.x, r.y, r.w, r.h);
    context.drawImage(picture, r.x, r.y, r.w, r.h, r.x * 2, r.y * 2, r.w * 2, r.h * 2);
  };
}
function css(r) {
  screen.width = 640;
  screen.height = 480;
  screen.style.imageRendering = 'pixelated';
  const context = screen.getContext('2d', { alpha: false, desynchronized: true });
  const images = rgba.map((p) => new ImageData(new Uint8ClampedArray(p.buffer), 640, 480));
  return (t) => context.putImageData(images[t], 0, 0, r.x, r.y, r.w, r.h);
}
function cssSynchronized(r) {
  screen.width = 640;
  screen.height = 480;
  screen.style.imageRendering = 'pixelated';
  const context = screen.getContext('2d', { alpha: false });
  const images = rgba.map((p) => new ImageData(new Uint8ClampedArray(p.buffer), 640, 480));
  return (t) => context.putImageData(images[t], 0, 0, r.x, r.y, r.w, r.h);
}
function cssOffscreen(r) {
  screen.style.imageRendering = 'pixelated';
  const offscreen = screen.transferControlToOffscreen();
  offscreen.width = 640;
  offscreen.height = 480;
  const context = offscreen.getContext('2d', { alpha: false });
  const images = rgba.map((p) => new ImageData(new Uint8ClampedArray(p.buffer), 640, 480));
  return (t) => context.putImageData(images[t], 0, 0, r.x, r.y, r.w, r.h);
}
function webgl2(r) {
  const gl = screen.getContext('webgl2', { alpha: false, antialias: false, depth: false, preserveDrawingBuffer: false });
  const shader = (type, source) => {
    const s = gl.createShader(type);
    gl.shaderSource(s, source);
    gl.compileShader(s);
    return s;
  };
  const program = gl.createProgram();
  gl.attachShader(program, shader(gl.VERTEX_SHADER, \`#version 300 es
    out vec2 at;
    void main() {
      vec2 corner = vec2(gl_VertexID & 1, gl_VertexID >> 1);
      at = vec2(corner.x, 1.0 - corner.y) * vec2(640.0, 480.0);
      gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
    }\`));
  gl.attachShader(program, shader(gl.FRAGMENT_SHADER, \`#version 300 es
    precision mediump float;
    precision highp usampler2D;
    uniform usampler2D picture;
    uniform sampler2D colours;
    in vec2 at;
    out vec4 colour;
    void main() {
      uint c = texelFetch(picture, ivec2(at), 0).r;
      colour = texelFetch(colours, ivec2(int(c & 15u), 0), 0);
    }\`));
  gl.linkProgram(program);
  gl.useProgram(program);
  const pictureTexture = gl.createTexture();
  gl.activeTexture(gl.TEXTURE0);
  gl.bindTexture(gl.TEXTURE_2D, pictureTexture);
  gl.texStorage2D(gl.TEXTURE_2D, 1, gl.R8UI, 640, 480);
  gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
  gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, 640, 480, gl.RED_INTEGER, gl.UNSIGNED_BYTE, index[0]);
  const coloursTexture = gl.createTexture();
  gl.activeTexture(gl.TEXTURE1);
  gl.bindTexture(gl.TEXTURE_2D, coloursTexture);
  const bytes = new Uint8Array(64);
  palette.forEach((p, i) => bytes.set([p >> 16, p >> 8 & 255, p & 255, 255], i * 4));
  gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA8, 16, 1, 0, gl.RGBA, gl.UNSIGNED_BYTE, bytes);
  for (const t of [gl.TEXTURE0, gl.TEXTURE1]) {
    gl.activeTexture(t);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
  }
  gl.uniform1i(gl.getUniformLocation(program, 'picture'), 0);
  gl.uniform1i(gl.getUniformLocation(program, 'colours'), 1);
  gl.viewport(0, 0, 1280, 960);
  gl.activeTexture(gl.TEXTURE0);
  gl.pixelStorei(gl.UNPACK_ROW_LENGTH, 640);
  return (t) => {
    gl.pixelStorei(gl.UNPACK_SKIP_PIXELS, r.x);
    gl.pixelStorei(gl.UNPACK_SKIP_ROWS, r.y);
    gl.texSubImage2D(gl.TEXTURE_2D, 0, r.x, r.y, r.w, r.h, gl.RED_INTEGER, gl.UNSIGNED_BYTE, index[t]);
    gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
  };
}
window.start = (way, r) => {
  const present = { '2d': twoD, '2d-css': css, '2d-css-sync': cssSynchronized, '2d-css-offscreen': cssOffscreen, webgl2 }[way](r);
  const frame = () => {
    present(frames % 2);
    frames += 1;
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
};
window.frames = () => frames;
</script></body></html>`;

async function cpuOf(setUp) {
  const browser = await launch();
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1300, height: 1000 });
    await page.setContent(kPage);
    await setUp(page);
    await pause(1000);
    const pid = browser.process().pid;
    const f0 = await page.evaluate(() => window.frames());
    const c0 = processTree(pid);
    const t0 = performance.now();
    await pause(seconds * 1000);
    const used = (processTree(pid) - c0) / ticksPerSecond;
    const elapsed = (performance.now() - t0) / 1000;
    const frames = (await page.evaluate(() => window.frames())) - f0;
    return { cpu: (100 * used) / elapsed, frames: frames / elapsed };
  } finally {
    await browser.close();
  }
}

const idle = (await cpuOf(async () => {})).cpu;
console.log(`Browser CPU, % of one core over ${seconds} s; the idle page ${idle.toFixed(2)} %`);
for (const [what, r] of kChanges) {
  for (const way of process.argv[3]?.split(',') ?? ['2d', '2d-css', 'webgl2']) {
    const { cpu, frames } = await cpuOf((page) => page.evaluate((w, rect) => window.start(w, rect), way, r));
    const per = frames > 0 ? (10 * (cpu - idle)) / frames : NaN;
    console.log(`  ${what.padEnd(16)} ${way.padEnd(7)} ${(cpu - idle).toFixed(1).padStart(5)} %  ` +
      `${frames.toFixed(1).padStart(5)} frames/s  ${per.toFixed(2)} ms a frame`);
  }
}
