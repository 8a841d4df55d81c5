// The options, one case a line: the call, its options and the result,
// with '-' as the hyphen unless the case says otherwise.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {load, setForLanguage, setNames} from '../src/index.js';

const hyphenator = await load({set: 'de-1996'});
const bounded = new Map();
const boundedBreaks = new Map();
const boundedPages = new Map();

const cases = [
  // [call, input, options, expected]
  ['hyphenate', 'Silbentrennung', {}, 'Sil-ben-tren-nung'],
  ['hyphenate', 'Silbentrennung', {hyphen: undefined}, 'Sil\u00ADben\u00ADtren\u00ADnung'],
  ['hyphenate', 'Silbentrennung', {hyphen: '&shy;'}, 'Sil&shy;ben&shy;tren&shy;nung'],
  ['hyphenate', 'Silbentrennung', {hyphen: '\u{1F600}'}, 'Sil\u{1F600}ben\u{1F600}tren\u{1F600}nung'],
  ['hyphenate', 'Silbentrennung', {leftMin: 4, rightMin: 5}, 'Silben-trennung'],
  ['hyphenate', 'Silbentrennung Kinder', {minWordLength: 7}, 'Sil-ben-tren-nung Kinder'],
  ['hyphenate', 'Urinstinkt urinstinkt', {exceptions: ['Ur-instinkt']}, 'Ur-instinkt ur-instinkt'],
  ['hyphenate', 'URINSTINKT', {exceptions: {urinstinkt: 'Urin-stinkt'}}, 'URIN-STINKT'],
  ['hyphenate', 'Silbentrennung', {exceptions: ['Silbentrennung']}, 'Silbentrennung'],
  // A listed word takes its breaks where the text is hyphenated, whether
  // the set breaks it or not: too short for the minimums, never broken by
  // the patterns, or with minimums that leave no word a break.
  ['hyphenate', 'Uhu uhu Uhus', {exceptions: ['U-hu']}, 'U-hu u-hu Uhus'],
  ['hyphenate', 'Schrift Schriften', {exceptions: ['Schr-ift']}, 'Schr-ift Schrif-ten'],
  ['hyphenate', 'Uhu Silbentrennung', {exceptions: ['U-hu'], leftMin: 30, rightMin: 30}, 'U-hu Silbentrennung'],
  ['hyphenate', 'Uhu Silbentrennung', {exceptions: ['U-hu'], minWordLength: 4}, 'Uhu Sil-ben-tren-nung'],
  // ... and not where the text gets no breaks: links, or a word with soft hyphens.
  ['hyphenate', 'www.Uhu.de Uhu Kinder@Uhu.de', {exceptions: ['U-hu']}, 'www.Uhu.de U-hu Kinder@Uhu.de'],
  ['hyphenate', 'U\u00ADhu Uhu', {exceptions: ['Uh-u']}, 'U\u00ADhu Uh-u'],
  ['hyphenate', 'Mail an Kinder@Silbentrennung.de', {}, 'Mail an Kinder@Silbentrennung.de'],
  ['hyphenate', 'https://Silbentrennung.de Silbentrennung', {}, 'https://Silbentrennung.de Sil-ben-tren-nung'],
  ['hyphenate', 'www.Silbentrennung.de', {keepLinks: false}, 'www.Sil-ben-tren-nung.de'],
  ['hyphenate', 'Sil\u00ADbentrennung Kinder', {}, 'Sil\u00ADbentrennung Kin-der'],
  ['hyphenate', 'STRAẞENBAHN Straßenbahn', {}, 'STRA-ẞEN-BAHN Stra-ßen-bahn'],
  ['hyphenate', 'Kinder€Hunde 😀Kinder', {}, 'Kin-der€Hun-de 😀Kin-der'],
  ['hyphenate', '', {}, ''],
  ['hyphenate', 'Kinder', {cache: bounded}, 'Kin-der'],
  ['breaks', 'Silbentrennung', {}, [3, 6, 10]],
  ['breaks', 'Silbentrennung', {leftMin: 4, rightMin: 5}, [6]],
  ['breaks', 'Urinstinkt', {exceptions: ['Ur-instinkt']}, [2]],
  ['breaks', 'Uhu', {exceptions: ['U-hu']}, [1]],
  ['breaks', 'Kinder', {minWordLength: 7}, []],
  ['breaks', '😀Kinder', {}, [5]],
  ['breaks', 'Kinder', {cache: boundedBreaks}, [3]],
  ['breaks', 'Kinder', {cache: boundedBreaks}, [3]],
  ['hyphenateHTML', '<p title="Kinder">Kinder</p>', {}, '<p title="Kinder">Kin-der</p>'],
  ['hyphenateHTML', '<p>Kinder</p>', {hyphen: undefined}, '<p>Kin\u00ADder</p>'],
  ['hyphenateHTML', '<p>Kinder</p>', {cache: boundedPages}, '<p>Kin-der</p>'],
  ['hyphenateHTML', '<p>Kinder</p>', {cache: boundedPages}, '<p>Kin-der</p>'],
  ['hyphenateHTML', '<p lang="en">Kinder</p><code>Kinder</code>', {}, '<p lang="en">Kinder</p><code>Kinder</code>'],
  ['hyphenateHTML', '<p>Urinstinkt <b>Urinstinkt</b></p>', {exceptions: ['Ur-instinkt']},
    '<p>Ur-instinkt <b>Ur-instinkt</b></p>'],
  ['hyphenateHTML', '<p title="Uhu">Uhu <code>Uhu</code> <!-- Uhu --></p><p lang="en">Uhu</p>', {exceptions: ['U-hu']},
    '<p title="Uhu">U-hu <code>Uhu</code> <!-- Uhu --></p><p lang="en">Uhu</p>'],
  ['hyphenateHTML', '<code class="Code">Code</code> Code', {exceptions: ['Co-de']}, '<code class="Code">Code</code> Co-de'],
  ['hyphenateHTML', '<p class="Silbentrennung">Silbentrennung Kinder</p>', {minWordLength: 7},
    '<p class="Silbentrennung">Sil-ben-tren-nung Kinder</p>'],
];

