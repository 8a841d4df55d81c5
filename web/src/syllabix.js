// The package's core: a named set loaded into the WebAssembly module of
// libsyllabix (dist/), and a Hyphenator whose every call is synchronous.
//
// JavaScript strings are UTF-16; the module reads UTF-8. A call writes the
// text as UTF-8 into the module's memory, and a break found before byte b
// of it is given back as the UTF-16 offset of that byte's character. A
// lone surrogate is no text (SyllabixError 'bad-text'); nothing the
// module does throws into JavaScript: every failure is a status of the C
// API, made a SyllabixError here.

export const setNames = ['builtin', 'de-1901', 'de-1996', 'de-ch-1901'];

export class SyllabixError extends Error {
  constructor(code, message) {
    super(message);
    this.name = 'SyllabixError';
    this.code = code;
  }
}

// The C API's statuses (syllabix_status) as error codes.
const statusCodes = {
  1: 'no-memory', 2: 'unknown-set', 3: 'bad-set', 4: 'bad-set', 5: 'bad-set',
  6: 'bad-text', 7: 'bad-argument', 9: 'bad-set',
};
const SYLLABIX_SET_IMAGE = 2;
const FILTER_TEXT = 0;
const FILTER_HTML = 1;
const pageSize = 65536;

// The set a language tag names, as a page's lang gives it; null for none.
export function setForLanguage(tag) {
  // BCP 47: de, then an optional script, region and variants (de-DE-1901).
  const subtags = String(tag ?? '').trim().toLowerCase().split(/[-_]/);
  if (subtags[0] !== 'de') return null;
  if (subtags.includes('ch')) return 'de-ch-1901';
  if (subtags.includes('1901')) return 'de-1901';
  return 'de-1996';
}

const inNode = typeof process === 'object' && typeof process.versions?.node === 'string' &&
  typeof window === 'undefined';

