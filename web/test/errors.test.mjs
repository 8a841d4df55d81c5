// Bad input gets a SyllabixError with its code and a clear message, and
// the hyphenator still serves after a refused call.
import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';
import {test} from 'node:test';

import {load, SyllabixError} from '../src/index.js';

async function rejects(promise, code, message) {
  await assert.rejects(promise, (error) => error instanceof SyllabixError && error.code === code &&
    message.test(error.message), `${code} ${message}`);
}

function throws(call, code, message) {
  assert.throws(call, (error) => error instanceof SyllabixError && error.code === code && message.test(error.message),
    `${code} ${message}`);
}

test('a set that does not load', async () => {
  await rejects(load({set: 'de-2024'}), 'unknown-set', /unknown set 'de-2024': the sets are builtin, de-1901/);
  const image = readFileSync(new URL('../dist/sets/de-1996.pack', import.meta.url));
  const damaged = Buffer.from(image);
  damaged[100] ^= 0xFF;
  await rejects(load({bytes: new TextEncoder().encode('ab3c\n')}), 'bad-set', /de-1996 given as bytes does not load: .*not a pattern set image/);
  await rejects(load({bytes: image.subarray(0, 1000)}), 'bad-set', /truncated/);
  await rejects(load({bytes: damaged}), 'bad-set', /checksum does not match/);
  await rejects(load({url: 'no/such/file.set'}), 'bad-set', /does not load from .*no\/such\/file.set/);
  await rejects(load({memoryLimit: 1000}), 'bad-argument', /memoryLimit must be 2 MiB to 2 GiB/);
});

test('invalid text and arguments', async () => {
  const hyphenator = await load({set: 'builtin'});
  const cases = [
    [() => hyphenator.hyphenate('Kinder\uD800'), 'bad-text', /lone surrogate \(U\+D800\) at offset 6 of the text/],
    [() => hyphenator.hyphenate('\uDC00 Kinder und Hunde'), 'bad-text', /U\+DC00\) at offset 0/],
    [() => hyphenator.breaks('Kin\uDBFFder'), 'bad-text', /offset 3 of the word/],
    [() => hyphenator.hyphenateHTML('<p>\uD83D</p>'), 'bad-text', /of the page/],
    [() => hyphenator.hyphenate('Kinder', {hyphen: '\uD83D'}), 'bad-text', /of the hyphen/],
    [() => hyphenator.hyphenate(42), 'bad-text', /not a string/],
    [() => hyphenator.hyphenate('Kinder', {leftMin: 1.5}), 'bad-argument', /integer, not 1.5/],
    [() => hyphenator.breaks('Kinder', {exceptions: {Kinder: 'Hun-de'}}), 'bad-argument', /not the word 'Kinder'/],
  ];
  for (const [call, code, message] of cases) throws(call, code, message);
  assert.equal(hyphenator.hyphenate('Kinder\uD83D\uDE00', {hyphen: '-'}), 'Kin-der\uD83D\uDE00');
  hyphenator.close();
  hyphenator.close();
  for (const call of ['hyphenate', 'breaks', 'hyphenateHTML']) {
    throws(() => hyphenator[call]('Kinder'), 'closed', /the builtin hyphenator is closed/);
  }
});

test('a refused allocation under a memory limit', async () => {
  await rejects(load({set: 'de-1996', memoryLimit: 3 << 20}), 'no-memory', /de-1996 does not load: .*memory/);
  const hyphenator = await load({set: 'builtin', memoryLimit: 8 << 20});
  const long = 'Silbentrennung '.repeat(400000);
  throws(() => hyphenator.hyphenate(long), 'no-memory', /memory/);
  throws(() => hyphenator.hyphenateHTML(`<p>${long}</p>`), 'no-memory', /memory/);
  assert.equal(hyphenator.hyphenate('Kinder', {hyphen: '-'}), 'Kin-der', 'the hyphenator serves on');
});
