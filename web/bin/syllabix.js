#!/usr/bin/env node
// npx syllabix: the native tool's text and --html actions over the package,
// with its options, messages and exit statuses (0 done; 1 a file that
// can't be read or written, storage refused; 2 a usage error or invalid
// input). Each TEXT goes out on a line of its own; each -f FILE (- is
// standard input) as it stands; standard input when neither is given.
// A file or standard input saved in UTF-16 is read so and written back in
// its form; a page in the charset it declares (UTF-8, or Windows-1252 and
// its aliases, read as Latin-1). The pattern tools,
// -p, -e and --epub are the native tool's.
import {closeSync, constants, fchmodSync, fchownSync, fstatSync, fsyncSync, ftruncateSync, lstatSync, openSync,
  readFileSync, readlinkSync, renameSync, statSync, unlinkSync, writeSync} from 'node:fs';
import {dirname, join, basename, resolve} from 'node:path';

import {load, setNames, SyllabixError} from '../src/index.js';
import {declaredPageEncoding, savedTextForm} from '../src/syllabix.js';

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
  ENOSPC: 'No space left on device', EBADF: 'Bad file descriptor', EROFS: 'Read-only file system',
  EFBIG: 'File too large', EDQUOT: 'Disk quota exceeded', EPERM: 'Operation not permitted',
  ENXIO: 'No such device or address', ENAMETOOLONG: 'File name too long', ETXTBSY: 'Text file busy',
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

// The text of UTF-16 bytes after the mark, up to the first half character:
// {text, problem, cut}, problem the message for that half, or null; cut
// when the half is only the end of the file (a character cut short), where
// the text before it stands. A half inside the text refuses it whole, as
// the native tool refuses the block that holds it.
function utf16Text(bytes, form, name) {
  const start = form.marked ? 2 : 0;
  const unitAt = (k) => form.utf16 === 'be' ? bytes[k] << 8 | bytes[k + 1] : bytes[k + 1] << 8 | bytes[k];
  let k = start;
  let problem = null;
  for (; k + 1 < bytes.length; k += 2) {
    const unit = unitAt(k);
    if (unit >= 0xD800 && unit < 0xDC00) {
      const next = k + 3 < bytes.length ? unitAt(k + 2) : -1;
      if (next < 0xDC00 || next >= 0xE000) break;
      k += 2;
    } else if (unit >= 0xDC00 && unit < 0xE000) {
      break;
    }
  }
  if (k + 1 < bytes.length) {
    problem = `Error: invalid UTF-16 at byte offset ${k} of ${name} (a surrogate without its other half)`;
  } else if (k < bytes.length) {
    problem = `Error: ${name} ends inside a UTF-16 character (an odd number of bytes)`;
  }
  const cut = problem !== null && k + 2 >= bytes.length;
  const units = Buffer.from(bytes.subarray(start, k));
  if (form.utf16 === 'be') units.swap16();
  return {text: units.toString('utf16le'), problem, cut};
}

// The output of a text in the form it came in.
function inForm(text, form, withMark) {
  if (form.utf16 === null) return Buffer.from(text, 'utf8');
  const units = Buffer.from((withMark ? '\uFEFF' : '') + text, 'utf16le');
  if (form.utf16 === 'be') units.swap16();
  return units;
}

// Windows-1252's characters at bytes 0x80 to 0x9F, which Latin-1 mode
// writes as those bytes.
const windows1252High = new Map([...'\u20AC\u0081\u201A\u0192\u201E\u2026\u2020\u2021\u02C6\u2030\u0160\u2039' +
  '\u0152\u008D\u017D\u008F\u0090\u2018\u2019\u201C\u201D\u2022\u2013\u2014\u02DC\u2122\u0161\u203A' +
  '\u0153\u009D\u017E\u0178'].map((c, k) => [c, 0x80 + k]).filter(([c]) => c.codePointAt(0) > 0xFF));

// The bytes of a text in Latin-1 mode, or null when a character has none.
function latin1Bytes(text) {
  const bytes = [];
  for (const c of text) {
    const byte = c.codePointAt(0) <= 0xFF ? c.codePointAt(0) : windows1252High.get(c);
    if (byte === undefined) return null;
    bytes.push(byte);
  }
  return Buffer.from(bytes);
}

