// Uploads: a picture or a pair of files put on drive C: through the converter's module, from
// the file field, a drop or a paste; and the converter's exports.
import { canvas } from './view.js';
import { driveNames, loadableName, readDriveFile, writeDriveFile } from './files.js';
import { storeChanges } from './drive.js';
import { askToReplace, download, say } from './controls.js';

const upload = document.getElementById('upload');
const formats = { PNG: 0, PBM: 1, XBM: 2, BIN: 3, INC: 4 };  // as web::UploadFormat numbers them
const largestUpload = 64 * 1024 * 1024;  // as the converter's largest input
const largestPicture = { pixels: 1 << 24, side: 1 << 16 };  // as the converter's largest picture

// The converter's module (convert.js, convert.wasm), loaded at the first upload or listing and
// kept; its answers come to its page's takeResult. A load that fails is tried again at the next
// call.
let converter = null;
let result = null;  // what nubrix_convert, nubrix_listing or nubrix_export gave
let pieces = [];    // the files nubrix_export gave before its result
const converterPage = {
  takeResult(failed, bytes) {
    result = { failed, bytes };
  },
  takePiece(extension, bytes) {
    pieces.push({ extension, bytes });
  },
};

function loadConverter() {
  converter ??= new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = 'convert.js';
    script.onload = () => resolve(window.createConverter({ page: converterPage }));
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
    else if (name === 'nubrix_targets') module._nubrix_targets();
    else module._nubrix_convert(numbers[0], at, bytes.length, numbers[1], numbers[2]);
    return result;
  } finally {
    module._free(at);
  }
}

// The .INC listing of a bitmap.
export async function listingOf(bin) {
  return (await callConverter('nubrix_listing', bin)).bytes;
}

// The targets and layouts the converter writes: { targets, layouts } (web_convert.h).
export async function exportChoices() {
  const module = await loadConverter();
  result = null;
  module._nubrix_export_choices();
  return JSON.parse(new TextDecoder().decode(result.bytes));
}

// What nubrix-convert STEM.BIN --target TARGET [--layout LAYOUT] writes: [{ extension, bytes }],
// the first of them the file STEM plus the target's extension. Throws the converter's message.
export async function exportFiles(bin, stem, target, layout) {
  const module = await loadConverter();
  const texts = [stem, target, layout].map((text) => new TextEncoder().encode(`${text}\0`));
  const places = [bin, ...texts].map((bytes) => {
    const at = module._malloc(bytes.length);
    module.HEAPU8.set(bytes, at);
    return at;
  });
  try {
    result = null;
    pieces = [];
    module._nubrix_export(...places);
    if (result.failed) throw new Error(new TextDecoder().decode(result.bytes));
    return pieces;
  } finally {
    for (const at of places) module._free(at);
  }
}

// What nubrix-convert --to FORMAT (png or gif) writes for `count` bitmaps one after the other in
// `frames`: one picture, or an animation's frames as --frames writes them, with --scale, --rate
// and --columns (0: every frame in one row). Throws the converter's message.
export async function exportImage(frames, count, format, { scale = 1, rate = 10, columns = 0 } = {}) {
  if (frames.length !== count * 768) throw new Error(`${count} bitmaps are ${count * 768} bytes, not ${frames.length}`);
  const module = await loadConverter();
  const name = new TextEncoder().encode(`${format}\0`);
  const at = module._malloc(frames.length + name.length);
  try {
    module.HEAPU8.set(frames, at);
    module.HEAPU8.set(name, at + frames.length);
    result = null;
    module._nubrix_export_image(at, count, at + frames.length, scale, rate, columns);
  } finally {
    module._free(at);
  }
  if (result.failed) throw new Error(new TextDecoder().decode(result.bytes));
  return result.bytes;
}

