// The list of drive C:'s files, one line a base name with its downloads, Export, Rename and Delete
// (both of the last act on the pair); and the screen's text for a screen reader.
import { baseName, driveNames, loadableName, pairOf, readDriveFile, writeDriveFile } from './files.js';
import { storeChanges } from './drive.js';
import { canvas } from './view.js';
import { askToReplace, button, download, say } from './controls.js';
import { exportPicture } from './export.js';

const fileList = document.getElementById('files');
const downloads = [];  // the file list's object URLs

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
      item.append(download(bytes, name, downloads), ` ${bytes.length} bytes `);
    }
    if (names.includes(`${base}.BIN`)) item.append(button('Export', () => exportPicture(base), `Export ${base}`), ' ');
    item.append(button('Rename', () => renamePair(base).finally(() => canvas.focus()), `Rename ${base}`), ' ',
      button('Delete', () => deletePair(base).finally(() => canvas.focus()), `Delete ${base}`));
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

// The screen's text as the program shows it (src/layout/page_text.h), one line an element of the
// live region, so that a screen reader says the lines that changed.
const spoken = document.getElementById('screen-text');
export function screenText(text) {
  const lines = text.split('\n');
  while (spoken.children.length > lines.length) spoken.lastElementChild.remove();
  lines.forEach((line, i) => {
    const element = spoken.children[i] || spoken.appendChild(document.createElement('div'));
    if (element.textContent !== line) element.textContent = line;
  });
}
