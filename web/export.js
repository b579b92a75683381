// Export: a picture of drive C: as a PNG, scaled, or as the files nubrix-convert writes for any of
// its targets and layouts, both through the converter's module (the same writers, the same bytes),
// downloaded under the picture's name; and Copy as a C array.
import { readDriveFile } from './files.js';
import { download } from './controls.js';
import { exportChoices, exportFiles, exportImage } from './uploads.js';
import { canvas } from './view.js';

const dialog = document.getElementById('picture-export');
const title = document.getElementById('export-title');
const as = document.getElementById('export-as');
const layout = document.getElementById('export-layout');
const scale = document.getElementById('export-scale');
const made = document.getElementById('export-files');
const message = document.getElementById('export-message');
const urls = [];  // of the links made, revoked when the next are
let choices = null;
let picture = null;  // { base, bin }

function option(list, value, text) {
  const item = document.createElement('option');
  item.value = value;
  item.textContent = text;
  list.append(item);
}

function targetChosen() {
  return choices.targets.find((target) => target.name === as.value) || null;
}

// The layouts the chosen target takes, its own first chosen; a PNG has a scale instead.
function showChoices() {
  const target = targetChosen();
  layout.closest('label').hidden = !target;
  scale.closest('label').hidden = Boolean(target);
  if (!target) return;
  layout.replaceChildren();
  for (const name of target.layouts) {
    const info = choices.layouts.find((item) => item.name === name);
    option(layout, name, `${name}: ${info.help}`);
  }
  layout.value = target.layout;
}

// The file names nubrix-convert gives the pieces beside FACE.BIN: FACE and the target's extension,
// a second piece the same name with its own extension, in the first one's case.
function fileNames(base, target, pieces) {
  const first = target.extension;
  const lower = first === first.toLowerCase();
  return pieces.map((piece, i) => `${base}${i === 0 ? first : (lower ? piece.extension.toLowerCase() : piece.extension)}`);
}

async function makeFiles() {
  for (const url of urls.splice(0)) URL.revokeObjectURL(url);
  made.replaceChildren();
  message.textContent = '';
  const { base, bin } = picture;
  try {
    const target = targetChosen();
    let files;
    if (target) {
      const pieces = await exportFiles(bin, base, target.name, layout.value === target.layout ? '' : layout.value);
      const names = fileNames(base, target, pieces);
      files = pieces.map((piece, i) => ({ name: names[i], bytes: piece.bytes }));
    } else {
      files = [{ name: `${base}.png`, bytes: await exportImage(bin, 1, 'png', { scale: Number(scale.value) }) }];
    }
    for (const { name, bytes } of files) {
      const link = download(bytes, name, urls);
      link.setAttribute('aria-label', `Download ${name}`);
      made.append(link, ` ${bytes.length} bytes `);
    }
    message.textContent = `Made ${files.map((file) => file.name).join(' and ')}: each link downloads its file.`;
  } catch (error) {
    message.textContent = `${base}: ${error.message}`;
  }
}

async function copyArray() {
  const { base, bin } = picture;
  try {
    const [header] = await exportFiles(bin, base, 'c', '');
    await navigator.clipboard.writeText(new TextDecoder().decode(header.bytes));
    message.textContent = `${base} as a C array is on the clipboard.`;
  } catch (error) {
    message.textContent = `${base}: the array could not be copied (${error.message}).`;
  }
}

// Opens the export of drive C:'s BASE.BIN.
export async function exportPicture(base) {
  const bin = readDriveFile(`${base}.BIN`);
  if (!bin) return;
  picture = { base, bin };
  title.textContent = `Export ${base}`;
  made.replaceChildren();
  message.textContent = '';
  if (!choices) {
    try {
      choices = await exportChoices();
    } catch (error) {
      message.textContent = `The converter did not load: ${error.message}.`;
      dialog.showModal();
      return;
    }
    option(as, 'png', 'PNG');
    for (const target of choices.targets) option(as, target.name, `${target.name}: ${target.help}`);
  }
  showChoices();
  if (!dialog.open) dialog.showModal();
}

as.addEventListener('change', showChoices);
document.getElementById('export-make').addEventListener('click', makeFiles);
document.getElementById('export-copy').addEventListener('click', copyArray);
dialog.addEventListener('close', () => canvas.focus());
