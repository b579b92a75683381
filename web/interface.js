// The page's own controls: the message line, download links and buttons, and the list of drive
// C:'s files, one line a base name with its downloads, Rename and Delete (both act on the pair).
import { baseName, driveNames, loadableName, pairOf, readDriveFile, writeDriveFile } from './files.js';
import { storeChanges } from './drive.js';

const fileList = document.getElementById('files');
const messageLine = document.getElementById('message');
const downloads = [];  // the file list's object URLs

export function say(text) {
  messageLine.textContent = text;
}

// A link that downloads bytes as name; its object URL goes to urls, whose owner revokes it.
export function download(bytes, name, urls = downloads) {
  const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  urls.push(url);
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  link.textContent = name;
  return link;
}

export function button(text, action) {
  const item = document.createElement('button');
  item.type = 'button';
  item.textContent = text;
  item.addEventListener('click', action);
  return item;
}

export function askToReplace(names) {
  const there = names.filter((name) => readDriveFile(name) !== null);
  return there.length === 0 ||
    window.confirm(`Replace ${there.join(' and ')} on drive C:? The history keeps what is there now.`);
}

export function listFiles() {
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
