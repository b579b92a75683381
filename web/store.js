// The browser's storage of drive C: and the history: one record per file, and the history's
// entries. Every change of it goes through work(), one after another.
import { Module, nubrix } from './program.js';
import { baseName, drive, driveNames, writeDriveFile } from './files.js';
import { closeChannel, openChannel } from './tabs.js';

const keptEntries = 200;
const storageLine = document.getElementById('storage');
// A drive that has not opened by then is taken to never open: the tab goes on in memory.
const openSeconds = 5;

// What the storage line says: the browser refused the storage, did not answer, or is full.
const storageTexts = {
  refused: storageLine.textContent,
  silent: `This browser's storage did not answer within ${openSeconds} seconds: files are kept for this visit only.`,
  full: 'This browser\'s storage for the page is full: what it holds stays there, and the files of this visit ' +
    'are kept for this visit only (download them from the list below).',
};

function showStorageLine(error) {
  let kind = 'refused';
  if (error && error.name === 'QuotaExceededError') kind = 'full';
  if (error && error.name === 'StorageSilent') kind = 'silent';
  storageLine.textContent = storageTexts[kind];
  storageLine.hidden = false;
}

function sameBytes(a, b) {
  if (!a || !b || a.length !== b.length) return false;
  for (let i = 0; i < a.length; i += 1) if (a[i] !== b[i]) return false;
  return true;
}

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
          bin: old.get(pair[0]) || null, inc: old.get(pair[1]) || null, name: base });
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

// Before the drive is open, the stand-in kept in memory.
export let store = new Store(null);

// Every part of the browser's storage the page uses, opened at once: the database, localStorage
// (the history's notes), Web Locks and the channel to the other tabs. A browser that refuses any
// of them (site data blocked) throws or rejects here, and then the page uses none of them.
async function openStorage() {
  const opened = await openDatabase();
  try {
    localStorage.getItem('nubrix');
    if (navigator.locks) await navigator.locks.request('nubrix-open', { ifAvailable: true }, () => {});
    openChannel();
  } catch (error) {
    opened.database.close();
    throw error;
  }
  return opened;
}

// The browser's storage is opened and read beside the program's loading, from the page's start
// (beginStore): it needs nothing of the program. Gives { opened, files }, or { error, opening }
// for a browser that refuses it or does not answer in time.
let storeOpening = null;

export function beginStore() {
  let timer = null;
  const silent = new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(Object.assign(new Error('no answer'), { name: 'StorageSilent' })),
      openSeconds * 1000);
  });
  const opening = (async () => {
    const { database, made } = await openStorage();
    const opened = new Store(database);
    if (made) {
      const files = await earlierFiles();
      if (files.length) await opened.commit(new Map(files.map(({ name, bytes }) => [name, bytes])));
    }
    return { opened, files: await opened.allFiles() };
  })();
  storeOpening = Promise.race([opening, silent]).then((read) => ({ ...read, opening }), (error) => ({ error, opening }))
    .finally(() => clearTimeout(timer));
}

// Drive C: is filled from the storage before the program starts; a browser that refuses it, or
// does not answer in time, leaves this tab in memory, and the page says so. Whether the storage is
// kept for good is asked beside the start: the answer may wait on the visitor.
export async function openStore() {
  if (!storeOpening) beginStore();
  const { opened, files, error, opening } = await storeOpening;
  try {
    if (error) throw error;
    store = opened;
    if (navigator.storage && navigator.storage.persist) {
      navigator.storage.persist().then((answer) => { nubrix.persistent = answer; },
        () => { nubrix.persistent = false; });
    }
    for (const { name, bytes } of files) writeDriveFile(name, bytes);
  } catch (refusal) {
    console.error('the browser refused its storage', refusal);
    // One that opens after all is let go: this tab stays in memory.
    opening.then((late) => { late.opened.database.close(); closeChannel(); }, () => {});
    closeChannel();
    store = new Store(null);
    showStorageLine(refusal);
  }
}

// The storage failed: this tab goes on in memory, from drive C: as it stands, and says so.
async function storageFailed(error) {
  if (!store.database) return;
  console.error('the browser refused its storage', error);
  const history = await store.history().catch(() => []);
  closeChannel();
  store = new Store(null);
  for (const name of driveNames()) store.files.set(name, Module.FS.readFile(`${drive}/${name}`));
  store.addMemoryEntries(history.reverse());
  showStorageLine(error);
}

// Every change of the storage, one after another: the chain nubrix.saved follows.
export function work(body) {
  const next = nubrix.saved.then(body).catch(async (error) => {
    await storageFailed(error);
    return body();
  }).catch((error) => console.error('drive C:', error));
  nubrix.saved = next.then(() => {});
  return next;
}
