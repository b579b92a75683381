'use strict';
// The page around the program: the canvas, the queue of key events, drive C: and the history in
// the browser's storage (shared with the page's other tabs), the file list with its downloads,
// uploads, renames and deletes, and the restart after the end. The program reaches it as
// Module.page (src/web/web_host.cpp, src/web/web_main.cpp).

// The program's module is fetched and compiled as it streams in, beside the loader script
// (nubrix.js), which then only instantiates it (Module.instantiateWasm below).
const programModule = WebAssembly.compileStreaming(fetch('nubrix.wasm', { credentials: 'same-origin' }));

const drive = '/C';
const stage = document.getElementById('stage');
const canvas = document.getElementById('screen');
const context = canvas.getContext('2d');
const fileList = document.getElementById('files');
const historyList = document.getElementById('history');
const upload = document.getElementById('upload');
const endLine = document.getElementById('end');
const storageLine = document.getElementById('storage');
const messageLine = document.getElementById('message');
const nameForm = document.getElementById('name');
const nameText = document.getElementById('name-text');
const pad = document.getElementById('pad');
const eraseSwitch = document.getElementById('erase');
// A touch screen and no mouse: the key pad, the name field, and the canvas up close.
const touchOnly = !window.matchMedia('(pointer: fine)').matches;

const keptEntries = 200;
const bitmapSize = 768;

