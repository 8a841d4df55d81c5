export * from './syllabix.js';
