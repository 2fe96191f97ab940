// What a shared run's link holds, written and read back: the program's name,
// its key script (platform/session/: the seed, each key with its wait in
// delay units, the ending) and the screen's digest where it was shared.
//
// A link is PROGRAM.html#run=DATA, DATA base64url-encoded bytes:
//   a form byte     0x10 | screen << 1 | deflated: the high nibble is the
//                   form (1), bit 3 is 0; screen 0 none, 1 graphics ('g'),
//                   2 text ('t');
//   the digest      its 16 bytes (the 32 hex digits after the mode letter),
//                   when there is a screen;
//   the body        deflate-raw by the browser's CompressionStream when
//                   `deflated`, else as it is: the program's name, a line
//                   break, the grain of the waits (LEB128) and the script in
//                   short form.
// The short form is the script's text, "\n" before it, with these in bytes
// a script has none of:
//   0x01-0x09, 0x0B-0x1F   a named key token ("{up}", "{enter}", …: kTokens)
//   0x80-0xEF              "\n{wait K×GRAIN}", K 1-112 (the byte less 0x7F)
//   0xF0 LEB128 K          "\n{wait K×GRAIN}"
//   0xF1 LEB128 N          "\n{wait N}"
// and everything else as it is (line breaks and 0x20-0x7E). Reading it back
// gives exactly the script that was written: writing checks that it does,
// and a script it could not write (one with other characters) is shared in
// the older form.
//
// Links of the older form, PROGRAM.html#run=DATA&screen=DIGEST (DATA "#
// PROGRAM" and the script, its waits of whole milliseconds written #MS# in
// base 36, deflate-raw and base64url), are read as before.

// A link holds at most this much of keys (its DATA); a longer run is shared
// as a file. A script is at most kMostScriptBytes, however it comes.
export const kMostLinkDataBytes = 64 * 1024;
export const kMostScriptBytes = 16 * 1024 * 1024;

const kForm = 1;
const kScreens = ['', 'g', 't'];
const kDigestBytes = 16;
// In byte order from 0x01, 0x0A left out; the keys a run types most first.
const kTokens = ['up', 'down', 'left', 'right', 'space', 'enter', 'esc', 'bs', 'tab', 'home', 'end', 'pgup', 'pgdn',
  'ins', 'del', 'f1', 'f2', 'f3', 'f4', 'f5', 'f6', 'f7', 'f8', 'f9', 'f10', 'ctrl-left', 'ctrl-right', 'alt-f9',
  'ctrl-break', 'close'].map((name) => `{${name}}`);
const tokenByte = (index) => (index < 9 ? 0x01 + index : 0x0B + index - 9);
function tokenOfByte(byte) {
  if (byte >= 0x01 && byte <= 0x09) return byte - 0x01;
  return byte >= 0x0B && byte <= 0x1F ? byte - 0x0B + 9 : -1;
}
const kShortWaitFirst = 0x80;
const kShortWaits = 0xF0 - kShortWaitFirst;
const kWaitInGrains = 0xF0;
const kWaitInUnits = 0xF1;
// The grains a script's waits are counted in, tried for the shortest form;
// the greatest common divisor of its waits is tried too.
const kGrains = [1, 10, 100, 500, 1000, 5000, 10000];

// ---- base64url and deflate ----
export function base64url(bytes) {
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

export function fromBase64url(text) {
  if (!/^[A-Za-z0-9_-]*$/.test(text) || text.length % 4 === 1) throw new Error('it is not base64url');
  const binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
  return Uint8Array.from(binary, (c) => c.charCodeAt(0));
}

async function deflate(bytes) {
  const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate-raw'));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

const tooLong = () => new Error(`it unpacks to more than ${kMostScriptBytes / 1024 / 1024} MiB`);

// The bytes deflated in `bytes`, read no further than `most` bytes.
async function inflate(bytes, most) {
  const reader = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate-raw')).getReader();
  const parts = [];
  let size = 0;
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      size += value.length;
      if (size > most) {
        reader.cancel().catch(() => {});
        throw tooLong();
      }
      parts.push(value);
    }
  } catch (error) {
    if (error.message.startsWith('it unpacks')) throw error;
    throw new Error('it does not decode (its data is not deflated text)');
  }
  return new Uint8Array(await new Blob(parts).arrayBuffer());
}

// ---- Numbers as LEB128 (seven bits a byte, low first), up to 2^53 ----
function numberAsBytes(value) {
  const out = [];
  let rest = value;
  while (rest >= 0x80) {
    out.push(0x80 | (rest % 0x80));
    rest = Math.floor(rest / 0x80);
  }
  out.push(rest);
  return out;
}

const numberBytes = (value) => {
  let count = 1;
  for (let rest = value; rest >= 0x80; rest = Math.floor(rest / 0x80)) count += 1;
  return count;
};

