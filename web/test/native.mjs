// What the tests compare with: the native tool (SYLLABIX_TOOL, default
// the native build of this tree) and the word lists and pages it reads.
import {execFileSync} from 'node:child_process';
import {existsSync, readFileSync} from 'node:fs';
import {fileURLToPath} from 'node:url';

export const top = fileURLToPath(new URL('../../', import.meta.url));
export const tool = process.env.SYLLABIX_TOOL ?? `${top}build/native/cli/syllabix`;

if (!existsSync(tool)) throw new Error(`no native tool at ${tool}: build it, or set SYLLABIX_TOOL`);

// The tool's output for the arguments, with input on standard input.
export function native(args, input) {
  return execFileSync(tool, args, {input, maxBuffer: 1 << 30, encoding: 'utf8'});
}

// A file the tests read, with the Debian package it comes from.
export function dataFile(path, debianPackage) {
  if (!existsSync(path)) throw new Error(`${path} is missing: install the Debian package ${debianPackage}`);
  return readFileSync(path, 'utf8');
}
