// Where modules of their own plug into a program page: the options the
// program asks for when a run starts, and what happens on the page, to
// listen to. The page's own modules announce; a module added later (touch
// controls, settings, the browser tests' hooks) listens and drives the page
// through the exports of the modules it needs (program.js, presenting.js, …).
//
// Events and what their listeners get:
//   started   ()                     a run begins (the first and every restart)
//   keyDown   (KeyboardEvent)        a key press went to the program
//   keyTaken  ({ clock, code, extended, stored } | { clock, ctrlBreak })
//                                    with the option testClock only: a key the
//                                    program took in, on its session's clock
//   phase     ('live' | 'catching up' | 'watching' | 'over')
//                                    how the run goes (session.js)
//   watchResult ({ exact, difference, clock })
//                                    a watched run is over: its screen against
//                                    the one it was shared with
//   shared    ({ link, file })       a run shared (link null when too long)
//   refused   (message)              a link or file that will not play
//   resumingOff (reason)             the page cannot keep runs
//   presented ()                     a new picture is on the canvas
//   waiting   ({ pictureCurrent, programClock, waitingForKey })
//                                    the program suspends itself
//   ended     (exitCode)             the run is over

// Names the program asks for with Module.webHost.option (see
// platform/web/web_launcher.cpp): testClock, steadyDisplay; and the page's
// own recordSpeaker (the worklet keeps what it plays).
export const programOptions = new Set();

const listeners = new Map();

export function onPage(event, listener) {
  if (!listeners.has(event)) listeners.set(event, []);
  listeners.get(event).push(listener);
}

// A listener that throws is reported and does not keep the others (or the
// program, which may be the caller) from going on.
export function announce(event, ...args) {
  for (const listener of listeners.get(event) ?? []) {
    try {
      listener(...args);
    } catch (error) {
      console.error(`a listener to "${event}" failed:`, error);
    }
  }
}
