// The public API as a user's TypeScript calls it, by the package's name
// (its exports in package.json): every line must check, and each line
// marked @ts-expect-error must be refused (a type that let it through
// would be too loose).
import {
  hyphenateElements, load, observe, setForLanguage, setNames, SyllabixError, unhyphenate,
  type ErrorCode, type Hyphenator, type SetName,
} from 'syllabix';
import { createWorker, type WorkerHyphenator } from 'syllabix/worker';

export async function core(): Promise<string> {
  const hyphenator: Hyphenator = await load({ set: 'de-1996', memoryLimit: 64 << 20 });
  await load({ bytes: new Uint8Array(4), url: new URL('https://example.org/de-1996.set') });
  const text: string = hyphenator.hyphenate('Silbentrennung', { hyphen: '-', leftMin: 2, rightMin: 3, keepLinks: false });
  const offsets: number[] = hyphenator.breaks('Silbentrennung', { exceptions: ['Ur-instinkt'], cache: new Map() });
  hyphenator.hyphenateHTML('<p>Zucker</p>', { minWordLength: 5, anyLanguage: true, exceptions: { Urinstinkt: 'Ur-instinkt' } });
  const set: SetName | null = setForLanguage('de-CH');
  const names: readonly SetName[] = setNames;
  hyphenator.close();
  try {
    // @ts-expect-error: no such set
    await load({ set: 'xx' });
  } catch (error) {
    if (error instanceof SyllabixError) {
      const code: ErrorCode = error.code;
      return code + text + offsets.length + set + names.length;
    }
  }
  // @ts-expect-error: the options are an object
  await load('de-1996');
  // @ts-expect-error: leftMin is a number
  hyphenator.hyphenate('Zucker', { leftMin: '2' });
  // @ts-expect-error: hyphenate gives a string, synchronously
  const wrong: Promise<string> = hyphenator.hyphenate('Zucker');
  return String(wrong);
}

export async function dom(element: HTMLElement): Promise<number> {
  const { changed, disconnect } = await hyphenateElements('main, .article', { language: 'de', force: true, observe: true });
  disconnect();
  await hyphenateElements(element, { load: (set) => load({ set, memoryLimit: 1 << 26 }), onError: console.warn });
  await hyphenateElements(document.querySelectorAll('p'));
  const stop: () => void = observe(document.body, { hyphen: '\u00AD' });
  stop();
  const restored: number = unhyphenate(document);
  // @ts-expect-error: observe is not an option of observe itself
  observe(element, { observe: true });
  // @ts-expect-error: a root is a selector or a node
  await hyphenateElements(42);
  return changed + restored;
}

export async function worker(): Promise<string> {
  const hyphenator: WorkerHyphenator = await createWorker({ set: 'de-1901', workerUrl: '/syllabix/in_worker.js' });
  await (await createWorker()).close();
  const text: string = await hyphenator.hyphenate('Zucker');
  const offsets: number[] = await hyphenator.breaks('Zucker');
  await hyphenator.close();
  // @ts-expect-error: a worker's answers are promises
  const wrong: string = hyphenator.hyphenateHTML('<p>Zucker</p>');
  return text + offsets.join() + wrong;
}
