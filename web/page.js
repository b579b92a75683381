'use strict';
// The page around the program: the canvas, the queue of key events, drive C: in IndexedDB, the
// file list with its downloads and the upload, and the restart after the end. The program reaches
// it as Module.page (src/web/web_host.cpp).

// The program's module is fetched and compiled as it streams in, beside the loader script
// (nubrix.js), which then only instantiates it (Module.instantiateWasm below).
const programModule = WebAssembly.compileStreaming(fetch('nubrix.wasm', { credentials: 'same-origin' }));

const drive = '/C';
const canvas = document.getElementById('screen');
const context = canvas.getContext('2d');
const fileList = document.getElementById('files');
const upload = document.getElementById('upload');
const endLine = document.getElementById('end');
const nameForm = document.getElementById('name');
const nameText = document.getElementById('name-text');
const pad = document.getElementById('pad');
const eraseSwitch = document.getElementById('erase');
// A touch screen and no mouse: the key pad, the name field, and the canvas up close.
const touchOnly = !window.matchMedia('(pointer: fine)').matches;

// The state the browser tests and the bench read: window.nubrix.
const nubrix = {
  running: false,
  waiting: false,    // the program waits for a key event and none is queued
  runs: 0,
  namePrompt: false,  // the name prompt is on the screen
  exitCode: null,
  frames: 0,
  firstFrame: null,  // performance.now() of the first painted frame
  saved: Promise.resolve(),  // settles when drive C: is in IndexedDB as it is now
  idle() { return this.running && this.waiting && queue.length === 0; },
};
window.nubrix = nubrix;

const queue = [];   // key events, as src/web/web_host.cpp parses them
let wake = null;    // resolves the program's wait for a key event
const ownKeys = new Map();  // KeyboardEvent.code: what the key types without a modifier

if (navigator.keyboard && navigator.keyboard.getLayoutMap) {
  navigator.keyboard.getLayoutMap().then((layout) => {
    for (const [code, key] of layout) ownKeys.set(code, key);
  }, () => {});
}

function wakeProgram() {
  if (!wake) return;
  const resolve = wake;
  wake = null;
  nubrix.waiting = false;
  resolve();
}

// Whole multiples of the frame, crisp; the text screen's 640 x 200 at half the width factor. The
// zoomed view comes at its own size, already scaled by the program.
let frameWidth = 0;
let frameHeight = 0;
let zoomed = false;     // the frame shown is the zoomed view
let zoomChosen = false;
const zoomButton = document.getElementById('zoom');
function viewWidth() { return Math.max(320, window.innerWidth - 24); }
function viewHeight() { return Math.max(200, window.innerHeight - 180); }
function fitCanvas() {
  if (zoomed) {
    canvas.style.width = `${canvas.width}px`;
    canvas.style.height = `${canvas.height}px`;
    return;
  }
  const scale = Math.max(1, Math.floor(Math.min(viewWidth() / 320, viewHeight() / 200)));
  const across = frameWidth > 320 ? Math.max(1, Math.floor(scale / 2)) : scale;
  canvas.style.width = `${frameWidth * across}px`;
  canvas.style.height = `${frameHeight * scale}px`;
}

// Events of the page for the program: the view chosen, a new window size.
function pageEvent(text) {
  if (!nubrix.running) return;
  queue.push(text);
  wakeProgram();
}
function chooseZoom(on) {
  zoomChosen = on;
  zoomButton.textContent = on ? 'Whole page' : 'Zoom';
  pageEvent(on ? 'zoom:in' : 'zoom:out');
}
window.addEventListener('resize', () => {
  if (zoomChosen) pageEvent('view:resize');
  if (frameWidth) fitCanvas();
});
canvas.addEventListener('wheel', (event) => {
  event.preventDefault();
  if (event.deltaY !== 0) chooseZoom(event.deltaY < 0);
}, { passive: false });
zoomButton.addEventListener('click', () => {
  chooseZoom(!zoomChosen);
  canvas.focus();
});

