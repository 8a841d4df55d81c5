// createWorker: a Hyphenator in a module worker (in_worker.js), each call
// a promise. The worker loads the same module and set files as the page; an
// error comes back as a SyllabixError with the worker's code and message.
// Browsers (and other hosts with module workers) only: Node has no Worker.

import { SyllabixError } from './syllabix.js';

/**
 * Starts a worker and loads the set in it (options as load's, and
 * workerUrl: where in_worker.js is, by default beside this module). Resolves
 * once the set is loaded.
 */
export async function createWorker(options = {}) {
  const { workerUrl = new URL('./in_worker.js', import.meta.url), ...loadOptions } = options;
  if (typeof Worker === 'undefined') {
    throw new SyllabixError('no-worker', 'createWorker: this host has no Worker (in Node, use load)');
  }
  // A set's url is the page's: the worker would read it against its own.
  if (loadOptions.url !== undefined) loadOptions.url = new URL(loadOptions.url, globalThis.location?.href).href;
  const worker = new Worker(workerUrl, { type: 'module' });
  const waiting = new Map();
  let nextId = 0;
  let closed = false;
  const fail = (message) => {
    closed = true;
    for (const { reject } of waiting.values()) reject(new SyllabixError('closed', message));
    waiting.clear();
    worker.terminate();
  };
  worker.onmessage = ({ data: { id, result, error } }) => {
    const call = waiting.get(id);
    if (!call) return;
    waiting.delete(id);
    if (error) call.reject(new SyllabixError(error.code, error.message));
    else call.resolve(result);
  };
  worker.onerror = (event) => {
    event.preventDefault?.();
    fail(`the worker failed: ${event.message ?? 'it did not start'}`);
  };
  const call = (method, ...args) => {
    if (closed) return Promise.reject(new SyllabixError('closed', 'the worker is closed'));
    return new Promise((resolve, reject) => {
      const id = nextId++;
      waiting.set(id, { resolve, reject });
      worker.postMessage({ id, method, args });
    });
  };

  let set;
  try {
    set = await call('load', loadOptions);
  } catch (error) {
    fail('the set did not load');
    throw error;
  }
  return {
    set,
    hyphenate: (text, hyphenateOptions) => call('hyphenate', text, hyphenateOptions),
    breaks: (word, breakOptions) => call('breaks', word, breakOptions),
    hyphenateHTML: (html, hyphenateOptions) => call('hyphenateHTML', html, hyphenateOptions),
    async close() {
      if (closed) return;
      await call('close').catch(() => {});
      fail('the worker is closed');
    },
  };
}
