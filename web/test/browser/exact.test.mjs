// Exactness in Chromium: every word of Debian's ngerman (de-1996) and
// ogerman (de-1901) lists, one hyphenate call each in the page, as the
// native tool hyphenates the list, and the test pages through
// hyphenateHTML as --html writes them, and through hyphenateElements as
// Chromium reads the page --html writes (test/native.mjs: $SYLLABIX_TOOL, or
// the tree's native build).

import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { startBrowser } from './browser.mjs';
import { dataFile, native, top } from '../native.mjs';

// [list, its Debian package, set]
const lists = [
  ['ngerman', 'wngerman', 'de-1996'],
  ['ogerman', 'wogerman', 'de-1901'],
];

const pageFolder = `${top}tests/data/html/`;
const nativePages = `${top}build/web/native-pages/`;

let session, page;
before(async () => {
  mkdirSync(nativePages, { recursive: true });
  session = await startBrowser({ mounts: { '/dict/': '/usr/share/dict/', '/pages/': pageFolder, '/native-pages/': nativePages } });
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
  const pages = readdirSync(pageFolder).map((name) => [name, readFileSync(pageFolder + name, 'utf8')]);
  const actual = await page.evaluate(async (pages) => {
    const syllabix = await import('/src/index.js');
    const hyphenator = await syllabix.load({ set: 'de-1996' });
    return pages.map(([, page]) => hyphenator.hyphenateHTML(page, { hyphen: '&shy;' }));
  }, pages);
  pages.forEach(([name, page], i) => {
    assert.equal(actual[i], native(['--html', '--set', 'de-1996', '-c', '&shy;'], page), name);
  });
});

// The text nodes of the page at path once loaded, in order; with
// hyphenate, after hyphenateElements over the document with the tool's
// reading: one set for every German lang, undeclared text German.
async function textsOf(path, hyphenate) {
  const tab = await session.open(path);
  try {
    return await tab.evaluate(async (hyphenate) => {
      if (hyphenate) {
        const syllabix = await import('/src/index.js');
        const load = () => syllabix.load({ set: 'de-1996' });
        await syllabix.hyphenateElements(document, { force: true, language: 'de', load });
      }
      const texts = [];
      const walker = document.createTreeWalker(document, NodeFilter.SHOW_TEXT);
      for (let text = walker.nextNode(); text; text = walker.nextNode()) texts.push(text.data);
      return texts;
    }, hyphenate);
  } finally {
    await tab.close();
  }
}

// Text that a page's script writes once it is loaded: the tool never sees
// it, hyphenateElements does. [page, text as the script writes it, hyphenated]
const scriptWritten = [
  ['grenzfaelle.html', 'Kinderspielplatz', 'Kin~der~spiel~platz'],
  [
    'zitate.html',
    'Ausgewählt von der Redaktion. Verbesserungsvorschläge bitte an die Redaktion.',
    'Aus~ge~wählt von der Re~dak~ti~on. Ver~bes~se~rungs~vor~schlä~ge bit~te an die Re~dak~ti~on.',
  ],
];

// Text that the tree moves out of another language after the tool, which
// streams, has written it: the tool gives it no break, the DOM has it in
// German. [page, text, which occurrence of it, hyphenated]
const movedAfterWriting = [
  ['verschachtelung.html', 'Understanding', 2, 'Un~der~stan~ding'],
];

test('the test pages through hyphenateElements as Chromium reads --html', async () => {
  for (const name of readdirSync(pageFolder)) {
    writeFileSync(nativePages + name, native(['--html', '--set', 'de-1996', '-c', '\u00AD'], readFileSync(pageFolder + name)));
    const seen = new Map();
    const expected = (await textsOf(`/native-pages/${name}`, false)).map((text) => {
      const written = scriptWritten.find(([page, before]) => page === name && text === before);
      if (written) return written[2].replaceAll('~', '\u00AD');
      seen.set(text, (seen.get(text) ?? 0) + 1);
      const moved = movedAfterWriting.find(([page, before, occurrence]) =>
        page === name && text === before && seen.get(text) === occurrence);
      return moved ? moved[3].replaceAll('~', '\u00AD') : text;
    });
    assert.ok(expected.join('').includes('\u00AD'), `${name} gets breaks`);
    assert.deepEqual(await textsOf(`/pages/${name}`, true), expected, name);
  }
});