// A file of the package (relative to this one), or the bytes at url.
async function bytesAt(url) {
  if (inNode && url.protocol === 'file:') {
    const {readFile} = await import('node:fs/promises');
    return new Uint8Array(await readFile(url));
  }
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${url}: HTTP ${response.status}`);
  return new Uint8Array(await response.arrayBuffer());
}

// The set's file and how the module reads it: kept in this one place, so
// that the form of a set can change here alone.
function setFileOf(name) {
  return {path: `../dist/sets/${name}.pack`, format: SYLLABIX_SET_IMAGE};
}

// The module with WebAssembly SIMD where the engine validates this
// function of SIMD's (i8x16.splat), the plain one elsewhere; simd: false
// (or SYLLABIX_SIMD=0 in Node's environment) takes the plain one anyway.
const simdProbe = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 8, 1, 6, 0,
  65, 0, 253, 15, 11]);
function moduleFile(simd) {
  const wanted = simd ?? !(inNode && process.env.SYLLABIX_SIMD === '0');
  return wanted && WebAssembly.validate(simdProbe) ? 'syllabix_wasm_simd.wasm' : 'syllabix_wasm.wasm';
}

// Each module fetched and compiled once; an instance of it for each memory
// limit (undefined: the module's own, 2 GiB).
const compiled = new Map();
const instances = new Map();

function moduleInstance(simd, memoryLimit) {
  const file = moduleFile(simd);
  const key = `${file} ${memoryLimit}`;
  if (!instances.has(key)) {
    instances.set(key, instantiate(file, memoryLimit));
    instances.get(key).catch(() => instances.delete(key));
  }
  return instances.get(key);
}

async function instantiate(file, memoryLimit) {
  if (!compiled.has(file)) {
    const compiling = bytesAt(new URL(`../dist/${file}`, import.meta.url)).then((bytes) => WebAssembly.compile(bytes));
    compiled.set(file, compiling);
    compiling.catch(() => compiled.delete(file));
  }
  const wasm = await compiled.get(file);
  const limitPages = memoryLimit === undefined ? 32768 : Math.floor(memoryLimit / pageSize);
  if (!(limitPages >= 32 && limitPages <= 32768)) {
    throw new SyllabixError('bad-argument', `memoryLimit must be 2 MiB to 2 GiB, not ${memoryLimit}`);
  }
  const memory = new WebAssembly.Memory({initial: 32, maximum: limitPages});
  // What the module imports: its memory, the note that it grew (the views
  // of Wasm.bytes follow the buffer anyway), and proc_exit, which only an
  // abort calls: the C API returns every failure as a status.
  const {exports} = await WebAssembly.instantiate(wasm, {
    env: {memory, emscripten_notify_memory_growth() {}},
    wasi_snapshot_preview1: {
      proc_exit(code) { throw new WebAssembly.RuntimeError(`the syllabix module stopped (${code})`); },
    },
  });
  exports._initialize();
  const module = {};
  for (const [name, value] of Object.entries(exports)) module[`_${name}`] = value;
  return new Wasm(module, memory, file === 'syllabix_wasm_simd.wasm');
}

// The module's calls, its memory and a scratch block for small texts.
class Wasm {
  constructor(module, memory, simd) {
    this.module = module;
    this.memory = memory;
    this.simd = simd;
    this.scratch = 0;
    this.scratchSize = 0;
    this.words = 0;  // four 32-bit words for out parameters
  }

  bytes() {
    if (this.heap?.buffer !== this.memory.buffer) this.heap = new Uint8Array(this.memory.buffer);
    return this.heap;
  }

  // malloc, or SyllabixError 'no-memory'.
  allocate(size) {
    const block = this.module._malloc(Math.max(size, 1));
    if (block === 0) throw new SyllabixError('no-memory', `out of memory for ${size} bytes`);
    return block;
  }

  // The scratch block of at least size bytes, and the out words.
  scratchOf(size) {
    if (this.words === 0) this.words = this.allocate(16);
    if (size > this.scratchSize) {
      const grown = Math.max(size, 2 * this.scratchSize, 4096);
      if (this.scratch !== 0) this.module._free(this.scratch);
      this.scratch = 0;
      this.scratchSize = 0;
      this.scratch = this.allocate(grown);
      this.scratchSize = grown;
    }
    return this.scratch;
  }

  word(k) {
    return new DataView(this.memory.buffer).getUint32(this.words + 4 * k, true);
  }

  text(address) {
    const heap = this.bytes();
    let end = address;
    while (heap[end] !== 0) end++;
    return decoder.decode(heap.subarray(address, end));
  }
}

const encoder = new TextEncoder();
// A leading U+FEFF is text like any other, kept as the native tool keeps it.
const decoder = new TextDecoder('utf-8', {ignoreBOM: true});

// A text with no lone surrogate, or SyllabixError 'bad-text'.
function checkedText(text, what) {
  if (typeof text !== 'string') throw new SyllabixError('bad-text', `${what} is not a string`);
  if (!text.isWellFormed()) {
    const at = text.search(/[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/);
    throw new SyllabixError('bad-text',
      `invalid text: a lone surrogate (U+${text.charCodeAt(at).toString(16).toUpperCase()}) at offset ${at} of ${what}`);
  }
  return text;
}

// Loads a set: by name from the package, or from url, or given as bytes.
export async function load({set = 'de-1996', url, bytes, memoryLimit, simd} = {}) {
  if (!setNames.includes(set)) {
    throw new SyllabixError('unknown-set', `unknown set '${set}': the sets are ${setNames.join(', ')}`);
  }
  const file = setFileOf(set);
  // The set is fetched while the module compiles, not after.
  let where;
  let fetched;
  if (bytes === undefined) {
    where = url !== undefined ? new URL(url, inNode ? `file://${process.cwd()}/` : globalThis.location?.href)
      : new URL(file.path, import.meta.url);
    fetched = bytesAt(where);
    fetched.catch(() => {});
  }
  const wasm = await moduleInstance(simd, memoryLimit);
  let setBytes = bytes;
  if (setBytes === undefined) {
    try {
      setBytes = await fetched;
    } catch (error) {
      throw new SyllabixError('bad-set', `the set ${set} does not load from ${where}: ${error.message}`);
    }
  }
  if (!(setBytes instanceof Uint8Array)) setBytes = new Uint8Array(setBytes);
  const named = bytes === undefined ? set : `${set} given as bytes`;
  return new Hyphenator(set, wasm, openSet(wasm, setBytes, file.format, named));
}

