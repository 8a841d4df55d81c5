// Exactness in Chromium: every word of Debian's ngerman (de-1996) and
// ogerman (de-1901) lists, one hyphenate call each in the page, as the
// native tool hyphenates the list, and the test pages through
// hyphenateHTML as --html writes them (test/native.mjs: $SYLLABIX_TOOL, or
// the tree's native build).

import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { startBrowser } from './browser.mjs';
import { dataFile, native, top } from '../native.mjs';

// [list, its Debian package, set]
const lists = [
  ['ngerman', 'wngerman', 'de-1996'],
  ['ogerman', 'wogerman', 'de-1901'],
];

let session, page;
before(async () => {
  session = await startBrowser({ mounts: { '/dict/': '/usr/share/dict/' } });
  page = await session.open();
});
after(() => session?.close());

for (const [list, debianPackage, set] of lists) {
  test(`${list} with ${set}: every word as the native tool has it`, { timeout: 600000 }, async () => {
    const expected = native(['--set', set, '-c', '='], dataFile(`/usr/share/dict/${list}`, debianPackage)).split('\n');
    const actual = await page.evaluate(
      async (list, set) => {
        const syllabix = await import('/src/index.js');
        const hyphenator = await syllabix.load({ set });
        const words = (await (await fetch(`/dict/${list}`)).text()).split('\n');
        const out = words.map((word) => hyphenator.hyphenate(word, { hyphen: '=' }));
        hyphenator.close();
        return out;
      },
      list,
      set,
    );
    assert.ok(expected.length > 250000, `${expected.length} lines`);
    assert.equal(actual.length, expected.length);
    const differ = actual.flatMap((word, i) => (word === expected[i] ? [] : [`${expected[i]} != ${word}`]));
    assert.deepEqual(differ.slice(0, 20), [], `${differ.length} words differ`);
  });
}

test('the test pages through hyphenateHTML as --html', async () => {
  const folder = `${top}tests/data/html/`;
  const pages = readdirSync(folder).map((name) => [name, readFileSync(folder + name, 'utf8')]);
  const actual = await page.evaluate(async (pages) => {
    const syllabix = await import('/src/index.js');
    const hyphenator = await syllabix.load({ set: 'de-1996' });
    return pages.map(([, page]) => hyphenator.hyphenateHTML(page, { hyphen: '&shy;' }));
  }, pages);
  pages.forEach(([name, page], i) => {
    assert.equal(actual[i], native(['--html', '--set', 'de-1996', '-c', '&shy;'], page), name);
  });
});
