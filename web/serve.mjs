// A static file server for the built site, on 127.0.0.1 only.
//   node web/serve.mjs DIR [PORT]    PORT 0 (the default) takes a free one
// Prints "Serving DIR at http://127.0.0.1:PORT/" once it listens.
// It serves regular files inside DIR only: a path that leads out of it, also
// through a symbolic link, is not found; a file it cannot read gets an error
// status, and the server goes on.
import { createServer } from 'node:http';
import { open, realpath, stat } from 'node:fs/promises';
import { constants, realpathSync } from 'node:fs';
import { extname, join, normalize, sep } from 'node:path';

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
};

function inside(root, file) {
  return file === root || file.startsWith(root + sep);
}

function fail(response, status, text) {
  if (response.headersSent) {
    response.destroy();
    return;
  }
  response.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8' }).end(`${text}\n`);
}

// The open file for a request's path, or the status to answer instead.
async function openFile(root, path) {
  const asked = normalize(join(root, path));
  if (!inside(root, asked)) return { status: 404 };
  let real;
  try {
    real = await realpath(asked);
  } catch (error) {
    return { status: error.code === 'EACCES' ? 403 : 404 };
  }
  if (!inside(root, real)) return { status: 404 };  // a link out of the site
  // Only regular files, looked at before opening: opening a named pipe would wait for a writer.
  try {
    if (!(await stat(real)).isFile()) return { status: 404 };
  } catch {
    return { status: 404 };
  }
  let handle;
  try {
    handle = await open(real, constants.O_RDONLY | constants.O_NONBLOCK);
  } catch (error) {
    return { status: error.code === 'EACCES' || error.code === 'EPERM' ? 403 : 500 };
  }
  try {
    const info = await handle.stat();
    if (!info.isFile()) {
      await handle.close();
      return { status: 404 };
    }
    return { handle, size: info.size, real };
  } catch {
    await handle.close();
    return { status: 500 };
  }
}

const kReasons = { 403: 'forbidden', 404: 'not found', 500: 'cannot read the file' };

// Starts serving `dir`; resolves with the server and its base URL.
export function serve(dir, port = 0) {
  const root = realpathSync(dir);
  const server = createServer(async (request, response) => {
    let path;
    try {
      path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    } catch {
      fail(response, 400, 'bad request');
      return;
    }
    if (path.includes('\0')) {
      fail(response, 400, 'bad request');
      return;
    }
    if (path.endsWith('/')) path += 'index.html';
    const file = await openFile(root, path);
    if (!file.handle) {
      fail(response, file.status, kReasons[file.status]);
      return;
    }
    response.writeHead(200, {
      'Content-Type': kTypes[extname(file.real)] ?? 'application/octet-stream',
      'Content-Length': file.size,
      'Cache-Control': 'no-cache',
    });
    if (request.method === 'HEAD') {
      await file.handle.close();
      response.end();
      return;
    }
    const stream = file.handle.createReadStream();  // closes the file at its end or on an error
    stream.on('error', () => response.destroy());
    stream.pipe(response);
  });
  return new Promise((ready, refuse) => {
    server.once('error', refuse);
    server.listen(port, '127.0.0.1', () => ready({ server, url: `http://127.0.0.1:${server.address().port}/` }));
  });
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const [dir, port] = process.argv.slice(2);
  if (!dir) {
    console.error('usage: node web/serve.mjs DIR [PORT]');
    process.exit(2);
  }
  const { url } = await serve(dir, Number(port ?? 0));
  console.log(`Serving ${dir} at ${url}`);
}
