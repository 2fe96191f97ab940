// The pitch of a steady stretch of sound, by autocorrelation: the first
// strong peak gives the period roughly, the peaks at whole multiples of it
// give it precisely. (Zero crossings would not do:
// the speaker's high-pass makes a low square wave cross zero twice a half period.)
export function pitchOf(samples, sampleRate, { lowestHz = 50, highestHz = 8000 } = {}) {
  const n = samples.length;
  const correlation = (lag) => {
    let sum = 0;
    let energyA = 0;
    let energyB = 0;
    for (let i = 0; i + lag < n; i += 1) {
      sum += samples[i] * samples[i + lag];
      energyA += samples[i] * samples[i];
      energyB += samples[i + lag] * samples[i + lag];
    }
    return energyA && energyB ? sum / Math.sqrt(energyA * energyB) : 0;
  };
  const shortest = Math.max(2, Math.floor(sampleRate / highestHz));
  const longest = Math.min(Math.floor(n / 2), Math.ceil(sampleRate / lowestHz));
  if (longest <= shortest + 2) return NaN;
  const r = [];
  for (let lag = 0; lag <= longest + 1; lag += 1) r.push(lag >= shortest - 1 ? correlation(lag) : 0);
  let best = 0;
  for (let lag = shortest; lag <= longest; lag += 1) best = Math.max(best, r[lag]);
  let period = 0;
  for (let lag = shortest; lag <= longest; lag += 1) {
    if (r[lag] >= 0.9 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1]) {
      period = lag;
      break;
    }
  }
  if (!period) return NaN;
  // Then the peaks 2, 4, 8, ... periods on, each found near where the period
  // known so far puts it, each making the period more precise.
  const peakNear = (lag) => {
    let at = Math.round(lag);
    for (;;) {
      if (at + 1 < n && correlation(at + 1) > correlation(at)) at += 1;
      else if (at - 1 > 0 && correlation(at - 1) > correlation(at)) at -= 1;
      else break;
    }
    const [a, b, c] = [correlation(at - 1), correlation(at), correlation(at + 1)];
    const bend = a - 2 * b + c;
    return at + (bend < 0 ? (0.5 * (a - c)) / bend : 0);
  };
  let precise = peakNear(period);
  for (let k = 2; k * precise < n * 0.6; k *= 2) precise = peakNear(k * precise) / k;
  return sampleRate / precise;
}
