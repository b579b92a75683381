// The program's side of the page: the Emscripten module object the loader (nubrix.js) fills in,
// the state the browser tests and the bench read (window.nubrix), and the queue of key events.

// The loader finds it as the global Module; page.js gives it the page and the start.
export const Module = {};
window.Module = Module;

const queue = [];  // key events, as src/web/web_host.cpp parses them
let wake = null;   // resolves the program's wait for a key event

export const nubrix = {
  running: false,
  waiting: false,    // the program waits for a key event and none is queued
  runs: 0,
  namePrompt: false,  // the name prompt is on the screen
  exitCode: null,
  frames: 0,
  firstFrame: null,  // performance.now() of the first painted frame
  saved: Promise.resolve(),  // settles when every change so far is in the browser's storage
  persistent: null,  // what navigator.storage.persist() answered
  copied: Promise.resolve(),  // settles when the last copy's PNG is on the system clipboard or refused
  heldKeys: 0,  // key events held while a Ctrl+V reads the system clipboard
  view: null,  // the part of the page the canvas shows: x, y, the zoom step, the scale
  idle() { return this.running && this.waiting && queue.length === 0 && this.heldKeys === 0; },
};
window.nubrix = nubrix;

function wakeProgram() {
  if (!wake) return;
  const resolve = wake;
  wake = null;
  nubrix.waiting = false;
  resolve();
}

// A key event for the program, which is running.
export function queueKeyEvent(text) {
  queue.push(text);
  wakeProgram();
}

// Events of the page for the program: the view chosen, a new window size, the pointer, the pad.
export function pageEvent(text) {
  if (!nubrix.running) return;
  queueKeyEvent(text);
}

export function takeKeyEvent() {
  return queue.length ? queue.shift() : null;
}

// A key event, or the time given in milliseconds (-1: no time), whichever comes first: the
// preview's next frame is due then.
export function keyEventArrived(milliseconds = -1) {
  if (queue.length) return Promise.resolve();
  return new Promise((resolve) => {
    wake = resolve;
    nubrix.waiting = true;
    if (milliseconds >= 0) {
      setTimeout(() => {
        if (wake !== resolve) return;
        wake = null;
        nubrix.waiting = false;
        resolve();
      }, milliseconds);
    }
  });
}

export function clearKeyEvents() {
  queue.length = 0;
}
