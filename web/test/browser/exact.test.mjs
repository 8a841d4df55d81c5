// Exactness in Chromium: every word of Debian's ngerman (de-1996) and
// ogerman (de-1901) lists, one hyphenate call each in the page, as the
// native tool hyphenates the list. The tool is $SYLLABIX_TOOL (run.sh
// passes the web stage's native build).

import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { startBrowser } from './browser.mjs';

const tool = process.env.SYLLABIX_TOOL;
const lists = [
  ['ngerman', 'de-1996'],
  ['ogerman', 'de-1901'],
];

let session, page;
before(async () => {
  session = await startBrowser({ mounts: { '/dict/': '/usr/share/dict/' } });
  page = await session.open();
});
after(() => session?.close());

for (const [list, set] of lists) {
  test(`${list} with ${set}: every word as the native tool has it`, { timeout: 600000 }, async () => {
    assert.ok(tool, 'SYLLABIX_TOOL names the native syllabix');
    const native = await promisify(execFile)(tool, ['--set', set, '-c', '=', '-f', `/usr/share/dict/${list}`], {
      maxBuffer: 1 << 28,
    });
    const expected = native.stdout.split('\n');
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
