// Runs kept, shared and played again. The program records every run as a key
// script (platform/session/: the seed Randomize drew, each key with its
// delay-unit stamp); this keeps the recording in the page's local storage as
// it goes and offers to resume a run that did not end, shares a run as a link
// or a .keys file, and plays a shared run (a link, a dropped or chosen .keys
// file) at real speed, with a take-over.
//
// A link is PROGRAM.html#run=DATA (run-link.js): the program's name, the key
// script and the screen's digest where the run was shared
// (platform/session/screen_digest.h), which the watched run's last screen
// is compared with.
import { announce, onPage, programOptions } from './extensions.js';
import { showStatus } from './controls.js';
import {
  checkScript, isDigest, restart, screenDigest, sessionScript, switchRun, takeOver, whenConnected,
} from './program.js';
import { kMostLinkDataBytes, kMostScriptBytes, readLink, writeLink, writeOldLink } from './run-link.js';

const kSaveEveryMs = 1000;
const kPhases = ['live', 'catching up', 'watching', 'over'];

let program = '';
const element = (id) => document.getElementById(id);

// ---- How each run starts ----
let opening = null;    // reading the link in the page's address, before the first run
let nextStart = null;  // the next run's start for the program: 'resume\n…' or 'watch DIGEST\n…'
let held = false;  // a refused link holds the first run until the user starts one
let releaseHeld = null;
let run = { phase: 'live', keys: 0, watched: null, result: null };

// What the program asks when a run starts (platform/web/web_launcher.cpp):
// its start, or null for a live run.
export async function takeStart() {
  if (opening) {
    await opening;
    opening = null;
  }
  if (held) await new Promise((resolve) => { releaseHeld = resolve; });
  releaseHeld = null;
  element('start').hidden = true;
  const start = nextStart;
  nextStart = null;
  run = { phase: 'live', keys: 0, watched: start?.startsWith('watch') ? start : null, result: null };
  return start;
}

// Runs the program from `start` in place of the run going on (or the ended one).
function startWith(start) {
  nextStart = start;
  element('resume').hidden = true;
  element('restart').hidden = true;
  if (held) {
    held = false;
    releaseHeld?.();
    return;
  }
  if (!switchRun()) restart();
}

// A link or file that will not play: the page says why and runs nothing of it.
function refuse(message) {
  showStatus(message);
  announce('refused', message);
}

// ---- What the program tells ----

// A key, Ctrl-Break (kind 1) or close (kind 2) the program was given; a key
// a full keyboard lost has stored 0.
export function recorded(arrival, kind, code, extended, stored) {
  if (programOptions.has('testClock')) {
    if (kind === 0) announce('keyTaken', { clock: arrival, code, extended: extended !== 0, stored: stored !== 0 });
    else if (kind === 1) announce('keyTaken', { clock: arrival, ctrlBreak: true });
  }
  if (stored) {
    run.keys += 1;
    saveSoon();
  }
}

export function phase(number) {
  const was = run.phase;
  run.phase = kPhases[number];
  element('take-over').hidden = run.phase !== 'watching' && run.phase !== 'over';
  element('catch-up').hidden = run.phase !== 'catching up';
  if (run.phase === 'catching up') {
    element('catch-up').value = 0;
    showStatus('Catching up with where you left off…');
  } else if (run.phase === 'watching') {
    showStatus('Watching a shared run; "Take over" plays on from any moment');
  } else if (run.phase === 'over') {
    const how = run.result ? `The shared run ended and ${run.result}` : 'The watched run ended';
    showStatus(`${how}; a key or "Take over" plays on from here`);
  } else if (run.phase === 'live' && was === 'catching up') {
    showStatus('Caught up: the run goes on');
  } else if (run.phase === 'live' && (was === 'watching' || was === 'over')) {
    showStatus('Taken over: the run goes on with your keys');
  }
  announce('phase', run.phase);
}

export function progress(now, end) {
  element('catch-up').value = end > 0 ? Math.min(1, now / end) : 1;
}

// The watched run is over (or its program ended): whether its screen is the
// one it was shared with.
export function watchResult(difference, clock) {
  run.result = difference === '' ? 'replayed exactly' : `did not replay exactly: ${difference}`;
  showStatus(`The shared run ${run.result}`);  // (the phase that follows, if any, says more)
  announce('watchResult', { exact: difference === '', difference, clock });
}

// ---- Kept in the browser as it goes ----
const storageKey = () => `${program}.run`;
let storage = null;
let saveTimer = 0;

// Why the page could not keep a run: the browser's storage full, or none at all.
function resumingOff(error) {
  storage = null;
  const reason = error.name === 'QuotaExceededError' ? "the browser's storage for the page is full"
    : `the browser keeps nothing for the page (${error.message})`;
  element('session-note').textContent = `Resuming is off: ${reason}.`;
  announce('resumingOff', reason);
}

function openStorage() {
  try {
    const store = window.localStorage;
    store.setItem(`${program}.probe`, '1');
    store.removeItem(`${program}.probe`);
    return store;
  } catch (error) {
    resumingOff(error);
    return null;
  }
}

function save(exitCode = null) {
  clearTimeout(saveTimer);
  saveTimer = 0;
  if (!storage || run.keys === 0) return;
  const record = { script: sessionScript(), ended: exitCode !== null, exitCode, savedAt: Date.now() };
  try {
    storage.setItem(storageKey(), JSON.stringify(record));
  } catch (error) {
    resumingOff(error);
  }
}

