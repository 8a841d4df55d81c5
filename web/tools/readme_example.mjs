// Runs the example of web/README.md where the package is installed: the
// first ```js block under "## Example", written to FOLDER/example.mjs and
// run there, must print the ```text block that follows it.
//
//   node web/tools/readme_example.mjs web/README.md FOLDER
import {execFileSync} from 'node:child_process';
import {readFileSync, writeFileSync} from 'node:fs';
import {join} from 'node:path';

const [readme, folder] = process.argv.slice(2);
const text = readFileSync(readme, 'utf8');
const section = text.slice(text.indexOf('\n## Example'));
const [, example, shown] = section.match(/```js\n([\s\S]*?)```[\s\S]*?```text\n([\s\S]*?)```/) ?? [];
if (example === undefined) throw new Error(`${readme}: no js block with its text block under "## Example"`);
writeFileSync(join(folder, 'example.mjs'), example);
const printed = execFileSync(process.execPath, ['example.mjs'], {cwd: folder, encoding: 'utf8'});
if (printed !== shown) {
  process.stderr.write(`the README's example printed:\n${printed}\nwhere the README shows:\n${shown}`);
  process.exit(1);
}
console.log(`the README's example runs in ${folder} as the README shows`);
