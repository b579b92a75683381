// Drive C:'s changes: the files the program writes, stored together once it waits again, the
// changes the page makes (uploads, renames, deletes, restores), and the other tabs' changes.
import { store, work } from './store.js';
import { readDriveFile, writeDriveFile } from './files.js';
import { tellOtherTabs } from './tabs.js';

let burst = new Set();
const written = new Map();  // name -> the count of the program's last write of it
let writeCount = 0;
const storedListeners = [];

// listener(outcome) after each change is stored: { changed, kept } (kept: the history grew).
export function whenStored(listener) {
  storedListeners.push(listener);
}

// Stores changes made on this tab's drive C: and tells the other tabs.
export function storeChanges(changes, options) {
  return work(async () => {
    const { changed, kept } = await store.commit(changes, options);
    if (changed.length) tellOtherTabs({ files: changed });
    if (kept) tellOtherTabs({ history: true });
    return { changed, kept };
  }).then((outcome) => {
    for (const listener of storedListeners) listener(outcome);
    return outcome;
  });
}

function storeBurst() {
  const changes = new Map();
  for (const name of burst) changes.set(name, readDriveFile(name));
  burst = new Set();
  storeChanges(changes);
}

// The program made a file of drive C:'s root, or wrote one and closed it. The files of one
// burst of the program (the .BIN and .INC of a save) are stored together, once it waits again.
export function fileWritten(name) {
  written.set(name, ++writeCount);
  if (burst.size === 0) queueMicrotask(storeBurst);
  burst.add(name);
}

// Another tab changed files: they are read from the storage and put on this tab's drive C:,
// between two keys of the program (the page runs only while the program waits). A file this
// tab's program wrote meanwhile stays as it wrote it.
export function takeOtherTabsFiles(names) {
  const since = writeCount;
  return work(async () => {
    for (const { name, bytes } of await store.filesNamed(names)) {
      if ((written.get(name) || 0) > since) continue;
      writeDriveFile(name, bytes || null);
    }
  });
}
