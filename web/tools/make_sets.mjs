// Writes the named sets as the package loads them, one file a set, into
// OUT/sets: NAME.pat, each pattern of the set's table on a line of its
// own, in the order of the table. builtin's (engine/builtin_patterns.cpp)
// is Latin-1, the plug-in's pattern file; the TeX sets' (library/sets/)
// are UTF-8 lists that the importer reads with the set's own letters.
//
//   node web/tools/make_sets.mjs REPOSITORY OUT
import {readFileSync, writeFileSync, mkdirSync} from 'node:fs';
import {join} from 'node:path';

const [top, out] = process.argv.slice(2);
const tables = {
  'builtin': ['engine/builtin_patterns.cpp', 'latin1'],
  'de-1901': ['library/sets/de_1901.cpp', 'utf8'],
  'de-1996': ['library/sets/de_1996.cpp', 'utf8'],
  'de-ch-1901': ['library/sets/de_ch_1901.cpp', 'utf8'],
};

// The string literals of the table's initializer, with their octal escapes
// (Latin-1 bytes) read.
function patternsOf(source) {
  const body = source.slice(source.indexOf('= {'), source.lastIndexOf('};'));
  return [...body.matchAll(/"((?:[^"\\]|\\.)*)"/g)].map(([, literal]) =>
    literal.replace(/\\([0-7]{1,3}|.)/g, (escape, code) =>
      /^[0-7]+$/.test(code) ? String.fromCharCode(parseInt(code, 8)) : code));
}

mkdirSync(join(out, 'sets'), {recursive: true});
for (const [name, [file, encoding]] of Object.entries(tables)) {
  const patterns = patternsOf(readFileSync(join(top, file), 'latin1'));
  if (patterns.length < 1000) throw new Error(`${file}: only ${patterns.length} patterns read`);
  writeFileSync(join(out, 'sets', `${name}.pat`), Buffer.from(patterns.join('\n') + '\n', encoding));
}
