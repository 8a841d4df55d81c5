// Syllabix beside Hyphenopoly 6.1.0 in headless Chromium, in one run: the
// bytes a German (de-1996) page downloads to hyphenate (the module and the
// set against Hyphenopoly's loader, engine and de.wasm, all gzip), and the
// time from navigation to a hyphenated DOM on a 100 KB German page,
// unthrottled and at 10 Mbit/s with 40 ms latency (DevTools network
// throttling). Each load is in a fresh browser context (empty cache); the
// rounds take the two in turn, the first of each round alternating. Served
// by the tests' server (gzip) on 127.0.0.1. The page is made from Debian's
// fortunes-de. Syllabix is loaded twice over: as the module alone, and with
// the preload hints web/README.md gives (the modules, the WebAssembly and
// the set fetched at once, not one level of imports after another). Prints
// medians and the ratios, and Syllabix's walk over the page alone
// (hyphenateElements again once the set is loaded).
//
//   cd bench/web/browser && npm ci && node run.mjs [ROUNDS]   (default 15)

import { launch } from 'puppeteer-core';
import { access, mkdir, readdir, readFile, writeFile } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import { serve } from '../../../web/test/browser/serve.mjs';

const here = (path) => fileURLToPath(new URL(path, import.meta.url));
const rounds = Number(process.argv[2] ?? 15);
const pageFolder = here('../../../build/web/bench/');
const fortunes = '/usr/share/games/fortunes/de';

// ---- The page: paragraphs of German fortunes, 100 KB ----

async function germanParagraphs(bytes) {
  const files = (await readdir(fortunes).catch(() => [])).filter((f) => f.endsWith('.u8')).sort();
  if (!files.length) throw new Error(`no fortunes in ${fortunes} (Debian package fortunes-de)`);
  const escape = (s) => s.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
  const paragraphs = [];
  let size = 0;
  for (const file of files) {
    for (const fortune of (await readFile(`${fortunes}/${file}`, 'utf8')).split(/^%$/m)) {
      const text = fortune.replace(/\s+/g, ' ').trim();
      if (text.length < 200 || /[<>]|http/.test(text)) continue;
      paragraphs.push(`<p>${escape(text)}</p>`);
      size += Buffer.byteLength(paragraphs.at(-1)) + 1;
      if (size >= bytes) return paragraphs.join('\n');
    }
  }
  throw new Error('fortunes-de holds less than the page needs');
}

const pageHead = (title, scripts) => `<!doctype html>
<html lang="de"><head><meta charset="utf-8"><title>${title}</title>
${scripts}
<style>body{width:30em;margin:auto;font:16px/1.5 serif}.hyphenate{text-align:justify;hyphens:auto;-webkit-hyphens:auto}</style>
</head><body><div class="hyphenate">`;
const pageFoot = '</div></body></html>\n';

const syllabixScript = `<script type="module">
import { hyphenateElements } from '/src/index.js';
hyphenateElements(document.body).then(() => { window.hyphenatedAt = performance.now(); }, (e) => { window.failed = String(e); });
</script>`;
const preloadHints = ['index.js', 'syllabix.js', 'dom.js']
  .map((file) => `<link rel="modulepreload" href="/src/${file}">`)
  .concat(['syllabix_wasm_simd.wasm', 'sets/de-1996.pack'].map((file) => `<link rel="preload" href="/dist/${file}" as="fetch" crossorigin>`))
  .join('\n');

const pages = {
  syllabix: pageHead('Syllabix', syllabixScript),
  'syllabix-hinted': pageHead('Syllabix', `${preloadHints}\n${syllabixScript}`),
  hyphenopoly: pageHead('Hyphenopoly', `<script src="/hyphenopoly/min/Hyphenopoly_Loader.js"></script>
<script>
Hyphenopoly.config({
  require: { de: 'Silbentrennungsalgorithmus' },
  paths: { maindir: '/hyphenopoly/min/', patterndir: '/hyphenopoly/min/patterns/' },
  setup: { selectors: { '.hyphenate': {} } },
  handleEvent: {
    hyphenopolyEnd: () => { window.hyphenatedAt = performance.now(); },
    error: (e) => { window.failed = String(e.msg ?? e); },
  },
});
</script>`),
};

// ---- One load ----

const throttles = {
  unthrottled: null,
  '10 Mbit/s, 40 ms': { offline: false, latency: 40, downloadThroughput: 10e6 / 8, uploadThroughput: 10e6 / 8 },
};

