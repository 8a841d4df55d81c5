// Hyphenation of a page's DOM: the text nodes under an element get soft
// hyphens from the set their language asks for, the way the --html filter
// treats a page: each text node is a text of its own (markup ends a word),
// lang and xml:lang of the nearest ancestor decide, code and its kin and
// class donthyphenate stay as they are, a word that already holds a soft
// hyphen keeps the author's breaks, and links stay whole.
//
// What it changes it remembers (the text node's text before and after), so
// that unhyphenate puts back exactly what was there, and the observer can
// tell its own writes from the page's. Sets are loaded once per set and
// kept for the module's life.

import { load, setForLanguage, SyllabixError } from './syllabix.js';

// The elements whose text is never hyphenated, with all they hold: code
// and its kin, and the elements whose text the HTML parser keeps raw
// (which the --html filter reads as markup).
const skippedElements = new Set([
  'code', 'pre', 'kbd', 'samp', 'var', 'math', 'svg', 'textarea',
  'script', 'style', 'title', 'noscript', 'iframe', 'noembed', 'noframes', 'xmp', 'plaintext',
]);
const skippedClass = 'donthyphenate';
const xmlNamespace = 'http://www.w3.org/XML/1998/namespace';

// The options handed on to Hyphenator.hyphenate; the others are this file's.
const hyphenateOptionNames = ['hyphen', 'leftMin', 'rightMin', 'minWordLength', 'exceptions', 'keepLinks', 'cache'];

// Written by hyphenateText, read by unhyphenate and hyphenateRoots: for
// each text node changed, its text before and the text written.
const changedTexts = new WeakMap();
// Written by hyphenateText and unhyphenate, read by the observer: the text
// last written into each node, so that the observer passes over its own
// changes and unhyphenate's.
const writtenTexts = new WeakMap();
// Written by markManual, read by unhyphenate: for each element given
// hyphens: manual, its inline hyphens value before.
const manualElements = new WeakMap();

// The sets loaded, a promise of a Hyphenator each, per loader function
// (the default one, or options.load). A set that fails to load is dropped,
// so that a later call tries again.
const loadedSets = new WeakMap();
const defaultLoader = (set) => load({ set });

function hyphenatorFor(set, loader) {
  let sets = loadedSets.get(loader);
  if (!sets) loadedSets.set(loader, (sets = new Map()));
  let hyphenator = sets.get(set);
  if (!hyphenator) {
    hyphenator = Promise.resolve().then(() => loader(set));
    hyphenator.catch(() => sets.delete(set));
    sets.set(set, hyphenator);
  }
  return hyphenator;
}

function domError(code, message) {
  return new SyllabixError(code, message);
}

// ---- The language of an element ----

// The nearest lang of the element or an ancestor: xml:lang before lang on
// one element, as HTML reads them; null when none has one. An empty value
// is a language too (unknown), and is never German.
function declaredLanguage(element) {
  for (let e = element; e; e = e.parentElement) {
    const xmlLang = e.getAttributeNS(xmlNamespace, 'lang') ?? e.getAttribute('xml:lang');
    if (xmlLang !== null) return xmlLang;
    const lang = e.getAttribute('lang');
    if (lang !== null) return lang;
  }
  return null;
}

function ownLanguage(element, inherited) {
  const xmlLang = element.getAttributeNS(xmlNamespace, 'lang') ?? element.getAttribute('xml:lang');
  if (xmlLang !== null) return xmlLang;
  const lang = element.getAttribute('lang');
  return lang !== null ? lang : inherited;
}

function isSkipped(element) {
  return skippedElements.has(element.localName) || element.classList.contains(skippedClass);
}

function insideSkipped(element) {
  for (let e = element; e; e = e.parentElement) if (isSkipped(e)) return true;
  return false;
}

// ---- Whether the browser hyphenates a language itself ----

// Written and read by nativeHyphenation: the answer for each language tag.
const nativeAnswers = new Map();
const probeWord = 'Silbentrennungsalgorithmus';

