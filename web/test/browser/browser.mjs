// What the browser tests share: headless Chromium (puppeteer-core, the
// Debian chromium or $CHROMIUM) and the server over web/, started once per
// test file.

import { launch } from 'puppeteer-core';
import { fileURLToPath } from 'node:url';
import { serve } from './serve.mjs';

export const webFolder = fileURLToPath(new URL('../..', import.meta.url));

export async function startBrowser({ mounts } = {}) {
  const server = await serve(webFolder, { mounts });
  const browser = await launch({
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage'],
  });
  return {
    browser,
    url: server.url,
    // A page of the server, its console errors shown in the test's output.
    async open(path = '/test/browser/blank.html') {
      const page = await browser.newPage();
      page.on('pageerror', (error) => console.error('page:', error.message));
      await page.goto(server.url + path);
      return page;
    },
    async close() {
      await browser.close();
      await server.close();
    },
  };
}
