// hyphenateElements, observe and unhyphenate in headless Chromium, on the
// real package and its sets. In the tables ~ stands for U+00AD, in the
// page's markup (the author's &shy;) and in the expected result; style
// attributes are left out of the comparison (hyphens: manual has a test of
// its own).

import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { startBrowser, webFolder } from './browser.mjs';

let session, page;
before(async () => {
  session = await startBrowser();
  page = await session.open();
});
after(() => session?.close());

// Sets body's markup, runs hyphenateElements(root, options) (root a
// selector, or the body) and gives the body's markup after it.
function hyphenateBody(markup, options = {}, root = null) {
  return page.evaluate(
    async (markup, options, root) => {
      const syllabix = await import('/src/index.js');
      document.body.innerHTML = markup.replaceAll('~', '&shy;');
      await syllabix.hyphenateElements(root ?? document.body, { force: true, ...options });
      return document.body.innerHTML.replaceAll('\u00AD', '~').replace(/ style="[^"]*"/g, '');
    },
    markup,
    options,
    root,
  );
}

// [what, markup, expected, options, root]
const cases = [
  ['lang de', '<p lang="de">Zucker</p>', '<p lang="de">Zu~cker</p>'],
  ['lang de-DE', '<p lang="de-DE">Zucker</p>', '<p lang="de-DE">Zu~cker</p>'],
  ['lang de-AT', '<p lang="de-AT">Zucker</p>', '<p lang="de-AT">Zu~cker</p>'],
  ['lang de-CH is de-ch-1901', '<p lang="de-CH">Strasse Zucker</p>', '<p lang="de-CH">Stras~se Zucker</p>'],
  ['lang de-1901', '<p lang="de-1901">Strasse Zucker</p>', '<p lang="de-1901">Stra~sse Zucker</p>'],
  ['xml:lang', '<p xml:lang="de">Zucker</p>', '<p xml:lang="de">Zu~cker</p>'],
  ['xml:lang before lang', '<p lang="en" xml:lang="de">Zucker</p>', '<p lang="en" xml:lang="de">Zu~cker</p>'],
  [
    'the nearest lang',
    '<div lang="de"><p lang="en">Zucker</p><p>Zucker <i lang="fr">Zucker</i></p></div>',
    '<div lang="de"><p lang="en">Zucker</p><p>Zu~cker <i lang="fr">Zucker</i></p></div>',
  ],
  ['an empty lang is no German', '<div lang="de"><p lang="">Zucker</p></div>', '<div lang="de"><p lang="">Zucker</p></div>'],
  ['no lang: untouched', '<p>Zucker</p>', '<p>Zucker</p>'],
  ['no lang, options.language', '<p>Zucker <b lang="en">Zucker</b></p>', '<p>Zu~cker <b lang="en">Zucker</b></p>', { language: 'de' }],
  ['the root takes its ancestors\' lang', '<div lang="de-1901"><p id="r">Strasse</p></div>', '<div lang="de-1901"><p id="r">Stra~sse</p></div>', {}, '#r'],
  [
    'code and its kin',
    '<div lang="de"><code>Zucker</code><pre>Zucker</pre><kbd>Zucker</kbd><samp>Zucker</samp><var>Zucker</var>' +
      '<textarea>Zucker</textarea><math><mi>Zucker</mi></math><svg><text>Zucker</text></svg><code><b>Zucker</b></code> Zucker</div>',
    '<div lang="de"><code>Zucker</code><pre>Zucker</pre><kbd>Zucker</kbd><samp>Zucker</samp><var>Zucker</var>' +
      '<textarea>Zucker</textarea><math><mi>Zucker</mi></math><svg><text>Zucker</text></svg><code><b>Zucker</b></code> Zu~cker</div>',
  ],
  [
    'raw text: script, style, title, noscript, xmp',
    '<div lang="de"><script>// Zucker</script><style>/* Zucker */</style><title>Zucker</title><noscript>Zucker</noscript><xmp>Zucker</xmp></div>',
    '<div lang="de"><script>// Zucker</script><style>/* Zucker */</style><title>Zucker</title><noscript>Zucker</noscript><xmp>Zucker</xmp></div>',
  ],
  [
    'class donthyphenate on an ancestor',
    '<div lang="de"><div class="x donthyphenate"><p>Zucker <b>Zucker</b></p></div><p>Zucker</p></div>',
    '<div lang="de"><div class="x donthyphenate"><p>Zucker <b>Zucker</b></p></div><p>Zu~cker</p></div>',
  ],
  ['a root inside donthyphenate', '<div lang="de" class="donthyphenate"><p id="r">Zucker</p></div>', '<div lang="de" class="donthyphenate"><p id="r">Zucker</p></div>', {}, '#r'],
  ['the author\'s soft hyphens kept', '<p lang="de">Silben~trennung Zucker</p>', '<p lang="de">Silben~trennung Zu~cker</p>'],
  ['markup ends a word', '<p lang="de">Silben<b>tren</b>nung</p>', '<p lang="de">Sil~ben<b>tren</b>nung</p>'],
  [
    'links whole',
    '<p lang="de">https://www.zucker.de/Zucker Zucker@zucker.de Zucker</p>',
    '<p lang="de">https://www.zucker.de/Zucker Zucker@zucker.de Zu~cker</p>',
  ],
  ['options handed on', '<p lang="de">Zucker Wassermelone</p>', '<p lang="de">Zucker Was|ser|me|lo|ne</p>', { leftMin: 3, hyphen: '|' }],
  ['a selector', '<p lang="de" class="h">Zucker</p><p lang="de">Zucker</p>', '<p lang="de" class="h">Zu~cker</p><p lang="de">Zucker</p>', {}, '.h'],
];

