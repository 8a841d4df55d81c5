// createWorker in headless Chromium: the worker loads the same module and
// set, each call is a promise with the Hyphenator's answer, and errors come
// back as SyllabixError with their code.

import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { fileURLToPath } from 'node:url';
import { startBrowser } from './browser.mjs';

let session, page;
before(async () => {
  // The sets beside the test page too, for a url relative to the page.
  session = await startBrowser({ mounts: { '/test/browser/sets/': fileURLToPath(new URL('../../dist/sets/', import.meta.url)) } });
  page = await session.open();
});
after(() => session?.close());

test('the worker gives the Hyphenator\'s answers', async () => {
  const result = await page.evaluate(async () => {
    const syllabix = await import('/src/index.js');
    const { createWorker } = await import('/src/worker.js');
    const worker = await createWorker({ set: 'de-1901' });
    const local = await syllabix.load({ set: 'de-1901' });
    const text = 'Strasse und Wassermelone, https://www.wassermelone.de';
    const html = '<p>Wassermelone <code>Wassermelone</code></p>';
    const answers = await Promise.all([
      worker.hyphenate(text, { hyphen: '-' }),
      worker.breaks('Wassermelone'),
      worker.hyphenateHTML(html),
    ]);
    const expected = [local.hyphenate(text, { hyphen: '-' }), local.breaks('Wassermelone'), local.hyphenateHTML(html)];
    await worker.close();
    const closed = await worker.hyphenate(text).then(() => 'no error', (e) => [e instanceof syllabix.SyllabixError, e.code]);
    return { set: worker.set, answers, expected, closed };
  });
  assert.equal(result.set, 'de-1901');
  assert.deepEqual(result.answers, result.expected);
  assert.equal(result.answers[0], 'Stra-sse und Was-ser-me-lo-ne, https://www.wassermelone.de');
  assert.deepEqual(result.closed, [true, 'closed']);
});

test('errors come back with their code', async () => {
  const result = await page.evaluate(async () => {
    const syllabix = await import('/src/index.js');
    const { createWorker } = await import('/src/worker.js');
    const code = (promise) => promise.then(() => 'no error', (e) => [e instanceof syllabix.SyllabixError, e.code]);
    const worker = await createWorker({ set: 'de-1996', url: 'sets/de-1996.pack' });
    return {
      unknownSet: await code(createWorker({ set: 'xx' })),
      badText: await code(worker.hyphenate(42)),
      noWorkerFile: await code(createWorker({ workerUrl: '/no/such/worker.js' })),
      stillWorks: await worker.hyphenate('Zucker'),
    };
  });
  assert.deepEqual(result, {
    unknownSet: [true, 'unknown-set'],
    badText: [true, 'bad-text'],
    noWorkerFile: [true, 'closed'],
    stillWorks: 'Zu\u00ADcker',
  });
});