function readNumber(bytes, at) {
  let value = 0;
  let scale = 1;
  for (let i = at; i < bytes.length && i < at + 8; i += 1) {
    value += (bytes[i] & 0x7F) * scale;
    if (value > Number.MAX_SAFE_INTEGER) break;
    if (bytes[i] < 0x80) return { value, next: i + 1 };
    scale *= 0x80;
  }
  throw new Error('it does not decode (a number in it is cut short or too large)');
}

const concat = (...parts) => {
  const out = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
  let at = 0;
  for (const part of parts) {
    out.set(part, at);
    at += part.length;
  }
  return out;
};

// Bytes added at the end, in an array that grows.
class ByteList {
  constructor(size) {
    this.array = new Uint8Array(Math.max(16, size));
    this.length = 0;
  }

  push(...values) {
    if (this.length + values.length > this.array.length) {
      const grown = new Uint8Array(2 * this.array.length + values.length);
      grown.set(this.array.subarray(0, this.length));
      this.array = grown;
    }
    this.array.set(values, this.length);
    this.length += values.length;
  }

  bytes() {
    return this.array.subarray(0, this.length);
  }
}

// ---- The short form ----
const kWait = /\n\{wait (0|[1-9][0-9]*)\}/y;

function gcd(a, b) {
  let [x, y] = [a, b];
  while (y) [x, y] = [y, x % y];
  return x;
}

// The waits of "\n{wait N}" in the script, in units.
function waitsOf(text) {
  const waits = [];
  for (const match of text.matchAll(/\n\{wait (0|[1-9][0-9]*)\}/g)) {
    const units = Number(match[1]);
    if (Number.isSafeInteger(units)) waits.push(units);
  }
  return waits;
}

function waitBytes(units, grain) {
  const grains = units / grain;
  if (units % grain !== 0) return 1 + numberBytes(units);
  return grains >= 1 && grains <= kShortWaits ? 1 : 1 + numberBytes(grains);
}

// The grain that writes the waits in the fewest bytes (the largest of equals).
function bestGrain(waits) {
  const common = waits.reduce((g, units) => gcd(g, units), 0);
  let best = 1;
  let bestSize = Infinity;
  for (const grain of [...new Set([...kGrains, common])].filter((g) => g > 0).sort((a, b) => b - a)) {
    const size = waits.reduce((sum, units) => sum + waitBytes(units, grain), 0);
    if (size < bestSize) [best, bestSize] = [grain, size];
  }
  return best;
}

// The script in short form, or null when it has characters the form cannot hold.
function shortForm(script, grain) {
  const text = `\n${script}`;
  const out = new ByteList(text.length);
  let at = 0;
  while (at < text.length) {
    kWait.lastIndex = at;
    const wait = text[at] === '\n' ? kWait.exec(text) : null;
    const units = wait ? Number(wait[1]) : NaN;
    if (wait && Number.isSafeInteger(units)) {
      const grains = units / grain;
      if (units % grain !== 0) {
        out.push(kWaitInUnits, ...numberAsBytes(units));
      } else if (grains >= 1 && grains <= kShortWaits) {
        out.push(kShortWaitFirst + grains - 1);
      } else {
        out.push(kWaitInGrains, ...numberAsBytes(grains));
      }
      at += wait[0].length;
      continue;
    }
    if (text[at] === '{') {
      const token = kTokens.findIndex((t) => text.startsWith(t, at));
      if (token >= 0) {
        out.push(tokenByte(token));
        at += kTokens[token].length;
        continue;
      }
    }
    const code = text.charCodeAt(at);
    if (code !== 0x0A && (code < 0x20 || code > 0x7E)) return null;
    out.push(code);
    at += 1;
  }
  return out.bytes();
}

// The script a short form holds; throws when it is not one, or unpacks to more than `most`.
function fromShortForm(bytes, start, grain, most) {
  const parts = [];
  let size = 0;
  let plain = start;  // the start of the run of bytes that stand for themselves
  const add = (part) => {
    size += part.length;
    if (size > most + 1) throw tooLong();
    parts.push(part);
  };
  const flush = (end) => {
    if (end > plain) add(new TextDecoder().decode(bytes.subarray(plain, end)));
  };
  let at = start;
  while (at < bytes.length) {
    const byte = bytes[at];
    if (byte === 0x0A || (byte >= 0x20 && byte <= 0x7E)) {
      at += 1;
      continue;
    }
    flush(at);
    const token = tokenOfByte(byte);
    if (token >= 0 && token < kTokens.length) {
      add(kTokens[token]);
      at += 1;
    } else if (byte >= kShortWaitFirst && byte < kShortWaitFirst + kShortWaits) {
      add(`\n{wait ${(byte - kShortWaitFirst + 1) * grain}}`);
      at += 1;
    } else if (byte === kWaitInGrains || byte === kWaitInUnits) {
      const { value, next } = readNumber(bytes, at + 1);
      const units = byte === kWaitInGrains ? value * grain : value;
      if (!Number.isSafeInteger(units)) throw new Error('it does not decode (a wait in it is too long)');
      add(`\n{wait ${units}}`);
      at = next;
    } else {
      throw new Error(`it does not decode (byte ${byte} has no meaning in it)`);
    }
    plain = at;
  }
  flush(at);
  const text = parts.join('');
  if (!text.startsWith('\n')) throw new Error('it does not decode (its keys are not a script)');
  return text.slice(1);
}

