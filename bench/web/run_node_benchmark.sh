#!/usr/bin/env bash
# The Node benchmark of the web package (bench/web/node/run.mjs): installs
# Hyphenopoly 6.1.0, hyphen, hypher and hyphenation.de from the npm registry
# into bench/web/node/node_modules (npm ci, by its package-lock.json), then
# runs them beside the package's module, which the web stage of
# tools/run_checks.sh builds into web/dist.
#
#   bash bench/web/run_node_benchmark.sh [ROUNDS]   # 5 rounds by default
set -u -o pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ -f "$here/../../web/dist/syllabix_wasm.wasm" ] || { echo "no web/dist: run 'bash tools/run_checks.sh web' first" >&2; exit 1; }
(cd "$here/node" && npm ci --no-audit --no-fund >/dev/null) || exit 1
node "$here/node/run.mjs" "${1:-5}"
