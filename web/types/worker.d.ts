// Types of syllabix/worker: createWorker alone (the whole API is in index.d.ts).
export { createWorker, type WorkerHyphenator, type WorkerOptions } from './index.js';