function openSet(wasm, setBytes, format, name) {
  const {module} = wasm;
  wasm.scratchOf(0);
  const block = wasm.allocate(setBytes.length);
  wasm.bytes().set(setBytes, block);
  const status = module._syllabix_open_memory(block, setBytes.length, format, wasm.words);
  module._free(block);
  const handle = wasm.word(0);
  if (status === 0) return handle;
  const reason = handle !== 0 ? wasm.text(module._syllabix_errmsg(handle)) : 'out of memory';
  module._syllabix_close(handle);
  throw new SyllabixError(statusCodes[status] ?? 'bad-set', `the set ${name} does not load: ${reason}`);
}

// Exceptions as a Map of lowered words to their UTF-16 break offsets.
const exceptionTables = new WeakMap();
function exceptionTable(exceptions) {
  if (exceptionTables.has(exceptions)) return exceptionTables.get(exceptions);
  const table = new Map();
  const entries = Array.isArray(exceptions) ? exceptions.map((hyphenated) => [hyphenated.replaceAll('-', ''), hyphenated])
    : Object.entries(exceptions);
  for (const [word, hyphenated] of entries) {
    const offsets = [];
    let letters = 0;
    for (const part of String(hyphenated).split('-')) {
      letters += part.length;
      offsets.push(letters);
    }
    offsets.pop();
    if (String(hyphenated).replaceAll('-', '').toLowerCase() !== word.toLowerCase()) {
      throw new SyllabixError('bad-argument', `the exception '${hyphenated}' is not the word '${word}'`);
    }
    table.set(word.toLowerCase(), offsets.filter((k) => k > 0 && k < word.length));
  }
  exceptionTables.set(exceptions, table);
  return table;
}

// A private-use character that the text does not hold: the filter writes
// it at each break, and the options that need each word (exceptions, the
// minimum word length) see the breaks there.
function markerFor(text) {
  for (let code = 0xE000; ; code++) {
    const marker = String.fromCharCode(code);
    if (!text.includes(marker)) return marker;
  }
}