let image = null;
const page = {
  stopRequested: false,

  viewWidth,
  viewHeight,

  paint(pixels, width, height) {
    if (zoomed || width !== frameWidth || height !== frameHeight) {
      zoomed = false;
      frameWidth = canvas.width = width;
      frameHeight = canvas.height = height;
      image = context.createImageData(width, height);
      fitCanvas();
    }
    image.data.set(pixels);
    context.putImageData(image, 0, 0);
    nubrix.frames += 1;
    if (nubrix.firstFrame === null) nubrix.firstFrame = performance.now();
  },

  // The zoomed area, width x height page pixels, each scale x scale canvas pixels; then the grid's
  // lines, four numbers each (x, y, width, height in canvas pixels), in dark grey.
  paintZoomed(pixels, width, height, scale, grid) {
    const area = new OffscreenCanvas(width, height);
    const areaImage = new ImageData(width, height);
    areaImage.data.set(pixels);
    area.getContext('2d').putImageData(areaImage, 0, 0);
    zoomed = true;
    frameWidth = canvas.width = width * scale;
    frameHeight = canvas.height = height * scale;
    image = null;
    context.imageSmoothingEnabled = false;
    context.drawImage(area, 0, 0, canvas.width, canvas.height);
    context.fillStyle = 'rgb(85, 85, 85)';
    for (let i = 0; i < grid.length; i += 4) context.fillRect(grid[i], grid[i + 1], grid[i + 2], grid[i + 3]);
    fitCanvas();
    nubrix.frames += 1;
  },

  takeKeyEvent() {
    return queue.length ? queue.shift() : null;
  },

  keyEventArrived() {
    if (queue.length || page.stopRequested) return Promise.resolve();
    return new Promise((resolve) => {
      wake = resolve;
      nubrix.waiting = true;
    });
  },

  pause(milliseconds) {
    return new Promise((resolve) => setTimeout(resolve, milliseconds));
  },

  toggleFullScreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else canvas.requestFullscreen().catch(() => {});
  },

  consoleOutput(text) {
    console.log(text);
  },

  bell() {
    const AudioContext = window.AudioContext || window.webkitAudioContext;
    if (!AudioContext) return;
    const audio = new AudioContext();
    const tone = audio.createOscillator();
    tone.frequency.value = 800;
    tone.connect(audio.destination);
    tone.start();
    tone.stop(audio.currentTime + 0.15);
    tone.onended = () => audio.close();
  },

  filesChanged() {
    saveDrive();
  },

  // The name prompt is on the screen: without a keyboard, the name is typed into a text field.
  namePrompt(shown) {
    nubrix.namePrompt = shown;
    if (!touchOnly) return;
    nameForm.hidden = !shown;
    if (shown) {
      nameText.value = '';
      nameText.focus();
    } else {
      canvas.focus();
    }
  },
};

// The pointer on the canvas, in the canvas's own pixels; the program finds the page pixel.
let pointerDown = null;  // the pointerId of the press that is under way
function pointerEvent(action, event, extra = '') {
  const box = canvas.getBoundingClientRect();
  const x = Math.floor((event.clientX - box.left) * canvas.width / box.width);
  const y = Math.floor((event.clientY - box.top) * canvas.height / box.height);
  pageEvent(`pointer:${action}:${x}:${y}${extra}`);
}
canvas.addEventListener('pointerdown', (event) => {
  if (pointerDown !== null || (event.button !== 0 && event.button !== 2)) return;
  event.preventDefault();
  canvas.focus();
  pointerDown = event.pointerId;
  canvas.setPointerCapture(event.pointerId);
  pointerEvent('down', event, event.button === 2 || eraseSwitch.checked ? ':erase' : '');
});
canvas.addEventListener('pointermove', (event) => {
  if (event.pointerId !== pointerDown) return;
  const moves = event.getCoalescedEvents ? event.getCoalescedEvents() : [event];
  for (const move of (moves.length ? moves : [event])) pointerEvent('move', move);
});
for (const type of ['pointerup', 'pointercancel']) {
  canvas.addEventListener(type, (event) => {
    if (event.pointerId !== pointerDown) return;
    pointerDown = null;
    pointerEvent('up', event);
  });
}
canvas.addEventListener('contextmenu', (event) => event.preventDefault());

document.getElementById('undo').addEventListener('click', () => { pageEvent('host:undo'); canvas.focus(); });
document.getElementById('redo').addEventListener('click', () => { pageEvent('host:redo'); canvas.focus(); });
// The pad's keys are the keys themselves, as a keyboard gives them.
pad.addEventListener('click', (event) => {
  const button = event.target.closest('button');
  if (!button) return;
  pageEvent(['000000', button.dataset.code, button.dataset.key, ''].join('\x1f'));
});
nameForm.addEventListener('submit', (event) => {
  event.preventDefault();
  pageEvent(`name:${nameText.value}`);
});

