export * from './syllabix.js';
export * from './dom.js';
