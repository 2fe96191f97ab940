// The headless replay of what a page was typed: the keys the page took in,
// stamped with the program's delay clock, become a replay key script with
// the same timing, so the replay tool shows what the page should show.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { readPng } from './png.mjs';

const sourceDir = resolve(new URL('../../..', import.meta.url).pathname);
export const nativeBuild = process.env.SUITE_NATIVE_BUILD ?? join(sourceDir, 'build');
export const siteDir = process.env.SUITE_WEB_BUILD ?? join(sourceDir, 'build-web');

const kNamedScans = new Map([
  [72, 'up'], [80, 'down'], [75, 'left'], [77, 'right'], [71, 'home'], [79, 'end'], [73, 'pgup'],
  [81, 'pgdn'], [82, 'ins'], [83, 'del'], [115, 'ctrl-left'], [116, 'ctrl-right'], [112, 'alt-f9'],
  ...Array.from({ length: 10 }, (_, i) => [59 + i, `f${i + 1}`]),
]);

// The replay script for a page's key log ({ clock, code, extended, stored } or { clock, ctrlBreak }).
export function keyScript(keys) {
  let script = '';
  let clock = 0;
  for (const key of keys) {
    if (key.stored === false) continue;  // dropped by a full buffer
    if (key.clock > clock) script += `{wait ${key.clock - clock}}`;
    clock = Math.max(clock, key.clock);
    if (key.ctrlBreak) script += '{ctrl-break}';
    else if (key.extended) {
      const name = kNamedScans.get(key.code);
      if (!name) throw new Error(`the replay script has no name for the extended key ${key.code}`);
      script += `{${name}}`;
    } else if (key.code === 0x7b) script += '{{';
    else if (key.code >= 0x20 && key.code <= 0x7e) script += String.fromCharCode(key.code);
    else script += `{code ${key.code}}`;
  }
  return script;
}

// A key script kept as a file's text as the replay tool reads it: '#' starts
// a comment to the end of its line, line breaks are dropped.
export const scriptFromFileText = (text) => text.split(/\r?\n/).map((line) => line.replace(/#.*$/, '')).join('');

// The events of a key script with their arrivals ({ at, token }), and where it ends (the sum of its waits).
export function parseScript(script) {
  const events = [];
  let at = 0;
  for (const [token] of script.matchAll(/\{\{|\{[^}]*\}|[^{]/g)) {
    const wait = /^\{wait (\d+)\}$/.exec(token);
    if (wait) at += Number(wait[1]);
    else if (!token.startsWith('{seed')) events.push({ at, token });
  }
  return { events, end: at };
}

// Runs the replay tool on a key log, or on a key script given as a string; returns { status, picture: { width, height, rgb },
// sound: [[time, hz]], text: [25 lines] }.
export function replay(program, keys, until) {
  const dir = mkdtempSync(join(tmpdir(), 'web-replay-'));
  try {
    const png = join(dir, 'screen.png');
    const sound = join(dir, 'sound.txt');
    const text = join(dir, 'text.txt');
    const script = typeof keys === 'string' ? scriptFromFileText(keys) : keyScript(keys);
    const args = [program, '--keys', script, '--png-out', png, '--sound-out', sound, '--text-out', text];
    if (until !== undefined) args.push('--until', String(until));
    let status = 0;
    try {
      execFileSync(join(nativeBuild, 'replay'), args, { stdio: ['ignore', 'ignore', 'pipe'] });
    } catch (error) {
      if (typeof error.status !== 'number') throw error;
      status = error.status;
    }
    const log = readFileSync(sound, 'utf8').trim();
    return {
      status,
      picture: readPng(png),
      sound: log ? log.split('\n').map((line) => line.split(' ').map(Number)) : [],
      text: readFileSync(text, 'utf8').split('\n'),
    };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}
