// npx syllabix against the native tool where files and streams matter: -o
// onto a device, a FIFO, a symlink and a file of its own mode; texts saved
// in UTF-16 or with a UTF-8 byte order mark; pages that declare their
// charset; standard output full, closed, or a pipe whose reader went away.
// Each case runs twice, the native tool and then ours, in a fresh folder.
import assert from 'node:assert/strict';
import {execFileSync, spawnSync} from 'node:child_process';
import {chmodSync, mkdtempSync, readFileSync, rmSync, statSync, symlinkSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {test} from 'node:test';
import {fileURLToPath} from 'node:url';

import {tool} from './native.mjs';

const command = fileURLToPath(new URL('../bin/syllabix.js', import.meta.url));

// As root, a device node of its own in the folder, so that a fault that
// replaced it would replace only that; else /dev/full, which only root
// could replace.
const root = process.getuid?.() === 0;
const fullDevice = root ? '@/full' : '/dev/full';

const utf16 = (text, order, marked) => {
  const units = Buffer.from((marked ? '\uFEFF' : '') + text, 'utf16le');
  return order === 'be' ? units.swap16() : units;
};

const page = (charset, body) => Buffer.from(`<html><head><meta charset="${charset}"></head><body>` +
  `<p lang="de">${body}</p></body></html>\n`, 'latin1');

// [name, the files made in the folder, the arguments (@ is the folder),
// standard input, the shell command around the tool (none: run directly)]
const cases = [
  ['-o a device', {}, ['Kinder', '-o', fullDevice], ''],
  ['-o a symlink to a file of mode 600', {'real.txt': ['before', 0o600], 'link.txt': '->real.txt'},
    ['Kinder', '-o', '@/link.txt'], ''],
  ['-o a file of mode 640, left as it was on failure', {'old.txt': ['before', 0o640]},
    ['-o', '@/old.txt', '-f', '@/missing'], ''],
  ['-o a new file', {}, ['Kinder', '-o', '@/new.txt'], ''],
  ['-o a folder', {}, ['Kinder', '-o', '@'], ''],
  ['UTF-16 LE with its mark', {'t.txt': utf16('Kinder Stra\u00DFe \u{1F600}\n', 'le', true)}, ['-f', '@/t.txt'], ''],
  ['UTF-16 BE with its mark', {'t.txt': utf16('Silbentrennung\n', 'be', true)}, ['-f', '@/t.txt', '-o', '@/t.txt'], ''],
  ['UTF-16 LE by its NULs', {}, [], utf16('Kinder und Hunde\n', 'le', false)],
  ['UTF-16 BE by its NULs, a page', {}, ['--html'], utf16('<p>Silbentrennung</p>', 'be', false)],
  ['UTF-16 with a lone surrogate', {'t.txt': Buffer.from([0xFF, 0xFE, 0x4B, 0, 0x69, 0, 0, 0xD8, 0x6E, 0])},
    ['-f', '@/t.txt'], ''],
  ['UTF-16 ending in a first half', {'t.txt': Buffer.from([0xFF, 0xFE, 0x4B, 0, 0x69, 0, 0x3D, 0xD8])},
    ['-f', '@/t.txt'], ''],
  ['UTF-16 of an odd byte count', {'t.txt': Buffer.from([0xFE, 0xFF, 0, 0x4B, 0, 0x69, 0])}, ['-f', '@/t.txt'], ''],
  ['a UTF-8 byte order mark', {}, [], Buffer.from('\uFEFFKinder Haus\n')],
  ['a page with a UTF-8 byte order mark', {}, ['--html'], Buffer.from('\uFEFF<p>Kinder</p>')],
  ['a page in windows-1252', {}, ['--html'], page('windows-1252', 'Stra\u00DFenbahn \u0080 \u009F')],
  ['a page in iso-8859-1, -c a soft hyphen and -c the euro sign', {'p.html': page('iso-8859-1', 'Gr\u00FC\u00DFe')},
    ['--html', '-c', '\u00AD', '-f', '@/p.html', '-c', '\u20AC', '-f', '@/p.html'], ''],
  ['a page in latin1 as a TEXT', {}, ['--html', page('LATIN1', 'Kinder').toString()], ''],
  ['a page in latin1, -c not in Latin-1', {}, ['--html', '-c', '\u2010'], page('latin1', 'Kinder')],
  ['a page in a charset that is not read', {}, ['--html'], page('shift_jis', 'Kinder')],
  ['a page in UTF-8 that says so', {}, ['--html'], Buffer.from(page('utf-8', 'Gr\u00FC\u00DFe').toString('latin1'))],
  ['standard output full', {}, ['Kinder'], '', 'exec "$@" >/dev/full'],
  ['standard output closed', {}, ['Kinder'], '', 'exec "$@" >&-'],
  ['a pipe whose reader went away', {}, [], 'Kinder\n'.repeat(50000), '"$@" | head -c 1'],
];

// The folder's files, a FIFO and symlinks among them.
function make(folder, files) {
  if (root) execFileSync('mknod', [join(folder, 'full'), 'c', '1', '7']);
  for (const [name, made] of Object.entries(files)) {
    const path = join(folder, name);
    if (typeof made === 'string' && made.startsWith('->')) {
      symlinkSync(made.slice(2), path);
    } else if (Array.isArray(made)) {
      writeFileSync(path, made[0]);
      chmodSync(path, made[1]);
    } else {
      writeFileSync(path, made);
    }
  }
}

// What a run leaves: each name's kind, mode and bytes.
function left(folder) {
  const listing = execFileSync('find', [folder, '-mindepth', '1', '-printf', '%P %y %m\\n']).toString();
  return listing.split('\n').sort().map((line) => {
    const [name, kind] = line.split(' ');
    return kind === 'f' ? `${line} ${readFileSync(join(folder, name)).toString('hex')}` : line;
  });
}

function runIn(folder, program, args, input, shell) {
  const argv = [...program, ...args.map((a) => a.replace(/^@/, folder))];
  // A run that hangs (a FIFO replaced while its reader waits) is ended.
  const options = {input, timeout: 30000};
  const run = shell ? spawnSync('sh', ['-c', shell, 'sh', ...argv], options) : spawnSync(argv[0], argv.slice(1), options);
  return {stdout: run.stdout.toString('hex'), stderr: run.stderr.toString().replaceAll(folder, '@'),
    status: run.status, signal: run.signal, files: left(folder)};
}

test('npx syllabix writes files and streams as the native tool does', () => {
  for (const [name, files, args, input, shell] of cases) {
    const runs = [[tool], [process.execPath, command]].map((program) => {
      const folder = mkdtempSync(join(tmpdir(), 'syllabix-files-'));
      try {
        make(folder, files);
        return runIn(folder, program, args, input, shell);
      } finally {
        rmSync(folder, {recursive: true});
      }
    });
    assert.deepEqual(runs[1], runs[0], name);
    assert.ok(statSync('/dev/full').isCharacterDevice(), `${name}: /dev/full is still a device`);
  }
});

test('-o a FIFO writes into it, as the native tool does', () => {
  const folder = mkdtempSync(join(tmpdir(), 'syllabix-fifo-'));
  try {
    const fifo = join(folder, 'fifo');
    execFileSync('mkfifo', [fifo]);
    for (const program of [[tool], [process.execPath, command]]) {
      // The reader and the writer, started together by the shell.
      const read = spawnSync('sh', ['-c', 'cat "$1" & shift; "$@" 2>&1; echo "status $?"; wait', 'sh', fifo, ...program,
        'Kinder', '-o', fifo], {timeout: 30000}).stdout.toString();
      assert.deepEqual(read.split('\n').sort(), ['', 'Kin+der', 'status 0'], program.join(' '));
      assert.ok(statSync(fifo).isFIFO(), 'the FIFO is still a FIFO');
    }
  } finally {
    rmSync(folder, {recursive: true});
  }
});
