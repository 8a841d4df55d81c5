#!/usr/bin/env bash
# The browser tests: each test file serves web/ on a port of 127.0.0.1 and
# drives headless Chromium (puppeteer-core, /usr/bin/chromium or
# $CHROMIUM): the DOM cases, the worker, the try page (its screenshot in
# build/web/try.png), and every ngerman and ogerman word against the
# native tool ($SYLLABIX_TOOL, or the tree's build/native: test/native.mjs).
# Needs web/node_modules (npm ci in web/).
#
#   bash web/test/browser/run.sh
set -u -o pipefail

web=$(cd "$(dirname "$0")/../.." && pwd)
[ -x /usr/bin/chromium ] || [ -n "${CHROMIUM:-}" ] || { echo "run.sh: chromium not found (Debian package chromium)" >&2; exit 1; }
[ -d "$web/node_modules/puppeteer-core" ] || { echo "run.sh: no puppeteer-core in $web/node_modules (npm ci in web/)" >&2; exit 1; }

cd "$web" && node --test --test-concurrency=1 --test-timeout=600000 \
  test/browser/dom.test.mjs test/browser/worker.test.mjs test/browser/try.test.mjs test/browser/exact.test.mjs
