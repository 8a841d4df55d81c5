// Types of the package syllabix: the core (load, the Hyphenator, the sets)
// and the browser parts (hyphenateElements, observe, unhyphenate); the
// worker's are in worker.d.ts. Checked by tsc --noEmit over test/types/ in
// the tests.

/** The names of the sets the package ships. */
export type SetName = 'builtin' | 'de-1901' | 'de-1996' | 'de-ch-1901';

export declare const setNames: readonly SetName[];

/** The set for a language tag: de, de-DE, de-AT (de-*) -> de-1996; de-CH -> de-ch-1901; de-1901; else null. */
export declare function setForLanguage(tag: string): SetName | null;

export type ErrorCode =
  | 'unknown-set'
  | 'bad-set'
  | 'bad-text'
  | 'no-memory'
  | 'closed'
  | 'bad-argument'
  // the browser parts
  | 'detached'
  | 'bad-root'
  // createWorker
  | 'no-worker';

export declare class SyllabixError extends Error {
  readonly code: ErrorCode;
}

export interface LoadOptions {
  /** Default 'de-1996'. */
  set?: SetName;
  /** Where the set's file is, in place of the one beside the module. */
  url?: string | URL;
  /** The set's file itself, in place of fetching it. */
  bytes?: ArrayBuffer | ArrayBufferView;
  /** The most memory the module may take, in bytes. */
  memoryLimit?: number;
}

export interface HyphenateOptions {
  /** Written at each break; default U+00AD (a page: &shy;). */
  hyphen?: string;
  /** Fewest letters before a break; default 2. */
  leftMin?: number;
  /** Fewest letters after a break; default 2. */
  rightMin?: number;
  /** Shorter words get no break. */
  minWordLength?: number;
  /** Words with their breaks, case-insensitive: ['Ur-instinkt'] or {Urinstinkt: 'Ur-instinkt'}. */
  exceptions?: readonly string[] | Readonly<Record<string, string>>;
  /** Runs that hold ://, @ or www. go out whole; default true. */
  keepLinks?: boolean;
  /** Pages (hyphenateHTML): every language gets breaks, whatever its lang says; default false. */
  anyLanguage?: boolean;
  /** A map the calls keep their answers in, for the next time the same text comes (100,000 at most). */
  cache?: Map<string, unknown>;
}

/** A loaded set; made by load only. */
export declare class Hyphenator {
  private constructor();
  readonly set: string;
  hyphenate(text: string, options?: HyphenateOptions): string;
  /** The breaks of a word, as UTF-16 offsets into it. */
  breaks(word: string, options?: HyphenateOptions): number[];
  hyphenateHTML(html: string, options?: HyphenateOptions): string;
  close(): void;
}

export declare function load(options?: LoadOptions): Promise<Hyphenator>;

/** The encoding a page's bytes are read in by the charset they declare (a
 * byte order mark or a meta in the first 1,024 bytes), as the tool's --html
 * reads them; encoding null for a charset it does not read. */
export declare function declaredPageEncoding(
  bytes: Uint8Array,
): Promise<{ encoding: 'utf-8' | 'latin-1' | null; label: string }>;

/** How a file's bytes were saved, as the tool tells it: UTF-16 by its byte
 * order mark or its NULs (utf16 'le' or 'be', marked when a mark leads), else
 * bytes (utf16 null). */
export declare function savedTextForm(
  bytes: Uint8Array,
): Promise<{ utf16: 'le' | 'be' | null; marked: boolean }>;

// ---- The browser parts ----

/** What hyphenateElements and observe take: a selector, a node, a document, or a list of them. */
export type Roots = string | Node | Document | Iterable<Node>;

export interface ElementOptions extends Omit<HyphenateOptions, 'anyLanguage'> {
  /** The language of text that no lang or xml:lang covers; without it such text is left alone. */
  language?: string;
  /** Hyphenate even where the browser hyphenates the language itself. */
  force?: boolean;
  /** Go on hyphenating what is added later (hyphenateElements only). */
  observe?: boolean;
  /** Loads a set; default load({set}). Each loader's sets are loaded once. */
  load?: (set: SetName) => Promise<Pick<Hyphenator, 'hyphenate'>>;
  /** The observer's errors; default console.error. */
  onError?: (error: unknown) => void;
}

export interface ElementsHyphenated {
  /** The text nodes changed. */
  changed: number;
  /** Stops the observer (options.observe); a no-op without it. */
  disconnect(): void;
}

export declare function hyphenateElements(roots: Roots, options?: ElementOptions): Promise<ElementsHyphenated>;

/** Hyphenates what is added under the roots from now on; returns the function that stops it. */
export declare function observe(roots: Roots, options?: Omit<ElementOptions, 'observe'>): () => void;

/** Takes out the breaks hyphenateElements put in (not the author's); returns the text nodes restored. */
export declare function unhyphenate(roots: Roots): number;
