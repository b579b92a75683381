// The system clipboard for the tools' copy and paste: each clip a copy or a cut makes goes there
// as a PNG, lit pixels white on black; Ctrl+V on the canvas takes a PNG from there, through the
// converter as an upload goes, as the clip it pastes. Without an image there, or without the
// browser's leave, the paste is the editor's own clip.
import { nubrix } from './program.js';
import { bitmapOfPng } from './uploads.js';

const canvasWidth = 96;
const canvasHeight = 64;

// A clip a copy made (one byte a pixel, 1 lit, row by row) onto the system clipboard.
// nubrix.copied settles once the clipboard has it or has refused it.
export function clipCopied(width, height, lit) {
  if (!navigator.clipboard || !navigator.clipboard.write || typeof ClipboardItem === 'undefined') return;
  const surface = new OffscreenCanvas(width, height);
  const context = surface.getContext('2d');
  const image = context.createImageData(width, height);
  lit.forEach((on, i) => {
    const level = on ? 255 : 0;
    image.data.set([level, level, level, 255], i * 4);
  });
  context.putImageData(image, 0, 0);
  const png = surface.convertToBlob({ type: 'image/png' });
  nubrix.copied = navigator.clipboard.write([new ClipboardItem({ 'image/png': png })]).catch(() => {});
}

// The part of the converter's bitmap that holds the picture: its own size at the top left, or,
// fitted, the centred box of the scaled size, as the converter places it.
function pictureBox(width, height) {
  if (width <= canvasWidth && height <= canvasHeight) return { left: 0, top: 0, width, height };
  const scale = Math.min(canvasWidth / width, canvasHeight / height);
  const fitWidth = Math.min(Math.max(Math.round(width * scale), 1), canvasWidth);
  const fitHeight = Math.min(Math.max(Math.round(height * scale), 1), canvasHeight);
  return {
    left: Math.trunc((canvasWidth - fitWidth) / 2), top: Math.trunc((canvasHeight - fitHeight) / 2),
    width: fitWidth, height: fitHeight,
  };
}

// The page event that makes the system clipboard's PNG the next paste's clip (clip:W:H:BITS), or
// null when the clipboard holds no PNG, the browser refuses to read it, or it does not convert.
export async function clipboardClip() {
  if (!navigator.clipboard || !navigator.clipboard.read) return null;
  try {
    const items = await navigator.clipboard.read();
    const item = items.find((each) => each.types.includes('image/png'));
    if (!item) return null;
    const { bin, width, height } = await bitmapOfPng(await item.getType('image/png'));
    const box = pictureBox(width, height);
    let bits = '';
    for (let y = box.top; y < box.top + box.height; y += 1) {
      for (let x = box.left; x < box.left + box.width; x += 1) {
        bits += (bin[y * 12 + (x >> 3)] >> (7 - (x & 7))) & 1 ? '1' : '0';
      }
    }
    return `clip:${box.width}:${box.height}:${bits}`;
  } catch {
    return null;
  }
}