// A narrow box with a long word, laid out with hyphens: auto and with
// hyphens: manual: where the browser hyphenates the language, the auto box
// takes more lines. No document to lay out in reads as no.
function nativeHyphenation(tag, document) {
  const key = tag.toLowerCase();
  if (nativeAnswers.has(key)) return nativeAnswers.get(key);
  let answer = false;
  const body = document && document.body;
  const css = document?.defaultView?.CSS;
  if (body && css && (css.supports('hyphens', 'auto') || css.supports('-webkit-hyphens', 'auto'))) {
    const box = (hyphens) => {
      const div = document.createElement('div');
      div.lang = tag;
      div.textContent = probeWord;
      // The page's own white-space and word-break are not to decide.
      div.style.cssText = `position:absolute;visibility:hidden;width:3em;font-size:16px;line-height:16px;` +
        `white-space:normal;word-break:normal;overflow-wrap:normal;-webkit-hyphens:${hyphens};hyphens:${hyphens}`;
      body.appendChild(div);
      return div;
    };
    const auto = box('auto');
    const manual = box('manual');
    answer = auto.offsetHeight > manual.offsetHeight;
    auto.remove();
    manual.remove();
  }
  nativeAnswers.set(key, answer);
  return answer;
}

// ---- The walk ----

// Calls found(textNode, languageTag) for each text node under root that
// may get breaks, in document order: none inside a skipped element, none
// of a language no set serves (when options.language is given, it is the
// language of text that no lang covers).
function collectTexts(root, undeclared, found) {
  if (root.nodeType === 3) {
    const parent = root.parentElement;
    if (parent && !insideSkipped(parent)) {
      const language = declaredLanguage(parent) ?? undeclared;
      if (language !== null) found(root, language);
    }
    return;
  }
  if (insideSkipped(root)) return;
  // A stack, not recursion: a tree that script built may nest deeper than
  // the call stack goes. Each entry is a node and the language of its
  // parent; children go on in reverse, so that texts come in order.
  const stack = [root, declaredLanguage(root.parentElement) ?? undeclared];
  while (stack.length) {
    const inherited = stack.pop();
    const node = stack.pop();
    if (node.nodeType === 3) {
      if (inherited !== null) found(node, inherited);
      continue;
    }
    if (node !== root && (node.nodeType !== 1 || isSkipped(node))) continue;
    const language = node.nodeType === 1 ? ownLanguage(node, inherited) : inherited;
    for (let child = node.lastChild; child; child = child.previousSibling) stack.push(child, language);
  }
}

function hyphenateOptions(options) {
  const picked = {};
  for (const name of hyphenateOptionNames) if (options[name] !== undefined) picked[name] = options[name];
  return picked;
}

// The roots a call names: a selector (every match in the document), an
// element, a document (its root element), a text node, or a list of them.
function rootsOf(rootOrSelector) {
  if (typeof rootOrSelector === 'string') {
    if (typeof document === 'undefined') {
      throw domError('detached', 'a selector needs a document: pass an element');
    }
    return [...document.querySelectorAll(rootOrSelector)];
  }
  if (rootOrSelector && typeof rootOrSelector.nodeType === 'number') {
    return [rootOrSelector.nodeType === 9 ? rootOrSelector.documentElement : rootOrSelector];
  }
  if (rootOrSelector && typeof rootOrSelector[Symbol.iterator] === 'function') return [...rootOrSelector];
  throw domError('bad-root', 'hyphenateElements: expected an element, a document, a selector or a list of elements');
}

function checkConnected(node) {
  if (!node || typeof node.nodeType !== 'number') {
    throw domError('bad-root', 'hyphenateElements: not a DOM node');
  }
  if (!node.isConnected) {
    throw domError('detached', 'hyphenateElements: the element is not in a document (its lang and layout are unknown)');
  }
}

// The text nodes under the roots, grouped by the set their language asks
// for, leaving out the languages the browser hyphenates itself (unless
// options.force).
function textsBySet(roots, options) {
  const bySet = new Map();
  const setOfTag = new Map();
  const undeclared = options.language ?? null;
  for (const root of roots) {
    const document = root.ownerDocument;
    collectTexts(root, undeclared, (text, tag) => {
      let set = setOfTag.get(tag);
      if (set === undefined) {
        set = setForLanguage(tag);
        if (set !== null && !options.force && nativeHyphenation(tag, document)) set = null;
        setOfTag.set(tag, set);
      }
      if (set === null) return;
      let texts = bySet.get(set);
      if (!texts) bySet.set(set, (texts = []));
      texts.push(text);
    });
  }
  return bySet;
}

// Writes the breaks into one text node; true when it changed.
function hyphenateText(text, hyphenator, hyphenateOptions) {
  const before = text.data;
  if (before.length < 2 || !/\p{L}{2}/u.test(before)) return false;
  const after = hyphenator.hyphenate(before, hyphenateOptions);
  if (after === before) return false;
  text.data = after;
  changedTexts.set(text, { before, after });
  writtenTexts.set(text, after);
  return true;
}

