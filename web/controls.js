// The page's message line, buttons and download links, and the question before a replace.
import { readDriveFile } from './files.js';
import { canvas } from './view.js';

const messageLine = document.getElementById('message');

export function say(text) {
  messageLine.textContent = text;
}

// Whether the names may be written over, asked where one is on drive C:.
export function askToReplace(names) {
  const there = names.filter((name) => readDriveFile(name) !== null);
  return there.length === 0 ||
    window.confirm(`Replace ${there.join(' and ')} on drive C:? The history keeps what is there now.`);
}


// A link that downloads bytes as name; its object URL goes to urls, whose owner revokes it.
export function download(bytes, name, urls) {
  const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  urls.push(url);
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  link.textContent = name;
  link.addEventListener('click', () => canvas.focus());
  return link;
}

// label: the name a screen reader gives it, where the text alone does not say what it acts on.
export function button(text, action, label = null) {
  const item = document.createElement('button');
  item.type = 'button';
  item.textContent = text;
  if (label) item.setAttribute('aria-label', label);
  item.addEventListener('click', action);
  return item;
}

