// The local server: only regular files inside its folder, an error status
// for what it cannot read, and it keeps serving after one.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { chmodSync, mkdirSync, mkdtempSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { request } from 'node:http';

const serverScript = resolve(new URL('../../web/serve.mjs', import.meta.url).pathname);

// The status of GET `path` (sent as it stands, not normalised by a URL parser).
function statusOf(base, path) {
  return new Promise((done, failed) => {
    const { hostname, port } = new URL(base);
    const r = request({ hostname, port, path, method: 'GET' }, (response) => {
      response.resume();
      response.on('end', () => done(response.statusCode));
    });
    r.on('error', failed);
    r.end();
  });
}

describe('the local server', () => {
  let dir;
  let server;
  let base;

  before(async () => {
    dir = mkdtempSync(join(tmpdir(), 'serve-test-'));
    chmodSync(dir, 0o755);
    const site = join(dir, 'site');
    mkdirSync(join(site, 'pictures'), { recursive: true });
    writeFileSync(join(site, 'index.html'), '<p>index</p>');
    writeFileSync(join(site, 'pictures', 'a.png'), 'png');
    writeFileSync(join(dir, 'CMakeCache.txt'), 'the build tree beside the site');
    symlinkSync('../CMakeCache.txt', join(site, 'cache.txt'));
    symlinkSync('/etc', join(site, 'etc'));
    symlinkSync('index.html', join(site, 'home.html'));
    execFileSync('mkfifo', [join(site, 'pipe.html')]);
    writeFileSync(join(site, 'locked.html'), 'nobody may read this');
    chmodSync(join(site, 'locked.html'), 0o000);
    // As an unprivileged user, so that a file without read permission is one it cannot read.
    const asUser = process.getuid?.() === 0 ? { uid: 65534, gid: 65534 } : {};
    server = spawn(process.execPath, [serverScript, site], { ...asUser, stdio: ['ignore', 'pipe', 'inherit'] });
    base = await new Promise((done, failed) => {
      server.stdout.on('data', (chunk) => {
        const found = /at (http:\S+)/.exec(String(chunk));
        if (found) done(found[1]);
      });
      server.once('exit', (code) => failed(new Error(`the server ended with ${code}`)));
    });
  });

  after(() => {
    server?.kill();
    rmSync(dir, { recursive: true, force: true });
  });

  it('answers each path with the right status and keeps going', async () => {
    const cases = [
      ['/', 200],
      ['/pictures/a.png', 200],
      ['/home.html', 200],              // a link inside the site
      ['/locked.html', 403],            // cannot be read
      ['/pipe.html', 404],              // not a regular file (opening it would wait)
      ['/pictures', 404],               // a folder
      ['/cache.txt', 404],              // a link out of the site
      ['/etc/passwd', 404],             // through a linked folder out of the site
      ['/../CMakeCache.txt', 404],
      ['/%2e%2e/CMakeCache.txt', 404],
      ['/CMakeCache.txt', 404],
      ['/%E0%A4%A', 400],               // not UTF-8 once decoded
      ['/index.html%00.png', 400],
    ];
    for (const [path, want] of cases) assert.equal(await statusOf(base, path), want, path);
    assert.equal(server.exitCode, null, 'the server still runs');
    assert.equal(await statusOf(base, '/'), 200);
  });
});