function markManual(element) {
  if (!element || manualElements.has(element)) return;
  manualElements.set(element, element.style.getPropertyValue('hyphens'));
  element.style.setProperty('-webkit-hyphens', 'manual');
  element.style.setProperty('hyphens', 'manual');
}

// Hyphenates the texts under the roots; resolves to the number of text
// nodes changed.
async function hyphenateRoots(roots, options) {
  const bySet = textsBySet(roots, options);
  const loader = options.load ?? defaultLoader;
  const sets = [...bySet.keys()];
  const hyphenators = await Promise.all(sets.map((set) => hyphenatorFor(set, loader)));
  const picked = hyphenateOptions(options);
  let changed = 0;
  sets.forEach((set, i) => {
    for (const text of bySet.get(set)) {
      // A node taken out or changed by a hyphenation of its own while the set
      // loaded is left to that one.
      if (!text.isConnected || changedTexts.get(text)?.after === text.data) continue;
      if (hyphenateText(text, hyphenators[i], picked)) {
        markManual(text.parentElement);
        changed++;
      }
    }
  });
  return changed;
}

/**
 * Hyphenates the text under rootOrSelector. Resolves to
 * {changed, disconnect}: the number of text nodes changed, and the
 * function that stops the observer (options.observe), a no-op without it.
 */
export async function hyphenateElements(rootOrSelector, options = {}) {
  const roots = rootsOf(rootOrSelector);
  roots.forEach(checkConnected);
  const changed = await hyphenateRoots(roots, options);
  const disconnect = options.observe ? observeRoots(roots, options) : () => {};
  return { changed, disconnect };
}

// ---- The observer ----

function observeRoots(roots, options) {
  const onError = options.onError ?? ((error) => console.error(error));
  // Text nodes and elements added or changed since the last round; the
  // round runs once the page's script has let go (a microtask later).
  let pending = new Set();
  let scheduled = false;
  const round = () => {
    scheduled = false;
    const nodes = [...pending].filter((node) => node.isConnected);
    pending = new Set();
    if (nodes.length) hyphenateRoots(nodes, options).catch(onError);
  };
  const observer = new MutationObserver((records) => {
    for (const record of records) {
      if (record.type === 'characterData') {
        // A write of this file's, or the page's change to a text.
        if (writtenTexts.get(record.target) !== record.target.data) pending.add(record.target);
      } else {
        for (const node of record.addedNodes) if (node.nodeType === 1 || node.nodeType === 3) pending.add(node);
      }
    }
    if (pending.size && !scheduled) {
      scheduled = true;
      queueMicrotask(round);
    }
  });
  for (const root of roots) observer.observe(root, { childList: true, subtree: true, characterData: true });
  return () => {
    observer.disconnect();
    pending.clear();
  };
}

/**
 * Hyphenates what is added under root from now on (elements and text
 * nodes, and texts the page changes), with the options of
 * hyphenateElements; returns the function that stops it. The hyphenator's
 * own changes are not taken up again.
 */
export function observe(root, options = {}) {
  const roots = rootsOf(root);
  roots.forEach(checkConnected);
  return observeRoots(roots, options);
}

/**
 * Takes out the breaks that hyphenateElements put under root (the soft
 * hyphens of the author stay), and the hyphens: manual it set. A text
 * changed since keeps its text. Returns the number of text nodes restored.
 */
export function unhyphenate(rootOrSelector) {
  let restored = 0;
  for (const root of rootsOf(rootOrSelector)) {
    const restore = (node) => {
      const change = changedTexts.get(node);
      if (!change) return;
      changedTexts.delete(node);
      if (node.data === change.after) {
        node.data = change.before;
        writtenTexts.set(node, change.before);
        restored++;
      }
    };
    const unmark = (element) => {
      if (!manualElements.has(element)) return;
      const before = manualElements.get(element);
      manualElements.delete(element);
      element.style.removeProperty('-webkit-hyphens');
      if (before) element.style.setProperty('hyphens', before);
      else element.style.removeProperty('hyphens');
      if (element.getAttribute('style') === '') element.removeAttribute('style');
    };
    if (root.nodeType === 3) {
      restore(root);
      continue;
    }
    if (root.nodeType === 1) unmark(root);
    const walker = root.ownerDocument.createTreeWalker(root, 5 /* SHOW_ELEMENT | SHOW_TEXT */);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      if (node.nodeType === 3) restore(node);
      else unmark(node);
    }
  }
  return restored;
}
