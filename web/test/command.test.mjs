// npx syllabix against the native tool: the same bytes on standard output
// and standard error, and the same exit status, for each command line.
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import {mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {test} from 'node:test';
import {fileURLToPath} from 'node:url';

import {tool, top} from './native.mjs';

const command = fileURLToPath(new URL('../bin/syllabix.js', import.meta.url));
const folder = mkdtempSync(join(tmpdir(), 'syllabix-command-'));
const textFile = join(folder, 'text.txt');
writeFileSync(textFile, 'Silbentrennung und Kinder\nStraße\n');
const page = readFileSync(`${top}tests/data/html/baum.html`);

const cases = [
  // [arguments, standard input]
  [['Kinder', 'Silbentrennung'], ''],
  [['--set', 'de-1996', '-c', '\u00AD', '-l', '3', '-r', '3', 'Silbentrennung'], ''],
  [['--set=de-1901', '--hyphen=<->'], 'Kinder und Hunde\nohne Zeilenende'],
  [['-f', textFile, '-f', '-', '-cX'], 'Kinder'],
  [['--html'], page],
  [['--html', '--ignore-lang', '--set', 'de-1996', '-c', '<wbr>'], page],
  [['--', '--html'], ''],
  [['-l'], ''],
  [['-l', '+-3', 'K'], ''],
  [['-r', '99999999999', 'K'], ''],
  [['--set', 'de-2000', 'K'], ''],
  [['--bogus'], ''],
  [['-x'], ''],
  [['--html=1'], ''],
  [['-c', '', 'K'], ''],
  [['-f', '', 'K'], ''],
  [['-f', '-', 'K'], ''],
  [['-f', join(folder, 'missing')], ''],
  [['-f', folder], ''],
  [[], Buffer.from([0x4B, 0x69, 0x6E, 0xC3, 0x28])],
  [[], Buffer.from([0xED, 0xA0, 0x80])],
];

test('npx syllabix writes what the native tool writes', () => {
  for (const [args, input] of cases) {
    const ours = spawnSync(process.execPath, [command, ...args], {input});
    const theirs = spawnSync(tool, args, {input});
    const shown = JSON.stringify(args);
    assert.equal(ours.stdout.toString('latin1'), theirs.stdout.toString('latin1'), `${shown}: standard output`);
    assert.equal(ours.stderr.toString(), theirs.stderr.toString(), `${shown}: standard error`);
    assert.equal(ours.status, theirs.status, `${shown}: exit status`);
  }
});

test('-o replaces its file only on success', () => {
  const output = join(folder, 'out.txt');
  writeFileSync(output, 'before');
  assert.equal(spawnSync(process.execPath, [command, '-o', output, '-f', join(folder, 'missing')]).status, 1);
  assert.equal(readFileSync(output, 'utf8'), 'before');
  assert.equal(spawnSync(process.execPath, [command, '-o', output, 'Kinder']).status, 0);
  assert.equal(readFileSync(output, 'utf8'), 'Kin+der\n');
  const refused = spawnSync(process.execPath, [command, '-p', 'x.pat', 'K']);
  assert.equal(refused.status, 2);
  assert.match(refused.stderr.toString(), /--patterns is the native tool's/);
  rmSync(folder, {recursive: true});
});