// Loads the page in a fresh context; gives the time to the hyphenated DOM,
// the bytes of the responses other than the page itself (their bodies as
// sent, gzip) and the soft hyphens the DOM holds then.
async function loadOnce(browser, url, throttle) {
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    const cdp = await page.createCDPSession();
    await cdp.send('Network.enable');
    await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
    if (throttle) await cdp.send('Network.emulateNetworkConditions', throttle);
    // The bodies as sent (gzip): content-length of each response.
    const files = [];
    cdp.on('Network.responseReceived', ({ type, response }) => {
      if (type === 'Document' || !response.url.startsWith('http')) return;
      const length = Object.entries(response.headers).find(([k]) => k.toLowerCase() === 'content-length');
      files.push({ url: new URL(response.url).pathname, bytes: Number(length?.[1] ?? NaN) });
    });
    await page.goto(url, { waitUntil: 'load' });
    await page.waitForFunction(() => window.hyphenatedAt !== undefined || window.failed !== undefined, { timeout: 60000 });
    const { time, failed, softHyphens } = await page.evaluate(() => ({
      time: window.hyphenatedAt,
      failed: window.failed,
      softHyphens: (document.body.textContent.match(/\u00AD/g) ?? []).length,
    }));
    if (failed) throw new Error(`${url}: ${failed}`);
    // Syllabix's walk alone: the breaks taken out and put in again, the set
    // loaded by then.
    const walk = !url.endsWith('/syllabix.html') ? null : await page.evaluate(async () => {
      const syllabix = await import('/src/index.js');
      syllabix.unhyphenate(document.body);
      const start = performance.now();
      await syllabix.hyphenateElements(document.body);
      return performance.now() - start;
    });
    return { time, softHyphens, files, walk };
  } finally {
    await context.close();
  }
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

// ---- The run ----

await access(here('../../../web/dist/syllabix_wasm.wasm')).catch(() => {
  throw new Error('no web/dist: build it first (bash tools/run_checks.sh web)');
});
await access(here('node_modules/hyphenopoly/min/Hyphenopoly.js')).catch(() => {
  throw new Error('no Hyphenopoly: npm ci in bench/web/browser first');
});
await mkdir(pageFolder, { recursive: true });
const body = await germanParagraphs(100 * 1024);
for (const [name, head] of Object.entries(pages)) await writeFile(`${pageFolder}${name}.html`, head + body + pageFoot);

const server = await serve(here('../../../web/'), {
  mounts: { '/hyphenopoly/': here('node_modules/hyphenopoly/'), '/bench/': pageFolder },
});
const browser = await launch({
  executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage'],
});
const results = {};
try {
  const names = Object.keys(pages);
  for (const [throttleName, throttle] of Object.entries(throttles)) {
    results[throttleName] = Object.fromEntries(names.map((n) => [n, []]));
    // A load of each first, not counted: Chromium's own start-up.
    for (const name of names) await loadOnce(browser, `${server.url}/bench/${name}.html`, throttle);
    for (let round = 0; round < rounds; round++) {
      const order = round % 2 ? [...names].reverse() : names;
      for (const name of order) results[throttleName][name].push(await loadOnce(browser, `${server.url}/bench/${name}.html`, throttle));
    }
  }
} finally {
  await browser.close();
  await server.close();
}

const pageBytes = Buffer.byteLength(body);
console.log(`page: ${(pageBytes / 1024).toFixed(0)} KB of German text in <p>, ${rounds} rounds interleaved, Chromium headless`);
const first = results.unthrottled;
for (const name of Object.keys(pages)) {
  const files = first[name][0].files;
  const total = files.reduce((sum, f) => sum + f.bytes, 0);
  console.log(`\n${name}: download ${(total / 1024).toFixed(1)} KB gzip, ${first[name][0].softHyphens} soft hyphens`);
  for (const f of files) console.log(`  ${f.url}  ${(f.bytes / 1024).toFixed(1)} KB`);
}
const download = (name) => first[name][0].files.reduce((sum, f) => sum + f.bytes, 0);
console.log(`\ndownload ratio syllabix/hyphenopoly: ${(download('syllabix') / download('hyphenopoly')).toFixed(2)}`);
for (const [throttleName, byName] of Object.entries(results)) {
  const time = (name) => median(byName[name].map((r) => r.time));
  const h = time('hyphenopoly');
  const shown = ['syllabix', 'syllabix-hinted'].map((name) => `${name} ${time(name).toFixed(0)} ms (${(time(name) / h).toFixed(2)})`);
  console.log(`time to a hyphenated DOM, ${throttleName}: ${shown.join(', ')}, hyphenopoly ${h.toFixed(0)} ms (medians; ratios over hyphenopoly)`);
}
const walks = Object.values(results).flatMap((byName) => byName.syllabix.map((r) => r.walk));
console.log(`syllabix's walk over the page alone, the set loaded: ${median(walks).toFixed(1)} ms (median)`);