test('hyphenateElements: the table of cases', async (t) => {
  for (const [what, markup, expected, options, root] of cases) {
    await t.test(what, async () => assert.equal(await hyphenateBody(markup, options, root), expected));
  }
});

test('hyphens: manual on the elements changed, and unhyphenate puts back the page', async () => {
  const markup = '<div lang="de"><p style="color: red;">Zucker Silben&shy;trennung</p><p style="hyphens: auto;">Zucker</p><p>Tee</p></div>';
  const result = await page.evaluate(async (markup) => {
    const syllabix = await import('/src/index.js');
    document.body.innerHTML = markup;
    const original = document.body.innerHTML;
    const { changed } = await syllabix.hyphenateElements(document.body, { force: true });
    const hyphens = [...document.querySelectorAll('div, p')].map((e) => e.style.hyphens);
    const again = (await syllabix.hyphenateElements(document.body, { force: true, hyphen: '|' })).changed;
    const restored = syllabix.unhyphenate(document.body);
    return { changed, hyphens, again, restored, same: document.body.innerHTML === original, markup: document.body.innerHTML };
  }, markup);
  assert.deepEqual(result.hyphens, ['', 'manual', 'manual', '']);
  assert.equal(result.changed, 2);
  assert.equal(result.again, 0, 'a text hyphenated before is not hyphenated again');
  assert.equal(result.restored, 2);
  assert.ok(result.same, result.markup);
});

test('by default it runs where the browser has no German hyphenation (Chromium on Linux has none)', async () => {
  const result = await page.evaluate(async () => {
    const syllabix = await import('/src/index.js');
    document.body.innerHTML = '<p lang="de" style="width: 3em">Silbentrennungsalgorithmus</p>';
    return (await syllabix.hyphenateElements('p')).changed;
  });
  assert.equal(result, 1);
});