function saveDrive() {
  nubrix.saved = nubrix.saved.then(() => new Promise((resolve) => {
    Module.FS.syncfs(false, (error) => {
      if (error) console.error('drive C: not saved', error);
      resolve();
    });
  })).then(listFiles);
  return nubrix.saved;
}

let downloads = [];
function listFiles() {
  for (const url of downloads) URL.revokeObjectURL(url);
  downloads = [];
  fileList.replaceChildren();
  const FS = Module.FS;
  const names = FS.readdir(drive).filter((name) => FS.isFile(FS.stat(`${drive}/${name}`).mode));
  for (const name of names.sort()) {
    const bytes = FS.readFile(`${drive}/${name}`);
    const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    downloads.push(url);
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    link.textContent = name;
    const item = document.createElement('li');
    item.append(link, ` ${bytes.length} bytes`);
    fileList.append(item);
  }
}

upload.addEventListener('change', async () => {
  for (const file of upload.files) {
    const name = file.name.replace(/^.*[\\/]/, '');
    if (!name || name === '.' || name === '..') continue;
    Module.FS.writeFile(`${drive}/${name}`, new Uint8Array(await file.arrayBuffer()));
  }
  upload.value = '';
  canvas.focus();
  await saveDrive();
});

// The keys the browser would otherwise use to scroll, move the focus or go back.
const keptFromBrowser = new Set(['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Space',
  'Backspace', 'Tab', 'PageUp', 'PageDown', 'Home', 'End', 'Enter', 'NumpadEnter', 'Slash',
  'Quote', 'F1', 'F3', 'F6', 'F7', 'F10', 'Escape']);

document.addEventListener('keydown', (event) => {
  if (!nubrix.running || event.target === upload || event.target === nameText || event.isComposing) return;
  const altGraph = event.getModifierState('AltGraph');
  const plain = !event.shiftKey && !event.ctrlKey && !event.altKey && !event.metaKey && !altGraph;
  if (plain && [...event.key].length === 1) ownKeys.set(event.code, event.key.toLowerCase());
  const flags = [event.shiftKey, event.ctrlKey, event.altKey, event.metaKey, altGraph,
    event.getModifierState('NumLock')].map((on) => (on ? '1' : '0')).join('');
  queue.push([flags, event.code, event.key, ownKeys.get(event.code) || ''].join('\x1f'));
  wakeProgram();
  // Ctrl+S would save the web page, and Ctrl+Z, Ctrl+Y undo in the browser: they are the editor's.
  const shortcut = event.ctrlKey && !event.altKey && ['KeyS', 'KeyZ', 'KeyY'].includes(event.code);
  if (keptFromBrowser.has(event.code) || shortcut || (event.altKey && !event.metaKey)) event.preventDefault();
});

window.addEventListener('pagehide', () => {
  page.stopRequested = true;
  wakeProgram();
});

function start() {
  endLine.hidden = true;
  pad.hidden = !touchOnly;
  nubrix.running = true;
  nubrix.exitCode = null;
  nubrix.runs += 1;
  queue.length = 0;
  page.stopRequested = false;
  canvas.focus();
  if (touchOnly) chooseZoom(true);
  Module.ccall('nubrix_run', 'number', [], [], { async: true }).then((code) => {
    nubrix.running = false;
    nubrix.exitCode = code;
    document.getElementById('exit').textContent = `The editor ended (exit code ${code}).`;
    endLine.hidden = false;
    return saveDrive();
  });
}
document.getElementById('restart').addEventListener('click', start);

// Drive C: is read in from IndexedDB before the program starts.
var Module = {
  page,
  instantiateWasm(imports, done) {
    programModule.then((module) => WebAssembly.instantiate(module, imports).then((instance) => done(instance, module)))
      .catch((error) => console.error('the program did not load', error));
    return {};
  },
  onRuntimeInitialized() {
    const FS = Module.FS;
    FS.mkdir(drive);
    FS.mount(FS.filesystems.IDBFS, {}, drive);
    FS.syncfs(true, (error) => {
      if (error) console.error('drive C: not read in', error);
      listFiles();
      start();
    });
  },
};
