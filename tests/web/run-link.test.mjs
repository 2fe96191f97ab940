// A run's link written and read back (web/page/run-link.js, in node: its
// CompressionStream and base64 are the browsers'): every script comes back
// exactly, links of the older form are still read, and what is not a link
// of a run is refused with its reason.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { deflateRawSync } from 'node:zlib';
import { readLink, writeLink, writeOldLink } from '../../web/page/run-link.js';

const kDigest = `t${'0123456789abcdef'.repeat(2)}`;

describe('a link written and read back', () => {
  const cases = [
    ['keys typed into a read', '{wait 22000}I\n{wait 21500}v\n{wait 100000}{enter}\n'],
    ['a seed and keys at time 0', '{seed 4294967295}\na{up}\n{wait 10000}{down}{space}\n'],
    ['waits off every grain, none, and the longest',
      '{wait 1}x\n{wait 0}y\n{wait 9007199254740991}z\n{wait 12345}\n'],
    ['digits, braces and tokens it writes as they are', '{wait 500}5\n{wait 1000}{{up}{{\n{wait 7}{scan 45}{code 35}' +
      '{code 7}{f10}{f1}{f9}\n{wait 05}a{wait 3}b\n'],
    ['a break and a close', '{wait 5000}{ctrl-break}\n{wait 5000}{alt-f9}{ctrl-left}{ctrl-right}{close}\n'],
    ['a line of each printable character', `{wait 2}${Array.from({ length: 95 }, (_, i) => String.fromCharCode(32 + i))
      .join('').replace('{', '{{')}\n`],
  ];
  for (const [name, script] of cases) {
    it(`keeps ${name}, with each kind of screen digest`, async () => {
      for (const digest of [kDigest, `g${'f'.repeat(32)}`, '']) {
        const hash = await writeLink('diagnose', script, digest);
        assert.match(hash, /^run=[A-Za-z0-9_-]+$/);
        assert.deepEqual(await readLink(`#${hash}`), { text: `# diagnose\n${script}`, digest });
      }
    });
  }

  it('keeps a long game, and writes it shorter than the older form', async () => {
    let script = '{wait 400000}s';
    for (let i = 0; i < 3000; i += 1) {
      const wait = (i % 3 === 0 ? 10000 : 20000) + (i % 97 === 0 ? 5000 : 0);
      script += `\n{wait ${wait}}${i % 200 < 100 ? '{up}' : '{down}'}`;
    }
    script += '\n';
    const hash = await writeLink('skylaro', script, kDigest);
    assert.deepEqual(await readLink(hash), { text: `# skylaro\n${script}`, digest: kDigest });
    const old = await writeOldLink('skylaro', script, kDigest);
    assert.ok(hash.length < old.length * 0.8, `${hash.length} bytes, the older form ${old.length}`);
  });

  it('writes no short link for a script with characters outside its form; the older form keeps it', async () => {
    for (const script of ['{wait 500}a\tb\n', '{wait 500}\u00e9\n', '{wait 500}a\r\n']) {
      assert.equal(await writeLink('babble', script, kDigest), null);
      assert.deepEqual(await readLink(await writeOldLink('babble', script, kDigest)),
        { text: `# babble\n${script}`, digest: kDigest });
    }
    assert.equal(await writeLink('babble', 'a\n', 'x1'), null, 'a digest the page does not make');
  });
});

describe('a link of the older form', () => {
  it('is read as it was written: the name line, the waits of #MS#, the screen', async () => {
    const text = '# melody\n#2s#e\n{wait 777}v\n#a#12{enter}\n';
    const link = `melody.html#run=${deflateRawSync(Buffer.from(text)).toString('base64url')}&screen=${kDigest}`;
    assert.deepEqual(await readLink(new URL(link, 'http://x/').hash), {
      text: '# melody\n{wait 50000}e\n{wait 777}v\n{wait 5000}12{enter}\n', digest: kDigest,
    });
  });
});