function saveSoon() {
  if (!saveTimer) saveTimer = setTimeout(() => save(), kSaveEveryMs);
}

// The last run kept here, when it did not end.
function unfinishedRun() {
  try {
    const record = JSON.parse(storage?.getItem(storageKey()) ?? 'null');
    return record && !record.ended && typeof record.script === 'string' && record.script ? record : null;
  } catch {
    return null;
  }
}

// ---- Links and files ----

// Why a script (a .keys file's text, a link's) cannot run here; '' when it can.
function problemWith(text) {
  const named = /^#\s*([A-Za-z0-9_-]+)(?=[,\s]|$)/.exec(text);
  if (named && named[1] !== program) return `it is a run of ${named[1]}, not of ${program}: open it on ${named[1]}.html`;
  const bad = checkScript(text);
  return bad ? `it holds a bad token (${bad})` : '';
}

// The run's .keys file, as the replay tool reads it.
function keysFile(script, digest) {
  return `# ${program}, recorded in its web page\n# screen at the end: ${digest}\n` +
    `# Replay: build/replay ${program} --keys-file FILE\n${script}`;
}

let download = null;
async function share() {
  const script = sessionScript();
  if (!script) return;
  const digest = screenDigest();
  const file = keysFile(script, digest);
  if (download) URL.revokeObjectURL(download);
  download = URL.createObjectURL(new Blob([file], { type: 'text/plain' }));
  const link = element('share-download');
  link.href = download;
  link.download = `${program}-run.keys`;
  element('share-panel').hidden = false;
  const field = element('share-link');
  const note = element('share-note');
  const hash = await writeLink(program, script, digest) ?? await writeOldLink(program, script, digest);
  const params = new URLSearchParams(hash);
  const data = params.get('run');
  if (data.length > kMostLinkDataBytes) {
    field.value = '';
    field.hidden = true;
    note.textContent = `This run's keys take ${Math.ceil(data.length / 1024)} KiB in a link, more than a link holds ` +
      `(${kMostLinkDataBytes / 1024} KiB): the .keys file keeps all of it.`;
    announce('shared', { link: null, file });
    return;
  }
  const address = `${location.origin}${location.pathname}#${hash}`;
  field.hidden = false;
  field.value = address;
  field.select();
  try {
    await navigator.clipboard.writeText(address);
    note.textContent = 'The link is on the clipboard.';
  } catch {
    note.textContent = 'Copy the link (the browser did not let the page use the clipboard).';
  }
  announce('shared', { link: address, file });
}

// The page's address holds a link: its run is the first one, watched.
async function openLink() {
  try {
    const link = await readLink(location.hash);
    if (!link) return;
    const { text, digest } = link;
    // The program checks the keys and the digest: it has started (and
    // waits for this) by the time it asks how its first run starts.
    await whenConnected();
    const problem = problemWith(text);
    if (problem) throw new Error(problem);
    if (digest && !isDigest(digest)) throw new Error('its screen digest is not one this page makes');
    nextStart = `watch ${digest}\n${text}`;
  } catch (error) {
    refuse(`This link cannot be played: ${error.message}.`);
    element('start').hidden = false;
    held = true;
  }
}

async function openFile(file) {
  if (!file) return;
  if (file.size > kMostScriptBytes) {
    refuse(`${file.name} cannot be played: it is larger than a key script can be.`);
    return;
  }
  const text = await file.text();
  const problem = problemWith(text);
  if (problem) {
    refuse(`${file.name} cannot be played: ${problem}.`);
    return;
  }
  const digest = /^# screen at the end: ([gt][0-9a-f]{32})\s*$/m.exec(text)?.[1] ?? '';
  startWith(`watch ${digest}\n${text}`);
}

export function setUpSession(programName) {
  program = programName;
  storage = openStorage();
  const kept = unfinishedRun();
  if (kept) element('resume').hidden = false;
  opening = openLink();

  const click = (id, action) => element(id).addEventListener('click', (event) => {
    action(event);
    event.currentTarget.blur();  // keys go to the program, not to the button
  });
  click('share', () => {
    share().catch((error) => refuse(`The run could not be shared: ${error.message}`));
  });
  click('take-over', () => takeOver());
  click('resume', () => {
    const record = unfinishedRun() ?? kept;
    if (record) startWith(`resume\n${record.script}`);
  });
  click('start', () => startWith(null));
  click('share-close', () => {
    element('share-panel').hidden = true;
  });
  element('keys-file').addEventListener('change', (event) => {
    openFile(event.target.files[0]).catch((error) => refuse(`The file cannot be played: ${error.message}`));
    event.target.value = '';
    event.target.blur();
  });
  window.addEventListener('dragover', (event) => event.preventDefault());
  window.addEventListener('drop', (event) => {
    event.preventDefault();
    openFile(event.dataTransfer?.files?.[0]).catch((error) => refuse(`The file cannot be played: ${error.message}`));
  });

  // Once a watched run is over, a key the program takes plays on with it:
  // the key waits in the program's input as the take-over reaches it.
  onPage('keyDown', (event) => {
    if (run.phase === 'over' && event.defaultPrevented) takeOver();
  });
  onPage('ended', (exitCode) => {
    save(exitCode);
    if (run.result) showStatus(`${program} ended (exit code ${exitCode}); the shared run ${run.result}`);
  });
  window.addEventListener('pagehide', () => save());
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') save();
  });
}
