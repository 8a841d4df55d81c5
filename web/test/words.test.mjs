// Every word of the German word lists, one call each, and each list as one
// text: the package's breaks are the native tool's, byte for byte.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {load} from '../src/index.js';
import {dataFile, native} from './native.mjs';

const lists = [
  ['/usr/share/dict/ngerman', 'wngerman', 'de-1996'],
  ['/usr/share/dict/ogerman', 'wogerman', 'de-1901'],
  ['/usr/share/dict/ngerman', 'wngerman', 'builtin'],
];

for (const [path, debianPackage, set] of lists) {
  test(`${path} through ${set} as the native tool`, async () => {
    const words = dataFile(path, debianPackage);
    const expected = native(['--set', set, '-c', '\u00AD'], words);
    const hyphenator = await load({set});
    assert.equal(hyphenator.hyphenate(words), expected, 'the list as one text');
    const lines = words.split('\n');
    const expectedLines = expected.split('\n');
    let differing = 0;
    for (let k = 0; k < lines.length; k++) {
      const word = lines[k];
      const byCall = hyphenator.hyphenate(word);
      const byBreaks = word.length === 0 ? expectedLines[k] : joined(word, hyphenator.breaks(word));
      if (byCall !== expectedLines[k] || byBreaks !== expectedLines[k]) {
        if (++differing <= 5) assert.fail(`${word}: ${byCall} and ${byBreaks}, not ${expectedLines[k]}`);
      }
    }
    assert.equal(differing, 0);
    hyphenator.close();
  });
}

function joined(word, offsets) {
  let from = 0;
  let out = '';
  for (const offset of offsets) {
    out += word.slice(from, offset) + '\u00AD';
    from = offset;
  }
  return out + word.slice(from);
}
