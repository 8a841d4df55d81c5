#!/usr/bin/env node
// npx syllabix: the native tool's text and --html actions over the package,
// with its options, messages and exit statuses (0 done; 1 a file that
// can't be read or written, storage refused; 2 a usage error or invalid
// input). Each TEXT goes out on a line of its own; each -f FILE (- is
// standard input) as it stands; standard input when neither is given.
// UTF-8 only; the pattern tools, -p, -e and --epub are the native tool's.
import {readFileSync, renameSync, unlinkSync, writeFileSync} from 'node:fs';
import {dirname, join, basename} from 'node:path';

import {load, setNames, SyllabixError} from '../src/index.js';

const exitOk = 0;
const exitFailure = 1;
const exitUsage = 2;
const usageHint = "; try 'syllabix --help'";

// The options: long name, short name, the name of its value (none: a flag).
const table = [
  ['hyphen', 'c', 'STRING', 'written at each break (default +, with --html &shy;)'],
  ['html', null, null, 'hyphenate only the German text (by lang) of an HTML page'],
  ['ignore-lang', null, null, 'with --html, hyphenate text whatever its lang attribute says'],
  ['set', null, 'NAME', `named pattern set (default builtin): ${setNames.join(', ')}`],
  ['left-min', 'l', 'N', 'fewest letters before a break (default 2)'],
  ['right-min', 'r', 'N', 'fewest letters after a break (default 2)'],
  ['file', 'f', 'FILE', 'hyphenate FILE in place of TEXT arguments; may be repeated; - is standard input'],
  ['output', 'o', 'FILE', 'write the output to FILE, which is replaced only on success'],
  ['help', 'h', null, 'show this help'],
  ['version', null, null, 'show the version'],
];
const nativeOnly = new Set(['strip', 'epub', 'patterns', 'encoding', 'export-patterns', 'check-patterns',
  'import-patterns', 'exceptions', 'explain']);
const nativeOnlyShort = {p: 'patterns', e: 'encoding'};

class UsageError extends Error {}

function say(text) {
  process.stderr.write(`syllabix: ${text}\n`);
}

// The whole number of a minimum, as the native tool reads it.
function minimumOf(value, option) {
  if (!/^[+]?-?[0-9]+$/.test(value) || /^\+-/.test(value)) {
    throw new UsageError(`${option} takes a whole number, not '${value}'`);
  }
  const number = Number(value);
  if (number < -2147483648 || number > 2147483647) {
    throw new UsageError(`${option} ${value} is out of range (-2147483648 to 2147483647)`);
  }
  return number;
}

function parse(argv) {
  const given = {hyphen: null, html: false, anyLanguage: false, set: null, leftMin: 2, rightMin: 2,
    files: [], output: null, texts: [], action: 'hyphenate'};
  let optionsEnded = false;
  for (let i = 0; i < argv.length; i++) {
    const argument = argv[i];
    if (optionsEnded || argument.length < 2 || argument[0] !== '-') {
      given.texts.push(argument);
      continue;
    }
    if (argument === '--') {
      optionsEnded = true;
      continue;
    }
    let row;
    let value;
    if (argument[1] === '-') {
      const equals = argument.indexOf('=');
      const name = argument.slice(2, equals < 0 ? undefined : equals);
      if (nativeOnly.has(name)) throw new UsageError(`--${name} is the native tool's, not npx syllabix's`);
      row = table.find(([long]) => long === name);
      if (equals >= 0) value = argument.slice(equals + 1);
      if (!row) throw new UsageError(`unknown option ${argument.slice(0, equals < 0 ? undefined : equals)}`);
    } else {
      if (argument[1] in nativeOnlyShort) {
        throw new UsageError(`--${nativeOnlyShort[argument[1]]} is the native tool's, not npx syllabix's`);
      }
      row = table.find(([, short]) => short === argument[1]);
      if (argument.length > 2) value = argument.slice(2);
      if (!row) throw new UsageError(`unknown option ${argument.slice(0, 2)}`);
    }
    const [long, , valueName] = row;
    if (valueName === null && value !== undefined) throw new UsageError(`--${long} takes no value`);
    if (valueName !== null && value === undefined) {
      if (i + 1 === argv.length) throw new UsageError(`--${long} needs ${valueName}`);
      value = argv[++i];
    }
    apply(given, long, value);
  }
  if (given.hyphen === '') throw new UsageError('--hyphen takes a string of one character or more, not an empty text');
  if (given.action === 'hyphenate' && given.texts.length > 0 && given.files.length > 0) {
    throw new UsageError('--file and TEXT arguments exclude each other');
  }
  if (given.action !== 'hyphenate' && given.texts.length > 0) throw new UsageError(`--${given.action} takes no TEXT`);
  return given;
}

function apply(given, long, value) {
  switch (long) {
    case 'hyphen': given.hyphen = value; break;
    case 'html': given.html = true; break;
    case 'ignore-lang': given.anyLanguage = true; break;
    case 'set':
      if (!setNames.includes(value)) {
        throw new UsageError(`--set is ${setNames.slice(0, -1).join(', ')} or ${setNames.at(-1)}, not '${value}'`);
      }
      given.set = value;
      break;
    case 'left-min': given.leftMin = minimumOf(value, '--left-min'); break;
    case 'right-min': given.rightMin = minimumOf(value, '--right-min'); break;
    case 'file':
      if (value === '') throw new UsageError('--file takes a file name');
      given.files.push(value);
      break;
    case 'output':
      if (value === '') throw new UsageError('--output takes a file name');
      given.output = value;
      break;
    default: given.action = long;
  }
}

