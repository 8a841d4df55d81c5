// The TypeScript types: test/types/usage.ts checks with tsc --noEmit (its
// @ts-expect-error lines refused), and the names each file of types
// declares are the names its module exports.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { readFile } from 'node:fs/promises';
import { promisify } from 'node:util';
import { fileURLToPath } from 'node:url';

const web = (path) => fileURLToPath(new URL(`../${path}`, import.meta.url));

test('tsc --noEmit over a user\'s calls', async () => {
  const tsc = web('node_modules/typescript/bin/tsc');
  const outcome = await promisify(execFile)(process.execPath, [tsc, '-p', web('test/types/tsconfig.json')]).then(
    () => 'checked',
    (error) => error.stdout + error.stderr,
  );
  assert.equal(outcome, 'checked');
});

test('the types declare what the modules export, and no more', async () => {
  for (const [types, module] of [['types/index.d.ts', '../src/index.js'], ['types/worker.d.ts', '../src/worker.js']]) {
    const declarations = await readFile(web(types), 'utf8');
    const declared = [...declarations.matchAll(/^export declare (?:function|const|class) (\w+)/gm)].map((m) => m[1]);
    assert.deepEqual(declared.sort(), Object.keys(await import(module)).sort(), types);
  }
});