test('the options table', () => {
  for (const [call, input, options, expected] of cases) {
    const given = 'hyphen' in options ? options : {hyphen: '-', ...options};
    assert.deepEqual(hyphenator[call](input, given), expected, `${call}(${input}, ${JSON.stringify(options)})`);
  }
  assert.equal(bounded.get('Kinder'), 'Kin-der', 'the cache was filled');
  assert.deepEqual(boundedBreaks.get('Kinder'), [3]);
  assert.equal(boundedPages.get('<p>Kinder</p>'), '<p>Kin-der</p>');
});

test('setForLanguage and setNames', () => {
  const tags = [['de', 'de-1996'], ['de-DE', 'de-1996'], ['de-AT', 'de-1996'], ['DE-ch', 'de-ch-1901'],
    ['de-1901', 'de-1901'], ['de-DE-1901', 'de-1901'], ['de-AT-1996', 'de-1996'], ['de-CH-1901', 'de-ch-1901'],
    ['de-Latn-DE', 'de-1996'], ['en', null], ['', null], [undefined, null], ['deu', null], ['en-DE', null]];
  for (const [tag, set] of tags) assert.equal(setForLanguage(tag), set, tag);
  assert.deepEqual(setNames, ['builtin', 'de-1901', 'de-1996', 'de-ch-1901']);
  assert.equal(hyphenator.set, 'de-1996');
});

test('the module with SIMD where the engine has it, the plain one when asked', async () => {
  const plain = await load({set: 'de-1996', simd: false});
  assert.equal(plain.simd, false);
  assert.equal(hyphenator.simd, process.env.SYLLABIX_SIMD !== '0', 'Node has SIMD');
  assert.equal(plain.hyphenate('Silbentrennung', {hyphen: '-'}), 'Sil-ben-tren-nung');
  plain.close();
});

test('a full cache drops its oldest entry', () => {
  const full = new Map(Array.from({length: 100000}, (_, k) => [`word${k}`, `word${k}`]));
  assert.equal(hyphenator.hyphenate('Kinder', {hyphen: '-', cache: full}), 'Kin-der');
  assert.equal(full.size, 100000);
  assert.ok(!full.has('word0') && full.get('Kinder') === 'Kin-der');
});