// The system's reason for a failed open or read, as strerror gives it.
const reasons = {
  ENOENT: 'No such file or directory', EACCES: 'Permission denied', EISDIR: 'Is a directory',
  ENOTDIR: 'Not a directory', ELOOP: 'Too many levels of symbolic links', EIO: 'Input/output error',
};

class Failure extends Error {
  constructor(message, status) {
    super(message);
    this.status = status;
  }
}

function readInput(path) {
  try {
    return readFileSync(path === '-' ? 0 : path);
  } catch (error) {
    throw new Failure(`Error: can't open text file: ${path}: ${reasons[error.code] ?? error.message}`, exitFailure);
  }
}

// The offset of the first byte that starts no valid UTF-8 character, or -1.
function firstInvalidUtf8(bytes) {
  for (let k = 0; k < bytes.length;) {
    const lead = bytes[k];
    let size = 0;
    let least = 0;
    if (lead < 0x80) size = 1;
    else if (lead >= 0xC2 && lead <= 0xDF) [size, least] = [2, 0x80];
    else if (lead >= 0xE0 && lead <= 0xEF) [size, least] = [3, 0x800];
    else if (lead >= 0xF0 && lead <= 0xF4) [size, least] = [4, 0x10000];
    else return k;
    if (size > 1) {
      if (k + size > bytes.length) return k;
      let code = lead & (0x7F >> size);
      for (let j = 1; j < size; j++) {
        if ((bytes[k + j] & 0xC0) !== 0x80) return k;
        code = (code << 6) | (bytes[k + j] & 0x3F);
      }
      if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return k;
    }
    k += size;
  }
  return -1;
}

function textOf(bytes, name) {
  const bad = firstInvalidUtf8(bytes);
  if (bad >= 0) {
    const byte = bytes[bad].toString(16).toUpperCase().padStart(2, '0');
    throw new Failure(`Error: invalid UTF-8 at byte offset ${bad} of ${name} (0x${byte}); ` +
      'use -e latin-1 for a Latin-1 (Windows-1252) text', exitUsage);
  }
  return Buffer.from(bytes.buffer, bytes.byteOffset, bytes.length).toString('utf8');
}

function help() {
  const lines = ['Usage: syllabix [OPTIONS] [--] [TEXT ...]',
    'Hyphenates German text by Liang\'s pattern method: each TEXT, each on its own',
    'output line, or standard input when no TEXT is given.', ''];
  for (const [long, short, valueName, text] of table) {
    const form = `${short ? `-${short}, ` : '    '}--${long}${valueName ? ` ${valueName}` : ''}`;
    lines.push(`  ${form.padEnd(25)}${text}`);
  }
  lines.push('', 'Exit status: 0 done; 1 a file can\'t be read or written, or storage ran out;',
    '2 a usage error or invalid input.');
  return lines.join('\n') + '\n';
}

async function run(argv) {
  let given;
  try {
    given = parse(argv);
  } catch (error) {
    if (!(error instanceof UsageError)) throw error;
    say(`Error: ${error.message}${usageHint}`);
    return exitUsage;
  }
  if (given.action === 'help') return write(given, help());
  if (given.action === 'version') {
    const {version} = JSON.parse(readFileSync(new URL('../package.json', import.meta.url), 'utf8'));
    return write(given, `syllabix ${version}\n`);
  }
  try {
    const hyphenator = await load({set: given.set ?? 'builtin'});
    const options = {hyphen: given.hyphen ?? (given.html ? '&shy;' : '+'), leftMin: given.leftMin,
      rightMin: given.rightMin, keepLinks: false, anyLanguage: given.anyLanguage};
    const hyphenated = (text) => given.html ? hyphenator.hyphenateHTML(text, options)
      : hyphenator.hyphenate(text, options);
    let output = '';
    if (given.texts.length > 0) {
      for (const text of given.texts) output += hyphenated(text) + '\n';
    } else {
      for (const path of given.files.length > 0 ? given.files : ['-']) {
        output += hyphenated(textOf(readInput(path), path === '-' ? 'standard input' : path));
      }
    }
    return write(given, output);
  } catch (error) {
    if (error instanceof Failure) {
      say(error.message);
      return error.status;
    }
    if (error instanceof SyllabixError) {
      say(error.code === 'no-memory' ? 'Error: out of memory' : `Error: ${error.message}`);
      return error.code === 'bad-text' ? exitUsage : exitFailure;
    }
    throw error;
  }
}

// Standard output, or the file of -o, written beside it and then renamed
// over it, so that it is replaced only on success.
function write(given, text) {
  if (given.output === null) {
    process.stdout.write(text);
    return exitOk;
  }
  const temporary = join(dirname(given.output), `.${basename(given.output)}.${process.pid}.tmp`);
  try {
    writeFileSync(temporary, text);
    renameSync(temporary, given.output);
    return exitOk;
  } catch (error) {
    try { unlinkSync(temporary); } catch { /* none was made */ }
    say(`Error: can't write ${given.output}: ${reasons[error.code] ?? error.message}`);
    return exitFailure;
  }
}

process.exitCode = await run(process.argv.slice(2));
