// The PC speaker: an audio worklet (speaker-worklet.js) runs the speaker
// synthesis (speaker.wasm); the program stamps each change with the sample
// it takes effect at. Browsers let a page start sound only after a key or a
// click. Once the speaker has been silent for a while the audio is paused,
// as a running audio thread costs CPU even in silence; the program's next
// sound resumes it (and the program side places that sound once the audio
// runs again). A page that cannot play sound runs silently.
import { programOptions } from './extensions.js';
import { audioPausing, audioProgress, audioStarted, whenConnected } from './program.js';

const kSilenceBeforePauseMs = 2000;
let audio = null;

// The player's level (0 to 1) and whether the page silences the speaker
// (the player away): a gain after the worklet, which makes the same sound
// at any level.
let level = 1;
let silenced = false;
const gainNow = () => (silenced ? 0 : level);
function applyGain() {
  if (audio?.gain) audio.gain.gain.value = gainNow();
}
export function setVolume(gain) {
  level = gain;
  applyGain();
}
export function silenceSpeaker(silence) {
  silenced = silence;
  applyGain();
}

// Where the speaker stands, for modules that look at it: null before the
// first key or click, else { context, node (once the worklet runs), placed
// (the program side knows where the audio stands), failed }.
export const speaker = () => audio;

const warn = (error) => console.warn(`no sound: ${error.message}`);

async function startAudio() {
  // placed: the program side knows where the audio stands, so it can place sounds.
  audio = { failed: false, paused: false, placed: false, sounding: false, beepUntil: 0, idleTimer: 0 };
  try {
    const context = new AudioContext({ latencyHint: 'interactive' });
    audio.context = context;
    const [wasm] = await Promise.all([
      fetch('speaker.wasm').then((response) => {
        if (!response.ok) throw new Error(`speaker.wasm: ${response.status}`);
        return response.arrayBuffer();
      }),
      context.audioWorklet.addModule('speaker-worklet.js'),
      whenConnected(),
    ]);
    const node = new AudioWorkletNode(context, 'pc-speaker', {
      numberOfInputs: 0,
      outputChannelCount: [1],
      processorOptions: { wasm, record: programOptions.has('recordSpeaker') },
    });
    node.port.onmessage = (event) => {
      const message = event.data;
      // Reports sent before a pause took effect must not set the program's
      // timeline going again.
      if (message.progress && !audio.paused) {
        audioProgress(message.first, message.frames);
        audio.placed = true;
      }
    };
    audio.gain = new GainNode(context, { gain: gainNow() });
    node.connect(audio.gain).connect(context.destination);
    if (context.state !== 'running') await context.resume();
    audio.node = node;
    audioStarted(context.sampleRate);
    pauseWhenSilent();
  } catch (error) {
    audio.failed = true;
    warn(error);
  }
}

// Starting the audio takes the browser tens of milliseconds: the key goes
// to the program first, and the audio starts once its picture is drawn
// (still close enough to the key for the browser to allow sound).
export function startAudioSoon() {
  if (audio) return;
  audio = { starting: true };
  requestAnimationFrame(() => setTimeout(startAudio, 0));
}

function pauseWhenSilent() {
  clearTimeout(audio.idleTimer);
  if (audio.sounding) return;
  const silentIn = Math.max(0, audio.beepUntil - performance.now());
  audio.idleTimer = setTimeout(() => {
    if (audio.sounding || audio.paused) return;
    audio.paused = true;
    audio.placed = false;
    audioPausing();
    audio.context.suspend().catch(warn);
  }, silentIn + kSilenceBeforePauseMs);
}

export function speakerTone(atSample, frequencyHz) {
  if (!audio?.node) return;
  audio.node.port.postMessage({ tone: true, at: atSample, hz: frequencyHz });
  audio.sounding = frequencyHz !== 0;
  pauseWhenSilent();
}

export function speakerBeep(atSample, lengthSamples, frequencyHz) {
  if (!audio?.node) return;
  audio.node.port.postMessage({ beep: true, at: atSample, length: lengthSamples, hz: frequencyHz });
  audio.beepUntil = Math.max(audio.beepUntil, performance.now() + (1000 * lengthSamples) / audio.context.sampleRate);
  pauseWhenSilent();
}

// The program has a sound to make while the audio is paused.
export function speakerWake() {
  if (!audio?.node || !audio.paused) return;
  audio.paused = false;
  audio.context.resume().catch(warn);
  pauseWhenSilent();  // the sound asked for may be over before the audio runs
}