// A page's bytes hyphenated in the charset it declares, with the native
// tool's message for one it does not read or a hyphen that one lacks.
async function pageInItsCharset(bytes, name, hyphenated, hyphen) {
  const {encoding, label} = await declaredPageEncoding(bytes);
  if (encoding === null) {
    throw new Failure(`Error: ${name} declares the charset '${label}', which syllabix does not read; ` +
      'give -e utf-8 or -e latin-1 to read it as one of those', exitUsage);
  }
  if (encoding === 'utf-8') return Buffer.from(hyphenated(textOf(bytes, name)));
  if (latin1Bytes(hyphen) === null) {
    throw new Failure(`Error: the hyphen can't be written in the charset of ${name} ('${label}'); ` +
      'give -e to choose the encoding', exitUsage);
  }
  return latin1Bytes(hyphenated(Buffer.from(bytes).toString('latin1')));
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
  const out = openOutput(given.output);
  if (out === null) return exitFailure;
  let status = await hyphenateAll(given, out.chunks);
  if (status === exitOk || out.direct) {
    if (!out.keep() && status === exitOk) status = exitFailure;
  }
  if (status !== exitOk && out.leavesOldFile) say(`${given.output} was left as it was`);
  return status;
}

// The run's output, in chunks of bytes; what comes before a failure
// stands, as the native tool's streamed output does.
async function hyphenateAll(given, chunks) {
  if (given.action === 'help') {
    chunks.push(Buffer.from(help()));
    return exitOk;
  }
  if (given.action === 'version') {
    const {version} = JSON.parse(readFileSync(new URL('../package.json', import.meta.url), 'utf8'));
    chunks.push(Buffer.from(`syllabix ${version}\n`));
    return exitOk;
  }
  try {
    const hyphenator = await load({set: given.set ?? 'builtin'});
    const options = {hyphen: given.hyphen ?? (given.html ? '&shy;' : '+'), leftMin: given.leftMin,
      rightMin: given.rightMin, keepLinks: false, anyLanguage: given.anyLanguage};
    const hyphenated = (text) => given.html ? hyphenator.hyphenateHTML(text, options)
      : hyphenator.hyphenate(text, options);
    if (given.texts.length > 0) {
      for (const [k, text] of given.texts.entries()) {
        const page = given.html ? await pageInItsCharset(Buffer.from(text), `text argument ${k + 1}`, hyphenated,
          options.hyphen) : null;
        chunks.push(page ?? Buffer.from(hyphenated(text)), Buffer.from('\n'));
      }
      return exitOk;
    }
    for (const path of given.files.length > 0 ? given.files : ['-']) {
      const name = path === '-' ? 'standard input' : path;
      const bytes = readInput(path);
      const form = await savedTextForm(bytes);
      if (form.utf16 === null) {
        chunks.push(given.html ? await pageInItsCharset(bytes, name, hyphenated, options.hyphen)
          : Buffer.from(hyphenated(textOf(bytes, name))));
        continue;
      }
      const {text, problem, cut} = utf16Text(bytes, form, name);
      if (problem === null || cut) chunks.push(inForm(hyphenated(text), form, form.marked));
      if (problem !== null) throw new Failure(problem, exitUsage);
    }
    return exitOk;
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

// A writer that went away: ended quietly by SIGPIPE, as the native tool
// is. Node ignores SIGPIPE; a listener added and taken away again gives it
// back its default action.
function endByBrokenPipe() {
  const listener = () => {};
  process.on('SIGPIPE', listener);
  process.off('SIGPIPE', listener);
  process.kill(process.pid, 'SIGPIPE');
}

// Node opens /dev/null, for reading and writing, on a standard descriptor
// that it finds closed; the shell's > /dev/null opens it for writing only.
function outputWasClosed() {
  try {
    const flags = /^flags:\s*([0-7]+)/m.exec(readFileSync('/proc/self/fdinfo/1', 'utf8'));
    const nullDevice = statSync('/dev/null');
    const output = fstatSync(1);
    return flags !== null && (parseInt(flags[1], 8) & 3) === 2 && output.isCharacterDevice() &&
      output.rdev === nullDevice.rdev;
  } catch {
    return false;
  }
}

// All the chunks to the descriptor; the error code of a failed write, or null.
function writeAll(descriptor, chunks) {
  for (const chunk of chunks) {
    for (let done = 0; done < chunk.length;) {
      try {
        done += writeSync(descriptor, chunk, done);
      } catch (error) {
        // A descriptor the caller made non-blocking: wait for room.
        if (error.code === 'EAGAIN') continue;
        return error.code ?? 'EIO';
      }
    }
  }
  return null;
}

function sayCantWrite(name, code) {
  say(`Error: can't write ${name}: ${reasons[code] ?? code}`);
}

// The target of a symlink, followed to the end (or to a name that is not
// there yet, which is then made).
function followLinks(path) {
  let target = path;
  for (let hops = 0; ; hops++) {
    let status;
    try {
      status = lstatSync(target);
    } catch (error) {
      if (error.code === 'ENOENT') return target;
      throw error;
    }
    if (!status.isSymbolicLink()) return target;
    if (hops === 40) throw Object.assign(new Error('loop'), {code: 'ELOOP'});
    target = resolve(dirname(target), readlinkSync(target));
  }
}

// Standard output, or the file of -o: a regular file (a symlink's target)
// is written beside it and renamed over it, keeping its mode, owner and
// group, so that it is replaced only on success (or copied into in place
// when it can't be so: several hard links, an owner that can't be given);
// a device or FIFO is written directly, as > does. Null after reporting
// when the file can't be written.
function openOutput(path) {
  const chunks = [];
  if (path === null || path === '-') {
    return {chunks, direct: true, leavesOldFile: false, keep() {
      if (outputWasClosed()) {
        sayCantWrite('standard output', 'EBADF');
        return false;
      }
      const code = writeAll(1, chunks);
      if (code === 'EPIPE') endByBrokenPipe();
      if (code !== null && code !== 'EPIPE') sayCantWrite('standard output', code);
      return code === null;
    }};
  }
  const fail = (error) => {
    sayCantWrite(path, error.code);
    return null;
  };
  let target;
  let status = null;
  try {
    target = followLinks(path);
    status = statSync(target);
  } catch (error) {
    if (error.code !== 'ENOENT') return fail(error);
  }
  if (status?.isDirectory()) return fail({code: 'EISDIR'});
  if (status !== null && !status.isFile()) {
    let descriptor;
    try {
      descriptor = openSync(path, constants.O_WRONLY | constants.O_CREAT | constants.O_TRUNC | constants.O_NOCTTY);
    } catch (error) {
      return fail(error);
    }
    return {chunks, direct: true, leavesOldFile: false, keep() {
      const code = writeAll(descriptor, chunks);
      closeSync(descriptor);
      if (code !== null) sayCantWrite(path, code);
      return code === null;
    }};
  }
  let targetDescriptor = null;
  if (status !== null) {
    // The check > makes: a file the user can't write is refused.
    try {
      targetDescriptor = openSync(target, constants.O_WRONLY | constants.O_NOCTTY);
    } catch (error) {
      return fail(error);
    }
  }
  const temporary = join(dirname(target), `.${basename(target)}.${process.pid}.tmp`);
  // Null when kept; an error, with made false when no staged file could
  // be made to replace the target (then it may be copied into in place).
  const keepBeside = () => {
    let descriptor = null;
    try {
      descriptor = openSync(temporary, 'wx');
      if (status !== null) {
        fchownSync(descriptor, status.uid, status.gid);
        fchmodSync(descriptor, status.mode & 0o7777);
      }
    } catch (error) {
      if (descriptor !== null) closeSync(descriptor);
      if (descriptor !== null) unlinkSync(temporary);
      return Object.assign(error, {made: false});
    }
    try {
      const code = writeAll(descriptor, chunks);
      if (code !== null) throw Object.assign(new Error(code), {code});
      fsyncSync(descriptor);
      closeSync(descriptor);
      descriptor = null;
      renameSync(temporary, target);
      return null;
    } catch (error) {
      if (descriptor !== null) closeSync(descriptor);
      try { unlinkSync(temporary); } catch { /* gone already */ }
      return error;
    }
  };
  const copyInto = () => {
    try {
      ftruncateSync(targetDescriptor, 0);
      const code = writeAll(targetDescriptor, chunks);
      if (code !== null) return {code};
      fsyncSync(targetDescriptor);
      return null;
    } catch (error) {
      return error;
    }
  };
  return {chunks, direct: false, leavesOldFile: status !== null, keep() {
    let error = status === null || status.nlink === 1 ? keepBeside() : {made: false};
    if (error !== null && status !== null && error.made === false) {
      error = copyInto();
      if (error !== null) this.leavesOldFile = false;
    }
    if (targetDescriptor !== null) closeSync(targetDescriptor);
    if (error !== null) sayCantWrite(path, error.code);
    return error === null;
  }};
}

process.exitCode = await run(process.argv.slice(2));