// The state the browser tests and the bench read: window.nubrix.
const nubrix = {
  running: false,
  waiting: false,    // the program waits for a key event and none is queued
  runs: 0,
  namePrompt: false,  // the name prompt is on the screen
  exitCode: null,
  frames: 0,
  firstFrame: null,  // performance.now() of the first painted frame
  saved: Promise.resolve(),  // settles when every change so far is in the browser's storage
  persistent: null,  // what navigator.storage.persist() answered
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

function say(text) {
  messageLine.textContent = text;
}

// Whole multiples of the frame, the same factor both ways, crisp; in full screen on a black
// border. The zoomed view comes at its own size, already scaled by the program.
let frameWidth = 0;
let frameHeight = 0;
let zoomed = false;     // the frame shown is the zoomed view
let zoomChosen = false;
const zoomButton = document.getElementById('zoom');
function viewWidth() {
  return document.fullscreenElement ? stage.clientWidth : Math.max(320, window.innerWidth - 24);
}
function viewHeight() {
  return document.fullscreenElement ? stage.clientHeight : Math.max(200, window.innerHeight - 180);
}
function fitCanvas() {
  if (zoomed) {
    canvas.style.width = `${canvas.width}px`;
    canvas.style.height = `${canvas.height}px`;
    return;
  }
  const scale = Math.max(1, Math.floor(Math.min(viewWidth() / frameWidth, viewHeight() / frameHeight)));
  canvas.style.width = `${frameWidth * scale}px`;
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
function viewResized() {
  if (zoomChosen) pageEvent('view:resize');
  if (frameWidth) fitCanvas();
}
window.addEventListener('resize', viewResized);
document.addEventListener('fullscreenchange', viewResized);
canvas.addEventListener('wheel', (event) => {
  event.preventDefault();
  if (event.deltaY !== 0) chooseZoom(event.deltaY < 0);
}, { passive: false });
zoomButton.addEventListener('click', () => {
  chooseZoom(!zoomChosen);
  canvas.focus();
});

// What would be lost if the page went away now: the bitmap and listing the program last told.
let unsaved = null;

let image = null;
let result = null;  // what nubrix_convert or nubrix_listing gave
const page = {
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
    if (queue.length) return Promise.resolve();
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
    else stage.requestFullscreen().catch(() => {});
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

  // The program made a file of drive C:'s root, or wrote one and closed it. The files of one
  // burst of the program (the .BIN and .INC of a save) are stored together, once it waits again.
  fileWritten(name) {
    written.set(name, ++writeCount);
    if (burst.size === 0) queueMicrotask(storeBurst);
    burst.add(name);
  },

  // A picture that would be lost: at an ending ("quit", "error", "break") or at N ("new").
  keepPicture(why, bin, inc) {
    keepInHistory({ time: Date.now(), reason: why, bin, inc });
  },

  unsavedNow(bin, inc) {
    unsaved = bin && { bin, inc };
    if (notesAsTheyChange) writeNote();
  },

  takeResult(failed, bytes) {
    result = { failed, bytes };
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

function sameBytes(a, b) {
  if (!a || !b || a.length !== b.length) return false;
  for (let i = 0; i < a.length; i += 1) if (a[i] !== b[i]) return false;
  return true;
}

function baseName(name) {
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(0, dot) : name;
}

// The converter's module (convert.js, convert.wasm), loaded at the first upload or listing and
// kept; its answers come to page.takeResult. A load that fails is tried again at the next call.
let converter = null;
function loadConverter() {
  converter ??= new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = 'convert.js';
    script.onload = () => resolve(createConverter({ page }));
    script.onerror = () => reject(new Error('the converter did not load'));
    document.head.append(script);
  }).catch((error) => {
    converter = null;
    throw error;
  });
  return converter;
}

// Calls one of the converter's functions on bytes copied into its memory.
async function callConverter(name, bytes, ...numbers) {
  const module = await loadConverter();
  const at = module._malloc(Math.max(1, bytes.length));
  try {
    module.HEAPU8.set(bytes, at);
    result = null;
    if (name === 'nubrix_listing') module._nubrix_listing(at);
    else module._nubrix_convert(numbers[0], at, bytes.length, numbers[1], numbers[2]);
    return result;
  } finally {
    module._free(at);
  }
}

async function listingOf(bin) {
  return (await callConverter('nubrix_listing', bin)).bytes;
}

// ---- The browser's storage: one record per file, and the history -------------------------------

// Either IndexedDB, shared by every tab of the page, or (when the browser refuses it) memory that
// lasts as long as this tab. A change of files is one transaction, under a lock that every tab
// takes, and a file it replaces or deletes goes to the history with its pair in that transaction.
class Store {
  constructor(database) {
    this.database = database;
    this.files = new Map();
    this.entries = [];
    this.nextKey = 1;
  }

  request(request) {
    return new Promise((resolve, reject) => {
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
  }

  done(transaction) {
    return new Promise((resolve, reject) => {
      transaction.oncomplete = () => resolve();
      transaction.onabort = transaction.onerror = () => reject(transaction.error || new Error('aborted'));
    });
  }

  locked(body) {
    if (!this.database || !navigator.locks) return body();
    return navigator.locks.request('nubrix-drive', body);
  }

  async allFiles() {
    if (!this.database) return [...this.files].map(([name, bytes]) => ({ name, bytes }));
    const transaction = this.database.transaction('files');
    return this.request(transaction.objectStore('files').getAll());
  }

  async filesNamed(names) {
    if (!this.database) return names.map((name) => ({ name, bytes: this.files.get(name) }));
    const files = this.database.transaction('files').objectStore('files');
    return Promise.all(names.map(async (name) => ({ name, bytes: (await this.request(files.get(name)) || {}).bytes })));
  }

  // changes: name -> bytes, or null to delete. A pair (the .BIN and .INC of one base name) whose
  // stored files change goes to the history as it was: "replaced NAME" when a file is written,
  // "deleted NAME" when `deleting` and nothing of it stays. Gives the names that changed.
  commit(changes, { deleting = false } = {}) {
    return this.locked(async () => {
      const names = [...changes.keys()];
      const bases = [...new Set(names.map(baseName))];
      const pairNames = bases.flatMap((base) => [`${base}.BIN`, `${base}.INC`]);
      const transaction = this.database && this.database.transaction(['files', 'history'], 'readwrite');
      const files = transaction && transaction.objectStore('files');
      const old = new Map();
      for (const name of pairNames) {
        const bytes = files ? (await this.request(files.get(name)) || {}).bytes : this.files.get(name);
        if (bytes) old.set(name, bytes);
      }
      const changed = names.filter((name) => !sameBytes(old.get(name), changes.get(name)) &&
        (changes.get(name) !== null || old.has(name)));
      const kept = [];
      for (const base of bases) {
        const pair = [`${base}.BIN`, `${base}.INC`];
        if (!changed.some((name) => pair.includes(name)) || !pair.some((name) => old.has(name))) continue;
        const writes = pair.some((name) => changes.has(name) && changes.get(name) !== null);
        if (!writes && !deleting) continue;
        kept.push({ time: Date.now(), reason: `${writes ? 'replaced' : 'deleted'} ${base}`,
          bin: old.get(pair[0]) || null, inc: old.get(pair[1]) || null });
      }
      for (const name of changed) {
        const bytes = changes.get(name);
        if (files) {
          if (bytes === null) files.delete(name);
          else files.put({ name, bytes });
        } else if (bytes === null) this.files.delete(name);
        else this.files.set(name, bytes);
      }
      if (transaction) {
        await this.addEntries(transaction, kept);
        await this.done(transaction);
      } else {
        this.addMemoryEntries(kept);
      }
      return { changed, kept: kept.length > 0 };
    });
  }

  addHistory(entries) {
    return this.locked(() => this.addHistoryLocked(entries));
  }

  async addHistoryLocked(entries) {
    if (!this.database) {
      this.addMemoryEntries(entries);
      return;
    }
    const transaction = this.database.transaction('history', 'readwrite');
    await this.addEntries(transaction, entries);
    await this.done(transaction);
  }

  // Numbered in the order they came, whatever the clock says; the oldest beyond the newest 200 go.
  async addEntries(transaction, entries) {
    if (entries.length === 0) return;
    const history = transaction.objectStore('history');
    for (const item of entries) history.add(item);
    let surplus = await this.request(history.count()) - keptEntries;
    if (surplus <= 0) return;
    await new Promise((resolve, reject) => {
      const cursor = history.openCursor();
      cursor.onerror = () => reject(cursor.error);
      cursor.onsuccess = () => {
        if (!cursor.result || surplus <= 0) {
          resolve();
          return;
        }
        cursor.result.delete();
        surplus -= 1;
        cursor.result.continue();
      };
    });
  }

  addMemoryEntries(entries) {
    for (const item of entries) this.entries.push({ ...item, key: this.nextKey++ });
    this.entries.splice(0, Math.max(0, this.entries.length - keptEntries));
  }

  // Newest first, each with its key.
  async history() {
    if (!this.database) return [...this.entries].reverse();
    const transaction = this.database.transaction('history');
    const history = transaction.objectStore('history');
    const [keys, values] = await Promise.all([this.request(history.getAllKeys()), this.request(history.getAll())]);
    return values.map((value, i) => ({ ...value, key: keys[i] })).reverse();
  }
}

// The database and whether it was made just now.
function openDatabase() {
  return new Promise((resolve, reject) => {
    let made = false;
    const request = indexedDB.open('nubrix', 1);
    request.onupgradeneeded = () => {
      made = true;
      request.result.createObjectStore('files', { keyPath: 'name' });
      request.result.createObjectStore('history', { autoIncrement: true });
    };
    request.onsuccess = () => resolve({ database: request.result, made });
    request.onerror = () => reject(request.error);
    request.onblocked = () => reject(new Error('blocked'));
  });
}

// The files of drive C: as earlier versions of the page kept them: Emscripten's IDBFS, a
// database named after the folder, one record a path. It is read once and left as it is.
function earlierFiles() {
  return new Promise((resolve) => {
    const request = indexedDB.open(drive, 21);
    request.onupgradeneeded = () => request.transaction.abort();  // there was none
    request.onerror = () => resolve([]);
    request.onsuccess = () => {
      const database = request.result;
      const done = (files) => {
        database.close();
        resolve(files);
      };
      if (!database.objectStoreNames.contains('FILE_DATA')) {
        done([]);
        return;
      }
      const records = database.transaction('FILE_DATA').objectStore('FILE_DATA');
      const keys = records.getAllKeys();
      const values = records.getAll();
      values.onerror = () => done([]);
      values.onsuccess = () => done(keys.result.map((key, i) => ({ key, value: values.result[i] }))
        .filter(({ key, value }) => key.startsWith(`${drive}/`) && !key.slice(drive.length + 1).includes('/') &&
          value && (value.mode & 0o170000) === 0o100000 && value.contents)
        .map(({ key, value }) => ({ name: key.slice(drive.length + 1), bytes: new Uint8Array(value.contents) })));
    };
  });
}

let store = new Store(null);

// The storage failed: this tab goes on in memory, from drive C: as it stands, and says so.
async function storageFailed(error) {
  if (!store.database) return;
  console.error('the browser refused its storage', error);
  const history = await store.history().catch(() => []);
  store = new Store(null);
  for (const name of driveNames()) store.files.set(name, Module.FS.readFile(`${drive}/${name}`));
  store.addMemoryEntries(history.reverse());
  storageLine.hidden = false;
}

// Every change of the storage, one after another: the chain nubrix.saved follows.
function work(body) {
  const next = nubrix.saved.then(body).catch(async (error) => {
    await storageFailed(error);
    return body();
  }).catch((error) => console.error('drive C:', error));
  nubrix.saved = next.then(() => {});
  return next;
}

// ---- Drive C: ---------------------------------------------------------------------------------

const channel = 'BroadcastChannel' in window ? new BroadcastChannel('nubrix') : null;
let burst = new Set();
const written = new Map();  // name -> the count of the program's last write of it
let writeCount = 0;

function driveNames() {
  const FS = Module.FS;
  return FS.readdir(drive).filter((name) => FS.isFile(FS.stat(`${drive}/${name}`).mode)).sort();
}

function readDriveFile(name) {
  try {
    return Module.FS.readFile(`${drive}/${name}`);
  } catch (error) {
    return null;
  }
}

function writeDriveFile(name, bytes) {
  if (bytes === null) {
    if (readDriveFile(name) !== null) Module.FS.unlink(`${drive}/${name}`);
  } else {
    Module.FS.writeFile(`${drive}/${name}`, bytes);
  }
}

function tellOtherTabs(message) {
  if (channel && store.database) channel.postMessage(message);
}

// Stores changes made on this tab's drive C: and tells the other tabs.
function storeChanges(changes, options) {
  return work(async () => {
    const { changed, kept } = await store.commit(changes, options);
    if (changed.length) tellOtherTabs({ files: changed });
    if (kept) tellOtherTabs({ history: true });
    return { changed, kept };
  }).then((outcome) => {
    listFiles();
    if (outcome && outcome.kept) showHistory();
    return outcome;
  });
}

function storeBurst() {
  const changes = new Map();
  for (const name of burst) changes.set(name, readDriveFile(name));
  burst = new Set();
  storeChanges(changes);
}

// Another tab changed files: they are read from the storage and put on this tab's drive C:,
// between two keys of the program (the page runs only while the program waits). A file this
// tab's program wrote meanwhile stays as it wrote it.
function takeOtherTabsFiles(names) {
  const since = writeCount;
  work(async () => {
    for (const { name, bytes } of await store.filesNamed(names)) {
      if ((written.get(name) || 0) > since) continue;
      writeDriveFile(name, bytes || null);
    }
  }).then(listFiles);
}

if (channel) {
  channel.onmessage = (event) => {
    if (!store.database) return;  // this tab keeps its files in memory, apart from the others
    if (event.data.files) takeOtherTabsFiles(event.data.files);
    if (event.data.history) showHistory();
  };
}

const downloads = [];
function download(bytes, name, urls = downloads) {
  const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  urls.push(url);
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  link.textContent = name;
  return link;
}

function button(text, action) {
  const item = document.createElement('button');
  item.type = 'button';
  item.textContent = text;
  item.addEventListener('click', action);
  return item;
}

// One line a base name: its files for download, Rename and Delete (both act on the pair).
function listFiles() {
  for (const url of downloads.splice(0)) URL.revokeObjectURL(url);
  fileList.replaceChildren();
  const bases = new Map();
  for (const name of driveNames()) {
    const base = baseName(name);
    if (!bases.has(base)) bases.set(base, []);
    bases.get(base).push(name);
  }
  for (const [base, names] of bases) {
    const item = document.createElement('li');
    for (const name of names) {
      const bytes = readDriveFile(name);
      item.append(download(bytes, name), ` ${bytes.length} bytes `);
    }
    item.append(button('Rename', () => renamePair(base)), ' ', button('Delete', () => deletePair(base)));
    fileList.append(item);
  }
}

function pairOf(base) {
  return [`${base}.BIN`, `${base}.INC`].filter((name) => readDriveFile(name) !== null);
}

async function deletePair(base) {
  const names = pairOf(base);
  const changes = new Map(names.map((name) => [name, null]));
  for (const name of names) writeDriveFile(name, null);
  await storeChanges(changes, { deleting: true });
  say(`${names.join(' and ')} deleted; the history keeps ${names.length > 1 ? 'them' : 'it'}.`);
}

async function renamePair(base) {
  const answer = window.prompt(`A new name for ${base} (at most 8 letters):`, base);
  if (answer === null) return;
  const name = loadableName(answer);
  if (name.refusal) {
    say(`${answer}: ${name.refusal}`);
    return;
  }
  if (name.base === base) return;
  const changes = new Map();
  for (const from of pairOf(base)) {
    changes.set(from, null);
    changes.set(`${name.base}${from.slice(base.length)}`, readDriveFile(from));
  }
  if (!askToReplace([...changes.keys()].filter((to) => changes.get(to) !== null))) return;
  for (const [to, bytes] of changes) writeDriveFile(to, bytes);
  await storeChanges(changes);
  say(`${base} is now ${name.base}.`);
}

function askToReplace(names) {
  const there = names.filter((name) => readDriveFile(name) !== null);
  return there.length === 0 ||
    window.confirm(`Replace ${there.join(' and ')} on drive C:? The history keeps what is there now.`);
}

// ---- Uploads ----------------------------------------------------------------------------------

const formats = { PNG: 0, PBM: 1, XBM: 2, BIN: 3, INC: 4 };  // as web::UploadFormat numbers them
const largestUpload = 64 * 1024 * 1024;  // as the converter's largest input
const nameBytes = /^[A-Z0-9_\-!#$%&'()@^{}~]+$/;

// The base name the editor can load for a name typed or uploaded: upper case, at most 8 letters.
function loadableName(text) {
  const base = text.trim().toUpperCase();
  if (!base) return { refusal: 'the name is empty' };
  if (base.length > 8) return { refusal: 'the editor loads names of at most 8 letters' };
  if (!nameBytes.test(base)) return { refusal: 'the editor loads names of letters, digits and _-!#$%&\'()@^{}~ only' };
  return { base };
}

async function decodePng(file, bytes) {
  const signature = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
  if (bytes.length < 8 || signature.some((byte, i) => bytes[i] !== byte)) {
    throw new Error('not a PNG file: it does not begin with the PNG signature');
  }
  let picture;
  try {
    picture = await createImageBitmap(file, { premultiplyAlpha: 'none', colorSpaceConversion: 'none' });
  } catch (error) {
    throw new Error('a damaged PNG file: the browser cannot decode it');
  }
  const surface = new OffscreenCanvas(picture.width, picture.height);
  const surfaceContext = surface.getContext('2d');
  surfaceContext.drawImage(picture, 0, 0);
  const pixels = surfaceContext.getImageData(0, 0, picture.width, picture.height).data;
  return { pixels: new Uint8Array(pixels.buffer), width: picture.width, height: picture.height };
}

// The pair an upload puts on drive C:, or a message that says why it puts nothing there.
async function uploadPair(file) {
  const name = file.name.replace(/^.*[\\/]/, '');
  const dot = name.lastIndexOf('.');
  const extension = dot > 0 ? name.slice(dot + 1).toUpperCase() : '';
  if (!(extension in formats)) {
    throw new Error('drive C: takes .BIN and .INC files and .PNG, .PBM and .XBM pictures');
  }
  const base = loadableName(name.slice(0, dot));
  if (base.refusal) throw new Error(`${base.refusal} (before .${extension})`);
  if (file.size > largestUpload) throw new Error(`the file is larger than ${largestUpload / 1024 / 1024} MiB`);
  let bytes = new Uint8Array(await file.arrayBuffer());
  let width = 0;
  let height = 0;
  if (extension === 'PNG') ({ pixels: bytes, width, height } = await decodePng(file, bytes));
  const made = await callConverter('nubrix_convert', bytes, formats[extension], width, height);
  if (made.failed) throw new Error(new TextDecoder().decode(made.bytes));
  return { base: base.base, bin: made.bytes, inc: await listingOf(made.bytes) };
}

upload.addEventListener('change', async () => {
  const said = [];
  for (const file of upload.files) {
    let pair;
    try {
      pair = await uploadPair(file);
    } catch (error) {
      said.push(`${file.name}: ${error.message}; nothing was put on drive C:.`);
      continue;
    }
    const changes = new Map([[`${pair.base}.BIN`, pair.bin], [`${pair.base}.INC`, pair.inc]]);
    if (!askToReplace([...changes.keys()])) {
      said.push(`${file.name}: ${pair.base}.BIN stays as it was.`);
      continue;
    }
    for (const [name, bytes] of changes) writeDriveFile(name, bytes);
    await storeChanges(changes);
    said.push(`${file.name}: on drive C: as ${pair.base}.BIN and ${pair.base}.INC (Esc L ${pair.base} loads it).`);
  }
  upload.value = '';
  say(said.join(' '));
  canvas.focus();
});

// ---- The history ------------------------------------------------------------------------------

function drawPicture(bin) {
  const picture = document.createElement('canvas');
  picture.setAttribute('role', 'img');
  picture.setAttribute('aria-label', 'the picture');
  picture.width = 96;
  picture.height = 64;
  const pixels = new ImageData(96, 64);
  const shown = bin && bin.length === bitmapSize;
  for (let i = 0; i < 96 * 64; i += 1) {
    const lit = shown && (bin[i >> 3] >> (7 - (i & 7))) & 1;
    pixels.data[i * 4] = lit ? 85 : 0;
    pixels.data[i * 4 + 1] = pixels.data[i * 4 + 2] = lit ? 255 : 0;
    pixels.data[i * 4 + 3] = 255;
  }
  picture.getContext('2d').putImageData(pixels, 0, 0);
  return picture;
}

function freeRestoreName() {
  for (let number = 1; ; number += 1) {
    const base = `RESTORE${number}`;
    if (base.length <= 8 && pairOf(base).length === 0) return base;
    if (base.length > 8) return null;
  }
}

async function restore(item) {
  // The listing first: the name is chosen and taken with nothing awaited between.
  const inc = item.inc || (item.bin && item.bin.length === bitmapSize ? await listingOf(item.bin) : null);
  const base = freeRestoreName();
  if (!base) {
    say('Every name from RESTORE1 to RESTORE9 is taken: rename or delete one of them first.');
    return;
  }
  const changes = new Map([[`${base}.BIN`, item.bin], [`${base}.INC`, inc]].filter(([, bytes]) => bytes));
  for (const [name, bytes] of changes) writeDriveFile(name, bytes);
  await storeChanges(changes);
  const names = [...changes.keys()];
  say(`Restored as ${names.join(' and ')}${names.length === 2 ? `: Esc L ${base} loads it` : ''}.`);
}

// The lines of the history, by the entry's number in the store they were drawn from: an entry is
// drawn once, and its line goes with its downloads when the entry goes.
let drawnEntries = new Map();
let drawnFrom = null;
function historyLine(item) {
  const line = document.createElement('li');
  line.urls = [];
  const when = new Date(item.time).toLocaleString();
  const text = document.createElement('span');
  text.textContent = `${when} · ${item.reason}`;
  line.append(drawPicture(item.bin), text, button('Restore', () => restore(item)));
  for (const [bytes, extension] of [[item.bin, 'BIN'], [item.inc, 'INC']]) {
    if (!bytes) continue;
    const link = download(bytes, `NUBRIX-${item.key}.${extension}`, line.urls);
    link.textContent = `Download .${extension}`;
    line.append(link);
  }
  return line;
}

function showHistoryLines(entries) {
  const drawn = drawnFrom === store ? drawnEntries : new Map();
  drawnFrom = store;
  drawnEntries = new Map(entries.map((item) => [item.key, drawn.get(item.key) || historyLine(item)]));
  for (const [key, line] of drawn) {
    if (drawnEntries.get(key) !== line) for (const url of line.urls) URL.revokeObjectURL(url);
  }
  historyList.replaceChildren(...drawnEntries.values());
}

function keepInHistory(item) {
  work(async () => {
    await store.addHistory([item]);
    tellOtherTabs({ history: true });
  }).then(showHistory);
}

// Many changes of the history in a row are shown once.
let historyShown = null;
function showHistory() {
  if (!historyShown) {
    historyShown = work(async () => {
      historyShown = null;
      return store.history();
    }).then((entries) => {
      if (entries) showHistoryLines(entries);
    });
  }
  return historyShown;
}

// A page that goes away (reload, close, navigation) keeps its unsaved picture in a note of its
// own in localStorage. Where the browser has Web Locks the note is written as the canvas changes,
// not only at pagehide (which a page that the browser ends in a hurry may never run), and the tab
// holds a lock of the note's name as long as it lives: a note whose lock is free is of a tab that
// is gone. Every tab files such notes in the history: at its start, and, for the notes of the tabs
// open beside it, the moment their lock comes free.
const tabNote = `nubrix-unsaved-${Date.now()}-${Math.random().toString(36).slice(2)}`;
const notesAsTheyChange = Boolean(navigator.locks);
const noteText = (bytes) => btoa(String.fromCharCode(...bytes));
const noteBytes = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
if (notesAsTheyChange) navigator.locks.request(tabNote, () => new Promise(() => {}));

function writeNote() {
  try {
    if (!unsaved || !nubrix.running) {
      localStorage.removeItem(tabNote);
      return;
    }
    localStorage.setItem(tabNote, JSON.stringify({
      time: Date.now(), reason: 'quit', bin: noteText(unsaved.bin), inc: noteText(unsaved.inc),
    }));
  } catch (error) {
    // no storage at all: the page says so
  }
}

function fileNote(key) {
  return work(() => store.locked(async () => {
    const text = localStorage.getItem(key);
    if (text === null) return;
    localStorage.removeItem(key);
    const note = JSON.parse(text);
    await store.addHistoryLocked([{ time: note.time, reason: note.reason, bin: noteBytes(note.bin),
      inc: noteBytes(note.inc) }]);
    tellOtherTabs({ history: true });
  })).then(showHistory);
}

const watchedNotes = new Set();
function fileNotes() {
  let notes;
  try {
    notes = Object.keys(localStorage).filter((key) => key.startsWith('nubrix-unsaved-') && key !== tabNote);
  } catch (error) {
    return Promise.resolve();
  }
  if (!notesAsTheyChange) return Promise.all(notes.map(fileNote));
  return Promise.all(notes.filter((key) => !watchedNotes.has(key)).map((key) => {
    watchedNotes.add(key);
    return navigator.locks.request(key, { ifAvailable: true }, async (lock) => {
      if (lock) {
        await fileNote(key);
        return;
      }
      navigator.locks.request(key, () => fileNote(key));  // once that tab is gone
    });
  }));
}

// Before the drive is open, store is the stand-in kept in memory, and a note filed there would be
// lost with it: the start files every note it finds once the drive is open.
let driveOpen = false;
window.addEventListener('storage', (event) => {
  if (!driveOpen) return;
  if (event.key && event.key.startsWith('nubrix-unsaved-') && event.newValue !== null) fileNotes();
});

window.addEventListener('pagehide', writeNote);
window.addEventListener('pageshow', (event) => {
  if (event.persisted) writeNote();
});

window.addEventListener('beforeunload', (event) => {
  if (!unsaved || !nubrix.running) return;
  event.preventDefault();
  event.returnValue = '';
});

// ---- Keys -------------------------------------------------------------------------------------

// Keys the browser would otherwise use to scroll, go back, save, open, print, reload or undo, kept
// from it while the canvas has the focus. Tab is left to the browser: it moves the focus on.
const keptFromBrowser = new Set(['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Space',
  'Backspace', 'PageUp', 'PageDown', 'Home', 'End', 'Enter', 'NumpadEnter', 'Slash',
  'Quote', 'F1', 'F3', 'F5', 'F6', 'F7', 'F10', 'Escape']);
const keptWithCtrl = new Set(['KeyS', 'KeyO', 'KeyP', 'KeyZ', 'KeyY']);

canvas.addEventListener('keydown', (event) => {
  if (!nubrix.running || event.isComposing || event.code === 'Tab') return;
  const altGraph = event.getModifierState('AltGraph');
  const plain = !event.shiftKey && !event.ctrlKey && !event.altKey && !event.metaKey && !altGraph;
  if (plain && [...event.key].length === 1) ownKeys.set(event.code, event.key.toLowerCase());
  const flags = [event.shiftKey, event.ctrlKey, event.altKey, event.metaKey, altGraph,
    event.getModifierState('NumLock')].map((on) => (on ? '1' : '0')).join('');
  queue.push([flags, event.code, event.key, ownKeys.get(event.code) || ''].join('\x1f'));
  wakeProgram();
  if (keptFromBrowser.has(event.code) || (event.altKey && !event.metaKey) ||
      ((event.ctrlKey || event.metaKey) && keptWithCtrl.has(event.code))) event.preventDefault();
});
canvas.addEventListener('mousedown', () => canvas.focus());

// ---- Start and end ----------------------------------------------------------------------------

function start() {
  endLine.hidden = true;
  nubrix.running = true;
  nubrix.exitCode = null;
  nubrix.runs += 1;
  queue.length = 0;
  pad.hidden = !touchOnly;
  canvas.focus();
  if (touchOnly) chooseZoom(true);
  Module.ccall('nubrix_run', 'number', [], [], { async: true }).then((code) => {
    nubrix.running = false;
    nubrix.exitCode = code;
    unsaved = null;
    writeNote();
    document.getElementById('exit').textContent = `The editor ended (exit code ${code}).`;
    endLine.hidden = false;
  });
}
document.getElementById('restart').addEventListener('click', start);

// Drive C: is read in from the browser's storage before the program starts.
async function openDrive() {
  const FS = Module.FS;
  FS.mkdir(drive);
  try {
    const { database, made } = await openDatabase();
    store = new Store(database);
    if (navigator.storage && navigator.storage.persist) {
      nubrix.persistent = await navigator.storage.persist().catch(() => false);
    }
    if (made) {
      const files = await earlierFiles();
      if (files.length) await store.commit(new Map(files.map(({ name, bytes }) => [name, bytes])));
    }
    for (const { name, bytes } of await store.allFiles()) writeDriveFile(name, bytes);
  } catch (error) {
    console.error('the browser refused its storage', error);
    store = new Store(null);
    storageLine.hidden = false;
  }
  driveOpen = true;
  await fileNotes();
  await showHistory();
  listFiles();
}

var Module = {
  page,
  instantiateWasm(imports, done) {
    programModule.then((module) => WebAssembly.instantiate(module, imports).then((instance) => done(instance, module)))
      .catch((error) => console.error('the program did not load', error));
    return {};
  },
  onRuntimeInitialized() {
    openDrive().then(start);
  },
};