// A word of the output: Latin-1's letters and ẞ, with the markers in it.
const markedWord = /[A-Za-z\u00C0-\u00D6\u00D8-\u00F6\u00F8-\u00FF\u1E9E\uE000-\uF8FF]+/g;
// A word of a text as the filter reads it: its letters, and soft hyphens,
// which keep a word whole (a token with one is no listed word). In a page,
// also its character references; and a tag, a comment or a doctype is one
// token of its own, whose words stay as they are.
const textToken = /[A-Za-z\u00C0-\u00D6\u00D8-\u00F6\u00F8-\u00FF\u1E9E\u00AD]+/g;
const pageToken = /<!--[\s\S]*?-->|<(?:[^>"']|"[^"]*"|'[^']*')*>|(?:[A-Za-z\u00C0-\u00D6\u00D8-\u00F6\u00F8-\u00FF\u1E9E\u00AD]|&#?[A-Za-z0-9]+;)+/g;

// A letter of a word alone, which the short path takes: Latin-1's letters and ẞ.
function isWordLetter(c) {
  return ((c | 0x20) >= 0x61 && (c | 0x20) <= 0x7A) || (c >= 0xC0 && c <= 0xFF && c !== 0xD7 && c !== 0xF7) ||
    c === 0x1E9E;
}
const shortText = 256;
const cacheLimit = 100000;

export class Hyphenator {
  #wasm;
  #handle;

  constructor(set, wasm, handle) {
    this.set = set;
    this.simd = wasm.simd;
    this.#wasm = wasm;
    this.#handle = handle;
  }

  #open() {
    if (this.#handle === 0) throw new SyllabixError('closed', `the ${this.set} hyphenator is closed`);
    return this.#wasm;
  }

  // The UTF-16 offsets of the word's breaks (as syllabix_breaks gives them).
  breaks(word, options = {}) {
    const wasm = this.#open();
    checkedText(word, 'the word');
    const cache = options.cache;
    if (cache?.has(word)) return cache.get(word).slice();
    let offsets = this.#breaksOf(wasm, word, options);
    const exception = options.exceptions && exceptionTable(options.exceptions).get(word.toLowerCase());
    if (exception) offsets = exception.slice();
    if (options.minWordLength && [...word].length < options.minWordLength) offsets = [];
    remember(cache, word, offsets);
    return offsets.slice();
  }

  #breaksOf(wasm, text, options) {
    return this.#shortBreaks(wasm, text, options, false) ?? this.#longBreaks(wasm, text, options);
  }

  // The breaks of a short text of the Basic Multilingual Plane, written
  // into the module's memory a character at a time (a TextEncoder costs
  // more than the call for a word); null for any other text, and with
  // lettersOnly for a text that is not all Latin-1's letters and ẞ.
  #shortBreaks(wasm, text, options, lettersOnly) {
    const count = text.length;
    if (count > shortText) return null;
    const block = wasm.scratchOf(6 * count + 1);
    const heap = wasm.bytes();
    let b = block;
    for (let k = 0; k < count; k++) {
      const c = text.charCodeAt(k);
      if (lettersOnly && !isWordLetter(c)) return null;
      if (c < 0x80) {
        heap[b++] = c;
      } else if (c < 0x800) {
        heap[b++] = 0xC0 | (c >> 6);
        heap[b++] = 0x80 | (c & 0x3F);
      } else if (c >= 0xD800 && c <= 0xDFFF) {
        return null;
      } else {
        heap[b++] = 0xE0 | (c >> 12);
        heap[b++] = 0x80 | ((c >> 6) & 0x3F);
        heap[b++] = 0x80 | (c & 0x3F);
      }
    }
    const length = b - block;
    const flags = block + length;
    const status = wasm.module._syllabix_breaks(this.#handle, block, length, 0, minimum(options.leftMin),
      minimum(options.rightMin), flags, length + 1);
    if (status !== 0) this.#fail(wasm, status);
    const offsets = [];
    const after = wasm.bytes();
    for (let k = 0, at = flags; k < count; k++) {
      if (after[at] !== 0) offsets.push(k);
      const c = text.charCodeAt(k);
      at += c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
    }
    return offsets;
  }

  #longBreaks(wasm, text, options) {
    const {module} = wasm;
    const utf8 = encoder.encode(text);
    const length = utf8.length;
    const block = wasm.allocate(2 * length + 1);
    try {
      wasm.bytes().set(utf8, block);
      const status = module._syllabix_breaks(this.#handle, block, length, 0, minimum(options.leftMin),
        minimum(options.rightMin), block + length, length + 1);
      if (status !== 0) this.#fail(wasm, status);
      const flags = wasm.bytes();
      const offsets = [];
      // Byte b starts a character; its UTF-16 offset counts the characters
      // before it: one unit for up to three bytes, two for four.
      let unit = 0;
      for (let b = 0; b < length;) {
        if (flags[block + length + b] !== 0) offsets.push(unit);
        const lead = utf8[b];
        const size = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        unit += size === 4 ? 2 : 1;
        b += size;
      }
      return offsets;
    } finally {
      module._free(block);
    }
  }

  // The text with the hyphen at every break, as the tool writes it.
  hyphenate(text, options = {}) {
    const wasm = this.#open();
    checkedText(text, 'the text');
    const cache = options.cache;
    if (cache?.has(text)) return cache.get(text);
    const hyphen = checkedText(options.hyphen ?? '\u00AD', 'the hyphen');
    let result;
    // A word alone: its breaks, which the filter would give it too.
    const offsets = options.exceptions || options.minWordLength ? null
      : this.#shortBreaks(wasm, text, options, true);
    if (offsets !== null && text.length > 0) {
      result = offsets.length === 0 ? text : joinAt(text, offsets, hyphen);
    } else {
      result = this.#filtered(wasm, FILTER_TEXT, text, options, hyphen);
    }
    remember(cache, text, result);
    return result;
  }

  // An HTML page with the hyphen (default U+00AD) in its German text.
  hyphenateHTML(html, options = {}) {
    const wasm = this.#open();
    checkedText(html, 'the page');
    const cache = options.cache;
    if (cache?.has(html)) return cache.get(html);
    const result = this.#filtered(wasm, FILTER_HTML, html, options, options.hyphen ?? '\u00AD');
    remember(cache, html, result);
    return result;
  }

  #filtered(wasm, kind, text, options, hyphen) {
    checkedText(hyphen, 'the hyphen');
    const keepLinks = options.keepLinks ?? true;
    if (!options.exceptions && !options.minWordLength) return this.#filter(wasm, kind, text, hyphen, keepLinks, options);
    const marker = markerFor(text);
    const exceptions = options.exceptions ? exceptionTable(options.exceptions) : null;
    // Each listed word of the text goes into the filter as a probe between
    // two slot marks: a word that the set breaks under these minimums. The
    // filter breaks the probe where it hyphenates that place of the text
    // (not in a link, markup, code or another language), and there the word
    // takes its listed breaks, whether the set would break it or not;
    // elsewhere it goes back as it was.
    const listed = [];
    let input = text;
    let slot;
    if (exceptions) {
      slot = markerFor(text + marker);
      const probe = this.#probe(wasm, options);
      input = text.replace(kind === FILTER_HTML ? pageToken : textToken, (token) => {
        if (!exceptions.has(token.toLowerCase())) return token;
        listed.push(token);
        return slot + probe + slot;
      });
    }
    const written = this.#filter(wasm, kind, input, marker, keepLinks, options);
    const shortest = options.minWordLength ?? 0;
    let k = 0;
    const placed = listed.length === 0 ? written : written.replace(new RegExp(`${slot}[^${slot}]*${slot}`, 'g'),
      (probed) => {
        const word = listed[k++];
        if (!probed.includes(marker) || [...word].length < shortest) return word;
        return joinAt(word, exceptions.get(word.toLowerCase()), marker);
      });
    // Only the words with a break are looked at: markup, and the text that
    // gets none (links, code), holds no marker.
    return placed.replace(markedWord, (run) => {
      if (!run.includes(marker)) return run;
      const word = run.replaceAll(marker, '');
      return [...word].length < shortest ? word : run;
    }).replaceAll(marker, hyphen);
  }

  // A word that the set breaks at least once under the options' minimums:
  // "silben" repeated until it is broken (one break is all a probe needs).
  #probe(wasm, options) {
    for (let probe = 'silben'; probe.length <= 4096; probe += probe) {
      if (this.#breaksOf(wasm, probe, options).length > 0) return probe;
    }
    return 'silben';
  }

  #filter(wasm, kind, text, hyphen, keepLinks, options) {
    const {module} = wasm;
    const utf8 = encoder.encode(text);
    const hyphenUtf8 = encoder.encode(hyphen);
    const messageRoom = 512;
    const inputSize = utf8.length + hyphenUtf8.length + messageRoom;
    const small = inputSize <= 1 << 20;
    wasm.scratchOf(0);
    const block = small ? wasm.scratchOf(inputSize) : wasm.allocate(inputSize);
    const heap = wasm.bytes();
    heap.set(utf8, block);
    heap.set(hyphenUtf8, block + utf8.length);
    const message = block + utf8.length + hyphenUtf8.length;
    const status = module._syllabix_web_filter(this.#handle, kind, block, utf8.length, block + utf8.length,
      hyphenUtf8.length, minimum(options.leftMin), minimum(options.rightMin), keepLinks ? 1 : 0,
      options.anyLanguage ? 1 : 0,      wasm.words, wasm.words + 4, message, messageRoom);
    if (status !== 0) {
      const reason = wasm.text(message);
      if (!small) module._free(block);
      throw new SyllabixError(statusCodes[status] ?? 'bad-argument', reason);
    }
    if (!small) module._free(block);
    const out = wasm.word(0);
    const result = decoder.decode(wasm.bytes().subarray(out, out + wasm.word(1)));
    module._free(out);
    return result;
  }

  #fail(wasm, status) {
    const reason = wasm.text(wasm.module._syllabix_errmsg(this.#handle));
    throw new SyllabixError(statusCodes[status] ?? 'bad-argument', reason || `status ${status}`);
  }

  close() {
    if (this.#handle === 0) return;
    this.#wasm.module._syllabix_close(this.#handle);
    this.#handle = 0;
  }
}

function minimum(value) {
  if (value === undefined) return 2;
  if (!Number.isInteger(value)) throw new SyllabixError('bad-argument', `a minimum must be an integer, not ${value}`);
  return Math.max(-0x80000000, Math.min(value, 0x7FFFFFFF));
}

function joinAt(word, offsets, hyphen) {
  let joined = '';
  let from = 0;
  for (const offset of offsets) {
    joined += word.slice(from, offset) + hyphen;
    from = offset;
  }
  return joined + word.slice(from);
}

// The cache holds at most cacheLimit entries: the oldest goes first.
function remember(cache, key, value) {
  if (!cache) return;
  if (cache.size >= cacheLimit) cache.delete(cache.keys().next().value);
  cache.set(key, value);
}

// The encoding a page's bytes are read in by the charset they declare, as
// the native tool's --html reads them: {encoding: 'utf-8', 'latin-1' (the
// mode of Windows-1252) or null for a charset it does not read, label}.
// For npx syllabix, which reads pages as bytes.
export async function declaredPageEncoding(bytes) {
  const wasm = await moduleInstance(undefined);
  const head = bytes.subarray(0, 1024);
  const labelRoom = 256;
  const block = wasm.scratchOf(head.length + labelRoom);
  wasm.bytes().set(head, block);
  const encoding = wasm.module._syllabix_web_page_encoding(block, head.length, block + head.length, labelRoom);
  const label = wasm.text(block + head.length);
  return {encoding: encoding < 0 ? null : encoding === 1 ? 'latin-1' : 'utf-8', label};
}

// How a file's bytes were saved, as the native tool tells it (the
// library's one rule): {utf16: null, 'le' or 'be', marked: a UTF-16 byte
// order mark leads}.
export async function savedTextForm(bytes) {
  const wasm = await moduleInstance(undefined);
  const head = bytes.subarray(0, 4096);
  const block = wasm.scratchOf(head.length + 8);
  wasm.bytes().set(head, block);
  const markAt = (block + head.length + 3) & ~3;
  const form = wasm.module._syllabix_text_form(block, head.length, markAt);
  const mark = wasm.bytes()[markAt] | wasm.bytes()[markAt + 1] << 8;
  const utf16 = form === 1 ? 'le' : form === 2 ? 'be' : null;
  return {utf16, marked: utf16 !== null && mark === 2};
}