// ---- Links ----

// The link's part after '#' for a run of `program` (its key script and the
// screen's digest, '' for none); null when the script or digest cannot be
// written in the short form.
export async function writeLink(program, script, digest) {
  const screen = kScreens.indexOf(digest ? digest[0] : '');
  if (screen < 0 || (screen > 0 && !/^[gt][0-9a-f]{32}$/.test(digest))) return null;
  const grain = bestGrain(waitsOf(`\n${script}`));
  const keys = shortForm(script, grain);
  if (!keys) return null;
  const body = concat(new TextEncoder().encode(`${program}\n`), new Uint8Array(numberAsBytes(grain)), keys);
  const packed = await deflate(body);
  const deflated = packed.length < body.length;
  const head = [(kForm << 4) | (screen << 1) | (deflated ? 1 : 0)];
  for (let i = 0; screen > 0 && i < kDigestBytes; i += 1) {
    head.push(parseInt(digest.slice(1 + 2 * i, 3 + 2 * i), 16));
  }
  const data = base64url(concat(new Uint8Array(head), deflated ? packed : body));
  // Read back, it is the run written, or the writing has a fault.
  const back = await readShortLink(data).catch(() => null);
  return back?.text === `# ${program}\n${script}` && back.digest === digest ? `run=${data}` : null;
}

// The older form, for a script the short one cannot hold: its waits of whole
// milliseconds written #MS# (MS in base 36; a script has no # of its own).
const kUnitsPerMs = 500;
const longWaits = (text) => text.replace(/#([0-9a-z]+)#/g, (_, ms) => `{wait ${parseInt(ms, 36) * kUnitsPerMs}}`);

export async function writeOldLink(program, script, digest) {
  const shortWaits = script.replace(/\{wait (\d+)\}/g,
    (wait, units) => (Number(units) % kUnitsPerMs === 0 ? `#${(Number(units) / kUnitsPerMs).toString(36)}#` : wait));
  const data = base64url(await deflate(new TextEncoder().encode(`# ${program}\n${shortWaits}`)));
  return `run=${data}&screen=${digest}`;
}

// What a link's part after '#' holds: { text, digest }, text "# PROGRAM"
// and the key script on the lines after it (as a .keys file has them) and
// digest '' for none; null when it holds no run. Throws with the reason
// when it cannot be read.
export async function readLink(hash) {
  const params = new URLSearchParams(hash.replace(/^#/, ''));
  const data = params.get('run');
  if (data === null) return null;
  if (data.length > kMostLinkDataBytes) throw new Error(`it holds more than ${kMostLinkDataBytes / 1024} KiB of keys`);
  // The older form always names its screen; the short one holds its digest.
  if (!params.has('screen')) return readShortLink(data);
  const text = new TextDecoder().decode(await inflate(fromBase64url(data), kMostScriptBytes));
  return { text: longWaits(text), digest: params.get('screen') ?? '' };
}

async function readShortLink(data) {
  const most = kMostScriptBytes;
  const bytes = fromBase64url(data);
  if (bytes.length === 0) throw new Error('it holds nothing');
  const form = bytes[0] >> 4;
  const screen = (bytes[0] >> 1) & 3;
  if (form !== kForm) throw new Error(`it is in a form this page does not read (form ${form}): a newer page made it`);
  if (bytes[0] & 0x08) throw new Error('it does not decode (its form byte has a bit of no meaning)');
  if (screen >= kScreens.length) throw new Error('it does not decode (its screen is of no known kind)');
  const bodyStart = 1 + (screen ? kDigestBytes : 0);
  if (bytes.length < bodyStart) throw new Error('it does not decode (its screen digest is cut short)');
  const digest = screen
    ? kScreens[screen] + Array.from(bytes.subarray(1, bodyStart), (b) => b.toString(16).padStart(2, '0')).join('')
    : '';
  const body = bytes[0] & 1 ? await inflate(bytes.subarray(bodyStart), most + 64) : bytes.subarray(bodyStart);
  const nameEnd = body.indexOf(0x0A);
  const program = nameEnd > 0 ? new TextDecoder().decode(body.subarray(0, nameEnd)) : '';
  if (!/^[A-Za-z0-9_-]+$/.test(program)) throw new Error('it does not decode (it names no program)');
  const { value: grain, next } = readNumber(body, nameEnd + 1);
  if (grain < 1) throw new Error('it does not decode (its waits have no grain)');
  return { text: `# ${program}\n${fromShortForm(body, next, grain, most)}`, digest };
}
