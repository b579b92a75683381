// The history: every picture left unsaved, cleared with N, or replaced or deleted on drive C:,
// shown newest first with Restore and its downloads; and the notes in which a page that goes away
// keeps its unsaved picture for the history.
import { nubrix } from './program.js';
import { pairOf, writeDriveFile } from './files.js';
import { store, work } from './store.js';
import { tellOtherTabs } from './tabs.js';
import { storeChanges } from './drive.js';
import { button, download, say } from './controls.js';
import { listingOf } from './uploads.js';
import { canvas } from './view.js';

const historyList = document.getElementById('history');
const bitmapSize = 768;

// What would be lost if the page went away now: the bitmap and listing the program last told.
let unsaved = null;
// The name of the picture on the canvas, of its last save or load; empty before the first.
let pictureName = '';

export function pictureNamed(name) {
  pictureName = name;
}

// The name an entry's picture had, if it had one.
function nameOf(item) {
  if (item.name) return item.name;
  const pair = /^(?:replaced|deleted) (.+)$/.exec(item.reason);
  return pair ? pair[1] : '';
}

function drawPicture(bin, label) {
  const picture = document.createElement('canvas');
  picture.setAttribute('role', 'img');
  picture.setAttribute('aria-label', label);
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
  canvas.focus();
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
  const name = nameOf(item);
  const picture = `${name || 'the unnamed picture'} (${item.reason}, ${when})`;
  line.append(drawPicture(item.bin, picture), text, button('Restore', () => restore(item), `Restore ${picture}`));
  for (const [bytes, extension] of [[item.bin, 'BIN'], [item.inc, 'INC']]) {
    if (!bytes) continue;
    const file = `${name || `UNNAMED-${item.key}`}.${extension}`;
    const link = download(bytes, file, line.urls);
    link.textContent = `Download .${extension}`;
    link.setAttribute('aria-label', `Download ${file}`);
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

// A picture that would be lost: at an ending ("quit", "error", "break") or at N ("new").
export function keepPicture(why, bin, inc) {
  keepInHistory({ time: Date.now(), reason: why, bin, inc, name: pictureName });
}

function keepInHistory(item) {
  work(async () => {
    await store.addHistory([item]);
    tellOtherTabs({ history: true });
  }).then(showHistory);
}

// Many changes of the history in a row are shown once.
let historyShown = null;
export function showHistory() {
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

const noteLine = document.getElementById('note');

function writeNote() {
  if (!notesOn) return;
  try {
    if (!unsaved || !nubrix.running) {
      localStorage.removeItem(tabNote);
      noteLine.hidden = true;
      return;
    }
    localStorage.setItem(tabNote, JSON.stringify({
      time: Date.now(), reason: 'quit', bin: noteText(unsaved.bin), inc: noteText(unsaved.inc),
      name: pictureName,
    }));
    noteLine.hidden = true;
  } catch (error) {
    // A storage that refuses everything has its own line; one that is full takes no note, and the
    // user is told while it matters.
    if (error && error.name === 'QuotaExceededError') noteLine.hidden = false;
  }
}

// Files the note in the history, if no other tab has; gives the entry, or nothing.
function fileNote(key) {
  return work(() => store.locked(async () => {
    const text = localStorage.getItem(key);
    if (text === null) return null;
    localStorage.removeItem(key);
    const note = JSON.parse(text);
    const item = { time: note.time, reason: note.reason, bin: noteBytes(note.bin), inc: noteBytes(note.inc),
      name: note.name || '' };
    await store.addHistoryLocked([item]);
    tellOtherTabs({ history: true });
    return item;
  })).then(async (item) => {
    await showHistory();
    return item;
  });
}

const watchedNotes = new Set();
function fileNotes() {
  let notes;
  try {
    notes = Object.keys(localStorage).filter((key) => key.startsWith('nubrix-unsaved-') && key !== tabNote);
  } catch {
    return Promise.resolve([]);
  }
  if (!notesAsTheyChange) return Promise.all(notes.map(fileNote));
  return Promise.all(notes.filter((key) => !watchedNotes.has(key)).map((key) => {
    watchedNotes.add(key);
    return navigator.locks.request(key, { ifAvailable: true }, (lock) => {
      if (lock) return fileNote(key);
      navigator.locks.request(key, () => fileNote(key));  // once that tab is gone
      return null;
    });
  }));
}

// Before the drive is open, store is the stand-in kept in memory, and a note filed there would be
// lost with it: the start files every note it finds once the drive is open. A tab whose browser
// refused its storage keeps no notes.
let notesOn = false;
// Gives the newest picture of the notes filed now, of tabs that are gone: the session that comes
// back onto the canvas.
export async function startFilingNotes() {
  if (!store.database) return null;
  notesOn = true;
  if (notesAsTheyChange) navigator.locks.request(tabNote, () => new Promise(() => {}));
  const filed = (await fileNotes()).filter((item) => item && item.bin.length === bitmapSize);
  filed.sort((a, b) => a.time - b.time);
  return filed.length ? filed[filed.length - 1].bin : null;
}
window.addEventListener('storage', (event) => {
  if (!notesOn) return;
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

// A picture saved just now is still unsaved until the storage has the save: until then the tab
// asks before it closes, and the note keeps the picture.
export function unsavedNow(bin, inc) {
  const picture = bin && { bin, inc };
  if (!picture && unsaved) {
    const held = unsaved;
    // After the save's own files are queued for the storage (a microtask of theirs), all it takes.
    queueMicrotask(() => nubrix.saved.then(() => {
      if (unsaved !== held) return;
      unsaved = null;
      if (notesAsTheyChange) writeNote();
    }));
    return;
  }
  unsaved = picture;
  if (notesAsTheyChange) writeNote();
}

// The program ended: nothing of it is unsaved any more.
export function forgetUnsaved() {
  unsaved = null;
  writeNote();
}
