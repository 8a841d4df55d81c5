// Pages and prose as the native tool writes them: the test pages through
// hyphenateHTML and --html, a book of fortunes through hyphenate.
import assert from 'node:assert/strict';
import {readdirSync, readFileSync} from 'node:fs';
import {test} from 'node:test';

import {load} from '../src/index.js';
import {dataFile, native, top} from './native.mjs';

const pages = `${top}tests/data/html/`;

test('the test pages through hyphenateHTML as --html', async () => {
  for (const set of ['de-1996', 'builtin']) {
    const hyphenator = await load({set});
    for (const name of readdirSync(pages)) {
      const page = readFileSync(pages + name, 'utf8');
      for (const hyphen of ['&shy;', '\u00AD', '<wbr>']) {
        assert.equal(hyphenator.hyphenateHTML(page, {hyphen}), native(['--html', '--set', set, '-c', hyphen], page),
          `${name} with ${set} and ${hyphen}`);
      }
    }
    hyphenator.close();
  }
});

test('prose through hyphenate as the tool', async () => {
  const prose = dataFile('/usr/share/games/fortunes/de/anekdoten', 'fortunes-de');
  const hyphenator = await load({set: 'de-1901'});
  assert.equal(hyphenator.hyphenate(prose, {hyphen: '-', keepLinks: false}),
    native(['--set', 'de-1901', '-c', '-'], prose));
  assert.equal(hyphenator.hyphenate(prose, {leftMin: 3, rightMin: 4}),
    native(['--set', 'de-1901', '-c', '\u00AD', '-l', '3', '-r', '4'], prose));
});
