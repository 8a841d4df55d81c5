// Syllabix's npm package (web/, de-1996) beside Hyphenopoly 6.1.0, the npm
// package hyphen (de-1996, TeX's patterns) and hypher (hyphenation.de), in
// one Node process, the rounds interleaved: in each round every library
// does each measure once, in an order that turns, on an instance made for
// the round (Hyphenopoly's module imported afresh, so that its word cache
// starts empty). Start-up is timed apart and left out of the measures:
//   text:  10 MB of German prose (fortunes-de, repeated), one call;
//   words: every word of ngerman, one call each, cold (no word seen before).
// Each library at its minimums of 2 and 2 and with the soft hyphen; the
// shortest word it takes (hyphen 1, Hyphenopoly 2, hypher 1). The medians
// are printed with their ratio to Syllabix's (the module with SIMD, which
// Node takes; syllabix-plain is the one without), and the share of
// ngerman's words whose breaks differ from Syllabix's.
//
//   bash bench/web/run_node_benchmark.sh [ROUNDS]
import {readFileSync, readdirSync} from 'node:fs';
import {createRequire} from 'node:module';
import {performance} from 'node:perf_hooks';

import {load} from '../../../web/src/index.js';

const require = createRequire(import.meta.url);
const rounds = Number(process.argv[2] ?? 5);
const soft = '\u00AD';

const words = readFileSync('/usr/share/dict/ngerman', 'utf8').split('\n').filter((word) => word.length > 0);
const fortunes = '/usr/share/games/fortunes/de/';
let prose = readdirSync(fortunes).filter((name) => !/\.(dat|u8)$/.test(name))
  .map((name) => readFileSync(fortunes + name, 'utf8')).join('\n');
const seed = prose;
while (prose.length < 10e6) prose += seed;
prose = prose.slice(0, 10e6);

// Each library: make() gives a function of a text, timed apart as start-up.
let hyphenopolyRound = 0;
const libraries = {
  syllabix: async () => {
    const hyphenator = await load({set: 'de-1996'});
    return (text) => hyphenator.hyphenate(text);
  },
  // The module for engines without WebAssembly SIMD.
  'syllabix-plain': async () => {
    const hyphenator = await load({set: 'de-1996', simd: false});
    return (text) => hyphenator.hyphenate(text);
  },
  hyphenopoly: async () => {
    const {default: hyphenopoly} = await import(`hyphenopoly/hyphenopoly.module.js?round=${hyphenopolyRound++}`);
    const hyphenator = hyphenopoly.config({
      require: ['de'], hyphen: soft, leftmin: 2, rightmin: 2, minWordLength: 2, sync: true,
      loaderSync: (file, patterns) => readFileSync(new URL(file, patterns)),
    });
    return hyphenator.get('de');
  },
  hyphen: async () => {
    const {hyphenateSync} = require('hyphen/de-1996');
    return (text) => hyphenateSync(text, {hyphenChar: soft, minWordLength: 1});
  },
  hypher: async () => {
    const Hypher = require('hypher');
    const hypher = new Hypher(require('hyphenation.de'));
    return (text) => hypher.hyphenateText(text, 1).replaceAll('\u00AD', soft);
  },
};
const names = Object.keys(libraries);

const measures = {
  text: (hyphenate) => hyphenate(prose).length,
  words: (hyphenate) => {
    let letters = 0;
    for (const word of words) letters += hyphenate(word).length;
    return letters;
  },
};

const times = {startup: {}, text: {}, words: {}};
for (const table of Object.values(times)) for (const name of names) table[name] = [];

for (let round = 0; round < rounds; round++) {
  for (let k = 0; k < names.length; k++) {
    const name = names[(round + k) % names.length];
    for (const measure of Object.keys(measures)) {
      let started = performance.now();
      const hyphenate = await libraries[name]();
      times.startup[name].push(performance.now() - started);
      started = performance.now();
      measures[measure](hyphenate);
      times[measure][name].push(performance.now() - started);
    }
  }
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

console.log(`Node ${process.version}, ${rounds} rounds interleaved; medians in ms, and each one's time over Syllabix's`);
console.log(`text: ${(prose.length / 1e6).toFixed(0)} MB of German prose in one call; ` +
  `words: ${words.length} ngerman words, one call each, cold`);
for (const measure of ['startup', 'text', 'words']) {
  const ours = median(times[measure].syllabix);
  const row = names.map((name) => {
    const time = median(times[measure][name]);
    return `${name} ${time.toFixed(1)}${name === 'syllabix' ? '' : ` (${(time / ours).toFixed(2)}x)`}`;
  });
  console.log(`${measure.padEnd(8)} ${row.join(', ')}`);
}

// The share of words whose breaks differ from Syllabix's.
const made = {};
for (const name of names) made[name] = await libraries[name]();
const differing = {};
for (const name of names.slice(1)) differing[name] = 0;
for (const word of words) {
  const ours = made.syllabix(word);
  for (const name of names.slice(1)) if (made[name](word) !== ours) differing[name]++;
}
console.log(`ngerman words whose breaks differ from Syllabix's (de-1996): ` +
  names.slice(1).map((name) => `${name} ${(100 * differing[name] / words.length).toFixed(2)}%`).join(', '));