async function decodePng(file, bytes) {
  const signature = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
  if (bytes.length < 8 || signature.some((byte, i) => bytes[i] !== byte)) {
    throw new Error('not a PNG file: it does not begin with the PNG signature');
  }
  // The header's size, before the browser is asked to decode all of it.
  if (bytes.length >= 24) {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const width = view.getUint32(16);
    const height = view.getUint32(20);
    if (width > largestPicture.side || height > largestPicture.side || width * height > largestPicture.pixels) {
      throw new Error(`the picture is ${width} x ${height} pixels, larger than the page can read ` +
        `(${largestPicture.pixels} pixels, ${largestPicture.side} a side)`);
    }
  }
  let picture;
  try {
    picture = await createImageBitmap(file, { premultiplyAlpha: 'none', colorSpaceConversion: 'none' });
  } catch {
    throw new Error('a damaged PNG file: the browser cannot decode it');
  }
  const surface = new OffscreenCanvas(picture.width, picture.height);
  const surfaceContext = surface.getContext('2d');
  surfaceContext.drawImage(picture, 0, 0);
  const pixels = surfaceContext.getImageData(0, 0, picture.width, picture.height).data;
  return { pixels: new Uint8Array(pixels.buffer), width: picture.width, height: picture.height };
}

// The editor's bitmap of a PNG (a Blob), as an upload makes it, with the picture's own size.
export async function bitmapOfPng(blob) {
  const { pixels, width, height } = await decodePng(blob, new Uint8Array(await blob.arrayBuffer()));
  const made = await callConverter('nubrix_convert', pixels, formats.PNG, width, height);
  if (made.failed) throw new Error(new TextDecoder().decode(made.bytes));
  return { bin: made.bytes, width, height };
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

// Files put on drive C:, one after another, each said how it went.
async function uploadFiles(files) {
  const said = [];
  for (const file of files) {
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
  say(said.join(' '));
  canvas.focus();
}

upload.addEventListener('change', async () => {
  const files = [...upload.files];
  upload.value = '';
  await uploadFiles(files);
});

// Files dropped anywhere on the page, or pasted (a copied picture), are uploads too.
const carriesFiles = (transfer) => transfer && [...transfer.types].includes('Files');
document.addEventListener('dragover', (event) => {
  if (!carriesFiles(event.dataTransfer)) return;
  event.preventDefault();
  event.dataTransfer.dropEffect = 'copy';
});
document.addEventListener('drop', (event) => {
  if (!carriesFiles(event.dataTransfer)) return;
  event.preventDefault();
  uploadFiles([...event.dataTransfer.files]);
});
document.addEventListener('paste', (event) => {
  const files = event.clipboardData ? [...event.clipboardData.files] : [];
  if (files.length === 0) return;
  event.preventDefault();
  uploadFiles(files);
});

// An animation's export: its frames, STEM01 to STEM99 on drive C:, as the first file a target
// writes for nubrix-convert --frames, or as a GIF or a sprite sheet (--frames --to gif, --to png,
// at a scale, a rate, a number of columns), offered for download under the animation's name.
const exportButton = document.getElementById('export');
const exportTarget = document.getElementById('export-target');
const exported = document.getElementById('exported');
const exportUrls = [];
let animationStem = '';
const pictureChoices = { gif: 'GIF', png: 'PNG sprite sheet' };
// Each a select of the frames' row, shown for the pictures that take it.
const numbers = {
  scale: { label: 'Scale', values: [1, 2, 4, 8], chosen: 4, formats: ['gif', 'png'] },
  rate: { label: 'Rate', values: [1, 2, 3, 4, 5, 6, 8, 10, 12, 15, 20, 24, 30], chosen: 10, formats: ['gif'],
    text: (value) => `${value} a second` },
  columns: { label: 'Columns', values: [0, 1, 2, 3, 4, 5, 6, 8, 10], chosen: 0, formats: ['png'],
    text: (value) => (value ? String(value) : 'one row') },
};

// The animation the picture on the canvas is a frame of ('' for none), as the program tells.
export function animationShown(stem) {
  animationStem = stem;
  exportButton.disabled = !stem;
}

// The selects, after the choice of what is exported; each shown for the pictures that take it.
function makeNumbers() {
  for (const [name, number] of Object.entries(numbers)) {
    number.select = document.createElement('select');
    number.select.id = `export-${name}`;
    for (const value of number.values) number.select.append(new Option(number.text ? number.text(value) : String(value), value));
    number.select.value = String(number.chosen);
    const label = document.createElement('label');
    label.append(`${number.label} `, number.select, ' ');
    exported.before(label);
  }
}

function showNumbers() {
  for (const number of Object.values(numbers)) {
    if (number.select) number.select.closest('label').hidden = !number.formats.includes(exportTarget.value);
  }
}

// The choices, once: the targets from the converter, then the pictures. A focus and a click soon
// after it wait for the same filling; one that fails is tried again at the next.
let targetsFilled = null;
function fillTargets() {
  targetsFilled ??= callConverter('nubrix_targets', new Uint8Array(0)).then((made) => {
    for (const name of new TextDecoder().decode(made.bytes).split('\n').filter(Boolean)) {
      exportTarget.append(new Option(name, name));
    }
    for (const [format, text] of Object.entries(pictureChoices)) exportTarget.append(new Option(text, format));
    makeNumbers();
    showNumbers();
  }).catch((error) => {
    targetsFilled = null;
    throw error;
  });
  return targetsFilled;
}

// The frames' bitmaps one after the other, in the order of their numbers.
function animationFrames(stem) {
  const names = new Map(driveNames().map((name) => [name.toUpperCase(), name]));
  const frames = [];
  for (let number = 1; number <= 99; number += 1) {
    const name = names.get(`${stem}${String(number).padStart(2, '0')}.BIN`.toUpperCase());
    const bytes = name && readDriveFile(name);
    if (bytes && bytes.length >= 768) frames.push(bytes.subarray(0, 768));
  }
  const all = new Uint8Array(frames.length * 768);
  frames.forEach((frame, k) => all.set(frame, k * 768));
  return { all, count: frames.length };
}

async function exportFrames(target, stem) {
  const module = await loadConverter();
  const { all, count } = animationFrames(stem);
  const text = new TextEncoder();
  const targetBytes = text.encode(`${target}\0`);
  const nameBytes = text.encode(`${stem.toLowerCase()}\0`);
  const at = module._malloc(all.length + targetBytes.length + nameBytes.length);
  try {
    module.HEAPU8.set(targetBytes, at);
    module.HEAPU8.set(nameBytes, at + targetBytes.length);
    module.HEAPU8.set(all, at + targetBytes.length + nameBytes.length);
    result = null;
    module._nubrix_frames(at, at + targetBytes.length, at + targetBytes.length + nameBytes.length, count);
  } finally {
    module._free(at);
  }
  const made = result;
  if (made.failed) throw new Error(new TextDecoder().decode(made.bytes));
  const split = made.bytes.indexOf(10);
  return { name: new TextDecoder().decode(made.bytes.subarray(0, split)), bytes: made.bytes.slice(split + 1), count };
}

// The animation as a GIF or a sprite sheet, named as the arrays are: the stem in lower case.
async function exportAnimation(format, stem) {
  const { all, count } = animationFrames(stem);
  const chosen = Object.fromEntries(Object.entries(numbers).map(([name, number]) => [name, Number(number.select.value)]));
  const bytes = await exportImage(all, count, format, chosen);
  const how = format === 'gif' ? `a GIF at ${chosen.rate} frames a second` : 'a sprite sheet';
  return { name: `${stem.toLowerCase()}.${format}`, bytes, count, how };
}

exportTarget.addEventListener('focus', () => { fillTargets().catch((error) => say(error.message)); });
exportTarget.addEventListener('change', showNumbers);
exportButton.addEventListener('click', async () => {
  try {
    await fillTargets();
    const choice = exportTarget.value;
    const file = Object.hasOwn(pictureChoices, choice) ? await exportAnimation(choice, animationStem)
      : { ...await exportFrames(choice, animationStem), how: `for ${choice}` };
    for (const url of exportUrls.splice(0)) URL.revokeObjectURL(url);
    exported.replaceChildren(download(file.bytes, file.name, exportUrls));
    say(`${file.count} frames of ${animationStem} as ${file.name}, ${file.how}.`);
  } catch (error) {
    say(`No export: ${error.message}.`);
  }
});
