// The worker's side of createWorker (worker.js): loads one set with
// the package's own module and answers each message with the call's
// result, or with its error's code and message. Started as a module worker.
//
//   in:  {id, method: 'load', args: [loadOptions]}  first, once
//        {id, method: 'hyphenate' | 'breaks' | 'hyphenateHTML', args: [input, options]}
//        {id, method: 'close'}
//   out: {id, result} or {id, error: {code, message}}

import { load } from './syllabix.js';

let hyphenator = null;

const calls = {
  async load(loadOptions) {
    hyphenator = await load(loadOptions);
    return hyphenator.set;
  },
  hyphenate: (text, options) => hyphenator.hyphenate(text, options),
  breaks: (word, options) => hyphenator.breaks(word, options),
  hyphenateHTML: (html, options) => hyphenator.hyphenateHTML(html, options),
  close() {
    hyphenator?.close();
    hyphenator = null;
  },
};

self.onmessage = async ({ data: { id, method, args = [] } }) => {
  try {
    if (!Object.hasOwn(calls, method)) throw Object.assign(new Error(`unknown call ${method}`), { code: 'bad-call' });
    if (method !== 'load' && method !== 'close' && !hyphenator) {
      throw Object.assign(new Error('the worker has no set loaded'), { code: 'closed' });
    }
    self.postMessage({ id, result: await calls[method](...args) });
  } catch (error) {
    self.postMessage({ id, error: { code: error?.code ?? 'error', message: String(error?.message ?? error) } });
  }
};