test('the observer hyphenates what comes later, once, passes over unhyphenate, and stops on disconnect', async () => {
  const result = await page.evaluate(async () => {
    const syllabix = await import('/src/index.js');
    const settle = () => new Promise((done) => setTimeout(done, 50));
    // A loader whose hyphenator counts its calls.
    let calls = 0;
    const load = async (set) => {
      const hyphenator = await syllabix.load({ set });
      return { hyphenate: (text, options) => (calls++, hyphenator.hyphenate(text, options)) };
    };
    document.body.innerHTML = '<div lang="de"><p>Zucker</p></div>';
    const div = document.querySelector('div');
    const { disconnect } = await syllabix.hyphenateElements(div, { force: true, observe: true, load });
    const steps = [];
    const step = async (change) => {
      change();
      await settle();
      steps.push([div.innerHTML.replaceAll('\u00AD', '~').replace(/ style="[^"]*"/g, ''), calls]);
    };
    await step(() => div.insertAdjacentHTML('beforeend', '<p>Silbentrennung <code>Zucker</code></p>'));
    await step(() => (div.lastChild.firstChild.data = 'Wassermelone '));
    await step(() => div.append('Zucker'));
    await step(() => syllabix.unhyphenate(div));
    disconnect();
    await step(() => div.append(' Zucker'));
    return steps;
  });
  assert.deepEqual(result, [
    ['<p>Zu~cker</p><p>Sil~ben~tren~nung <code>Zucker</code></p>', 2],
    ['<p>Zu~cker</p><p>Was~ser~me~lo~ne <code>Zucker</code></p>', 3],
    ['<p>Zu~cker</p><p>Was~ser~me~lo~ne <code>Zucker</code></p>Zu~cker', 4],
    ['<p>Zucker</p><p>Wassermelone <code>Zucker</code></p>Zucker', 4],
    ['<p>Zucker</p><p>Wassermelone <code>Zucker</code></p>Zucker Zucker', 4],
  ]);
});

test('a tree nested deeper than the call stack goes', async () => {
  const result = await page.evaluate(async () => {
    const syllabix = await import('/src/index.js');
    document.body.innerHTML = '<div lang="de"></div>';
    let inner = document.body.firstChild;
    for (let depth = 0; depth < 50000; depth++) inner = inner.appendChild(document.createElement('span'));
    inner.textContent = 'Zucker';
    await syllabix.hyphenateElements(document.body, { force: true });
    const text = inner.textContent;
    document.body.replaceChildren();
    return text;
  });
  assert.equal(result, 'Zu\u00ADcker');
});

test('a detached element or a bad root gives a SyllabixError', async () => {
  const result = await page.evaluate(async () => {
    const syllabix = await import('/src/index.js');
    const outcome = async (call) => {
      try {
        await call();
        return 'no error';
      } catch (error) {
        return [error instanceof syllabix.SyllabixError, error.code];
      }
    };
    const detached = document.createElement('p');
    detached.lang = 'de';
    detached.textContent = 'Zucker';
    return [
      await outcome(() => syllabix.hyphenateElements(detached, { force: true })),
      await outcome(() => syllabix.observe(detached)),
      await outcome(() => syllabix.hyphenateElements(42)),
      detached.textContent,
    ];
  });
  assert.deepEqual(result, [[true, 'detached'], [true, 'detached'], [true, 'bad-root'], 'Zucker']);
});

test('a set that does not load rejects, and a later call loads it again', async () => {
  const result = await page.evaluate(async () => {
    const syllabix = await import('/src/index.js');
    document.body.innerHTML = '<p lang="de">Zucker</p>';
    let tries = 0;
    const load = async (set) => {
      if (tries++ === 0) throw new syllabix.SyllabixError('bad-set', 'refused');
      return syllabix.load({ set });
    };
    const first = await syllabix.hyphenateElements('p', { force: true, load }).then(() => 'no error', (e) => e.code);
    const second = (await syllabix.hyphenateElements('p', { force: true, load })).changed;
    return [first, second, tries];
  });
  assert.deepEqual(result, ['bad-set', 1, 2]);
});

test('the preload hints of README.md name every file a page fetches to hyphenate, and no other', async () => {
  const readme = await readFile(`${webFolder}README.md`, 'utf8');
  const hinted = [...readme.matchAll(/<link rel="(?:module)?preload" href="\/node_modules\/syllabix(\/[^"]+)"/g)].map((m) => m[1]);
  const tab = await session.open();
  const fetched = [];
  tab.on('request', (request) => fetched.push(new URL(request.url()).pathname));
  await tab.evaluate(async () => {
    document.body.innerHTML = '<p lang="de">Zucker</p>';
    const syllabix = await import('/src/index.js');
    await syllabix.hyphenateElements('p', { force: true });
  });
  await tab.close();
  assert.deepEqual(fetched.filter((path) => path !== '/favicon.ico').sort(), hinted.sort());
});
