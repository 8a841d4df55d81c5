// The try page: hyphenates what is pasted with the chosen set and
// minimums, shows it in a narrow column (soft hyphens, or every break
// marked), and copies the result. Pages are shown in a sandboxed frame
// without scripts.

import { load, setNames } from '../src/index.js';

const $ = (id) => document.getElementById(id);
const status = $('status');
const hyphenators = new Map();

for (const name of setNames) $('set').add(new Option(name, name, name === 'de-1996', name === 'de-1996'));

function hyphenatorFor(set) {
  if (!hyphenators.has(set)) hyphenators.set(set, load({ set }));
  return hyphenators.get(set);
}

function number(id) {
  return Number($(id).value) || undefined;
}

// The markers: each break as a coloured mark, in a text as elements (a
// line may end after one), in a page as markup.
const marker = '\u00B7';

function showText(column, text) {
  column.replaceChildren();
  const parts = text.split(marker);
  parts.forEach((part, i) => {
    if (i) {
      column.append(Object.assign(document.createElement('span'), { className: 'mark', textContent: marker }));
      column.append(document.createElement('wbr'));
    }
    column.append(part);
  });
}

function showPage(column, html) {
  const frame = document.createElement('iframe');
  frame.sandbox = 'allow-same-origin';
  frame.srcdoc = html;
  frame.onload = () => {
    const inner = frame.contentDocument;
    if (!inner) return;
    const style = inner.createElement('style');
    style.textContent = 'body{margin:0;font:16px/1.5 Georgia,serif;text-align:justify;hyphens:manual}.mark{color:#c05}';
    inner.head.append(style);
    frame.style.height = inner.documentElement.scrollHeight + 'px';
  };
  column.replaceChildren(frame);
}

let latest = 0;
async function update() {
  const run = ++latest;
  const mode = $('mode').value;
  const markers = $('markers').checked;
  const options = { leftMin: number('leftMin'), rightMin: number('rightMin'), minWordLength: number('minWordLength') };
  const column = $('column');
  column.style.setProperty('--column', $('width').value + 'em');
  column.style.whiteSpace = mode === 'text' ? 'pre-wrap' : 'normal';
  try {
    const hyphenator = await hyphenatorFor($('set').value);
    if (run !== latest) return;
    const source = $('source').value;
    const call = mode === 'text' ? (o) => hyphenator.hyphenate(source, o) : (o) => hyphenator.hyphenateHTML(source, o);
    const result = call({ ...options, hyphen: '\u00AD' });
    $('result').value = result;
    if (markers) {
      const marked = call({ ...options, hyphen: mode === 'text' ? marker : `<span class="mark">${marker}</span>` });
      if (mode === 'text') showText(column, marked);
      else showPage(column, marked);
    } else if (mode === 'text') column.textContent = result;
    else showPage(column, result);
    const softHyphens = (string) => string.match(/\u00AD|&shy;|&#173;|&#xad;/gi)?.length ?? 0;
    const breaks = softHyphens(result) - softHyphens(source);
    status.className = '';
    status.textContent = `${hyphenator.set}: ${breaks} breaks`;
  } catch (error) {
    if (run !== latest) return;
    status.className = 'error';
    status.textContent = `${error.code ?? 'error'}: ${error.message}`;
  }
}

$('copy').addEventListener('click', async () => {
  const text = $('result').value;
  try {
    await navigator.clipboard.writeText(text);
  } catch {
    $('result').select();
    document.execCommand('copy');
  }
  status.textContent = 'Copied.';
});

for (const id of ['source', 'mode', 'set', 'leftMin', 'rightMin', 'minWordLength', 'width', 'markers']) {
  $(id).addEventListener('input', update);
}
update();