describe('what is not a link of a run', () => {
  // A short link's bytes: the form byte (0x10, stored, no screen) and a body.
  const short = (...bytes) => {
    const data = Buffer.from(bytes.flatMap((b) => (typeof b === 'string' ? [...Buffer.from(b)] : [b])));
    return `#run=${data.toString('base64url')}`;
  };
  const hugeBody = deflateRawSync(Buffer.concat([Buffer.from('diagnose\n\x01'), Buffer.alloc(16 * 1024 * 1024, 0x80)]));
  const cases = [
    ['an address with no run', '#other=1', null],
    ['data that is not base64url', '#run=ab%25cd', /not base64url/],
    ['base64url of no bytes', '#run=', /holds nothing/],
    ['a form of a newer page', short(0x20, 'diagnose\n', 1, 'a'), /form this page does not read \(form 2\)/],
    ['a screen of no known kind', short(0x16, ...Array(16).fill(0), 'diagnose\n', 1, 'a'),
      /screen is of no known kind/],
    ['a screen digest cut short', short(0x14, 1, 2, 3), /digest is cut short/],
    ['a form byte with bit 3 set', short(0x18, 'diagnose\n', 1, 'a'), /bit of no meaning/],
    ['a body that does not inflate', short(0x11, 'not deflated at all'), /does not decode \(its data is not deflated/],
    ['no program name', short(0x10, '\n', 1, 'a'), /names no program/],
    ['a name with a space in it', short(0x10, 'dia gnose\n', 1, 'a'), /names no program/],
    ['a grain of 0', short(0x10, 'diagnose\n', 0, 'a'), /no grain/],
    ['a byte with no meaning', short(0x10, 'diagnose\n', 1, '\na', 0x00), /byte 0 has no meaning/],
    ['a wait cut short', short(0x10, 'diagnose\n', 1, 0xF0, 0x85), /cut short or too large/],
    ['a wait beyond 2^53', short(0x10, 'diagnose\n', 1, 0xF1, ...Array(8).fill(0xFF), 0x01),
      /cut short or too large/],
    ['grains of a wait beyond 2^53', short(0x10, 'diagnose\n', 0xE8, 0x07, 0xF0, ...Array(6).fill(0xFF), 0x7F),
      /wait in it is too long/],
    ['keys that start off a line', short(0x10, 'diagnose\n', 1, 'abc'), /not a script/],
    ['more than 64 KiB of data', `#run=${'A'.repeat(64 * 1024 + 1)}`, /more than 64 KiB of keys/],
    ['an older link of more than 64 KiB', `#run=${'A'.repeat(64 * 1024 + 1)}`, /more than 64 KiB of keys/],
    ['a body that unpacks to more than 16 MiB of script', `#run=${Buffer.concat([Buffer.from([0x11]), hugeBody])
      .toString('base64url')}`, /unpacks to more than 16 MiB/],
    ['an older link that unpacks to more than 16 MiB',
      `#run=${deflateRawSync(Buffer.alloc(17 * 1024 * 1024, 0x61)).toString('base64url')}&screen=`,
      /unpacks to more than 16 MiB/],
  ];
  for (const [name, hash, want] of cases) {
    it(`refuses ${name}`, async () => {
      if (want === null) assert.equal(await readLink(hash), null);
      else await assert.rejects(readLink(hash), want);
    });
  }

  it('reads a short link byte by byte as its form says', async () => {
    // Written by hand: stored, a text screen; "diagnose", grain 500; a wait
    // of 44 grains, "I", a wait of 300 grains, {enter}, a wait of 7 units.
    const hash = short(0x14, ...Array.from({ length: 16 }, (_, i) => i * 17), 'diagnose\n', 0xF4, 0x03, 0x80 + 43, 'I',
      0xF0, 0xAC, 0x02, 0x06, 0xF1, 0x07, '\n');
    const digest = `t${Array.from({ length: 16 }, (_, i) => (i * 17).toString(16).padStart(2, '0')).join('')}`;
    assert.deepEqual(await readLink(hash), {
      text: '# diagnose\n{wait 22000}I\n{wait 150000}{enter}\n{wait 7}\n', digest,
    });
    // And the writer, for the same run, is read back to the same.
    const written = await writeLink('diagnose', '{wait 22000}I\n{wait 150000}{enter}\n{wait 7}\n', digest);
    assert.deepEqual(await readLink(written), await readLink(hash));
  });
});
