// The PC speaker in the page's audio thread: the speaker synthesis (the same
// as the window's, compiled to its own small WebAssembly module, speaker.wasm)
// renders every block. The page sends the program's tone changes, stamped with
// the sample they take effect at; this side reports how far it has rendered,
// which is what those stamps are reckoned from.
'use strict';

// How far ahead of the rendering a change made now is placed: more than the
// audio thread renders in one go, so it is never already past.
const kLeadSeconds = 0.02;
// Report the rendering position every this many blocks (of 128 samples):
// the program side places changes at most a few leads past a report.
const kBlocksPerReport = 8;
// Keep at most this much of recorded sound (for the tests).
const kLongestRecordingSeconds = 300;

class PcSpeaker extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const { wasm, record } = options.processorOptions;
    const imports = {
      wasi_snapshot_preview1: {
        proc_exit: (code) => {
          throw new Error(`speaker synthesis stopped (${code})`);
        },
      },
    };
    this.synth = new WebAssembly.Instance(new WebAssembly.Module(wasm), imports).exports;
    this.synth._initialize?.();
    this.output = this.synth.synth_start(sampleRate);
    this.lead = Math.round(sampleRate * kLeadSeconds);
    this.blocks = 0;
    this.recording = record ? [] : null;
    this.recorded = 0;
    this.changes = record ? [] : null;
    this.port.onmessage = (event) => this.receive(event.data);
  }

  receive(message) {
    if (message.tone) {
      this.synth.synth_set_tone(message.at, message.hz);
      this.changes?.push({ at: message.at, hz: message.hz });
    } else if (message.beep) {
      this.synth.synth_beep(message.at, message.length, message.hz);
      this.changes?.push({ at: message.at, hz: message.hz, beep: true, length: message.length });
    } else if (message.dump) {
      const samples = new Float32Array(this.recorded);
      let at = 0;
      for (const block of this.recording ?? []) {
        samples.set(block, at);
        at += block.length;
      }
      this.port.postMessage({ samples, changes: this.changes ?? [] }, [samples.buffer]);
    }
  }

  process(inputs, outputs) {
    const channel = outputs[0][0];
    this.synth.synth_render(channel.length);
    channel.set(new Float32Array(this.synth.memory.buffer, this.output, channel.length));
    for (let c = 1; c < outputs[0].length; c += 1) outputs[0][c].set(channel);
    if (this.recording && this.recorded < kLongestRecordingSeconds * sampleRate) {
      this.recording.push(channel.slice());
      this.recorded += channel.length;
    }
    if (++this.blocks % kBlocksPerReport === 0) {
      this.port.postMessage({ progress: true, first: this.synth.synth_position(), frames: this.lead });
    }
    return true;
  }
}

registerProcessor('pc-speaker', PcSpeaker);
