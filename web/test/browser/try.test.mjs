// The try page in headless Chromium: a pasted text and a pasted page come
// out hyphenated in the column, the markers show every break, the chosen
// set and minimums are used, Copy gives the result; a screenshot of the
// page goes to build/web/try.png.

import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir, readFile } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import { startBrowser } from './browser.mjs';

const screenshot = fileURLToPath(new URL('../../../build/web/try.png', import.meta.url));
let session, page;
before(async () => {
  session = await startBrowser();
  await session.browser.defaultBrowserContext().overridePermissions(session.url, ['clipboard-read', 'clipboard-write']);
  page = await session.open('/try/');
  await page.setViewport({ width: 1000, height: 700 });
});
after(() => session?.close());

// Sets the controls (id -> value; a checkbox takes a boolean) and waits for
// the page to show the outcome.
async function choose(controls) {
  await page.evaluate((controls) => {
    document.getElementById('status').textContent = '';
    for (const [id, value] of Object.entries(controls)) {
      const control = document.getElementById(id);
      if (control.type === 'checkbox') control.checked = value;
      else control.value = value;
      control.dispatchEvent(new Event('input'));
    }
  }, controls);
  await page.waitForFunction(() => document.getElementById('status').textContent !== '');
  return page.evaluate(() => ({
    status: document.getElementById('status').textContent,
    result: document.getElementById('result').value,
    column: document.getElementById('column').textContent,
    marks: document.querySelectorAll('#column .mark').length,
    frame: document.querySelector('#column iframe')?.srcdoc ?? null,
  }));
}

test('a text: hyphenated in the column, with the set and minimums chosen', async () => {
  const shown = await choose({ mode: 'text', set: 'de-1996', leftMin: 2, source: 'Zucker und Wassermelone' });
  assert.equal(shown.result, 'Zu\u00ADcker und Was\u00ADser\u00ADme\u00ADlo\u00ADne');
  assert.equal(shown.column, shown.result);
  assert.match(shown.status, /^de-1996: 5 breaks/);
  const old = await choose({ set: 'de-1901', leftMin: 3 });
  assert.equal(old.result, 'Zucker und Was\u00ADser\u00ADme\u00ADlo\u00ADne');
});

test('the markers show every break', async () => {
  const shown = await choose({ set: 'de-1996', leftMin: 2, markers: true });
  assert.equal(shown.marks, 5);
  assert.equal(shown.column, 'Zu·cker und Was·ser·me·lo·ne');
  assert.equal(shown.result, 'Zu\u00ADcker und Was\u00ADser\u00ADme\u00ADlo\u00ADne', 'the result keeps soft hyphens');
});

test('a page: hyphenated by lang, shown in a frame', async () => {
  const shown = await choose({ mode: 'html', markers: false, source: '<p>Zucker <code>Zucker</code> <span lang="en">Zucker</span></p>' });
  assert.equal(shown.result, '<p>Zu\u00ADcker <code>Zucker</code> <span lang="en">Zucker</span></p>');
  assert.equal(shown.frame, shown.result);
  const marked = await choose({ markers: true });
  assert.equal(marked.frame, '<p>Zu<span class="mark">·</span>cker <code>Zucker</code> <span lang="en">Zucker</span></p>');
});

test('Copy puts the result on the clipboard', async () => {
  await choose({ mode: 'text', source: 'Silbentrennung' });
  await page.click('#copy');
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), 'Sil\u00ADben\u00ADtren\u00ADnung');
});

test('a screenshot of the page, a narrow column of a longer text', async () => {
  const text = 'Die Silbentrennung richtet sich nach Sprechsilben. Donaudampfschifffahrt und Rückwärtsgang ' +
    'trennen sich ohne Mühe; Wassermelonen und Zuckerrüben auch.';
  const shown = await choose({ mode: 'text', source: text, markers: false, width: 9 });
  assert.ok(shown.result.split('\u00AD').length > 10, shown.result);
  await mkdir(new URL('.', `file://${screenshot}`), { recursive: true });
  await page.screenshot({ path: screenshot });
  const png = await readFile(screenshot);
  assert.equal(png.subarray(1, 4).toString(), 'PNG');
  assert.ok(png.length > 10000, `${png.length} bytes`);
});
