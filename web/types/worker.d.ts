// Types of syllabix/worker: a Hyphenator in a module worker, each call a
// promise.
import type { HyphenateOptions, LoadOptions } from './index.js';

export interface WorkerOptions extends LoadOptions {
  /** Where in_worker.js is; default beside the module. */
  workerUrl?: string | URL;
}

/** A Hyphenator in a worker: each call a promise. */
export interface WorkerHyphenator {
  readonly set: string;
  hyphenate(text: string, options?: HyphenateOptions): Promise<string>;
  breaks(word: string, options?: HyphenateOptions): Promise<number[]>;
  hyphenateHTML(html: string, options?: HyphenateOptions): Promise<string>;
  close(): Promise<void>;
}

export declare function createWorker(options?: WorkerOptions): Promise<WorkerHyphenator>;
