// Loads a program: emscripten's script PROGRAM.js and its WebAssembly
// PROGRAM.wasm. Whatever keeps it from starting (a file missing, a
// WebAssembly that will not compile or link) or stops it later (the runtime
// aborting) goes to `failed` with a line for the user, rather than leaving a
// blank page; the first line is the one that tells.

// Starts loading `program` with `webHost` as what its WebAssembly calls;
// returns emscripten's module object.
export function loadProgram(program, webHost, failed) {
  // The handover object: PROGRAM.js is emscripten's classic script, which
  // takes its settings from a global named `Module` and fills it in; its
  // EM_JS calls (platform/web/) reach the page through Module.webHost. It is
  // the one global the page makes.
  const handover = {
    webHost,
    // The page fetches the WebAssembly itself, so that a failure is its own
    // to report (emscripten's loader would only abort).
    instantiateWasm(imports, receiveInstance) {
      instantiate(`${program}.wasm`, imports).then(
        // The program starts in here and runs until its first wait.
        ({ instance, module }) => receiveInstance(instance, module),
        (error) => failed(`could not start: ${program}.wasm ${error.message}`),
      ).catch((error) => failed(`stopped: ${error.message}`));
      return {};  // the exports come later, through receiveInstance
    },
    onAbort(what) {
      failed(`stopped: ${what}`);
    },
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
  };
  window.Module = handover;

  // A WebAssembly that traps (or emscripten's abort, which throws after
  // onAbort) ends the program wherever it ran: in a timer, a key event, a
  // promise's callback. Those are the program's end, said on the page.
  const trapped = (error) => error instanceof WebAssembly.RuntimeError;
  window.addEventListener('error', (event) => {
    if (trapped(event.error)) failed(`stopped: ${event.error.message}`);
  });
  window.addEventListener('unhandledrejection', (event) => {
    if (!trapped(event.reason)) return;
    event.preventDefault();
    failed(`stopped: ${event.reason.message}`);
  });

  const script = document.createElement('script');
  script.src = `${program}.js`;
  script.addEventListener('error', () => failed(`could not start: ${program}.js did not load`));
  document.body.append(script);
  return handover;
}

async function instantiate(url, imports) {
  let response;
  try {
    response = await fetch(url, { credentials: 'same-origin' });
  } catch (error) {
    throw new Error(`did not load (${error.message})`);
  }
  if (!response.ok) {
    throw new Error(`did not load (${[response.status, response.statusText].filter(Boolean).join(' ')})`);
  }
  try {
    // Compiling while it downloads needs the server to say what it is.
    if (response.headers.get('Content-Type')?.startsWith('application/wasm')) {
      return await WebAssembly.instantiateStreaming(response, imports);
    }
    return await WebAssembly.instantiate(await response.arrayBuffer(), imports);
  } catch (error) {
    throw new Error(`is not this page's program (${error.message})`);
  }
}
