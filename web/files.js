// Drive C: as the program sees it, the folder /C of its file system, and the names it can load.
import { Module } from './program.js';

export const drive = '/C';

export function driveNames() {
  const FS = Module.FS;
  return FS.readdir(drive).filter((name) => FS.isFile(FS.stat(`${drive}/${name}`).mode)).sort();
}

export function readDriveFile(name) {
  try {
    return Module.FS.readFile(`${drive}/${name}`);
  } catch {
    return null;
  }
}

// bytes null deletes the file.
export function writeDriveFile(name, bytes) {
  if (bytes === null) {
    if (readDriveFile(name) !== null) Module.FS.unlink(`${drive}/${name}`);
  } else {
    Module.FS.writeFile(`${drive}/${name}`, bytes);
  }
}

export function baseName(name) {
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(0, dot) : name;
}

// The files of a base name that are on drive C:.
export function pairOf(base) {
  return [`${base}.BIN`, `${base}.INC`].filter((name) => readDriveFile(name) !== null);
}

const nameBytes = /^[A-Z0-9_\-!#$%&'()@^{}~]+$/;

// The base name the editor can load for a name typed or uploaded: upper case, at most 8 letters.
export function loadableName(text) {
  const base = text.trim().toUpperCase();
  if (!base) return { refusal: 'the name is empty' };
  if (base.length > 8) return { refusal: 'the editor loads names of at most 8 letters' };
  if (!nameBytes.test(base)) return { refusal: 'the editor loads names of letters, digits and _-!#$%&\'()@^{}~ only' };
  return { base };
}
