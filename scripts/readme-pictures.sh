#!/usr/bin/env bash
# Makes the README's pictures in docs/ with the page gallery (no page runs its work: nothing reaches a
# terminal or an adapter, so the update progress and the report, which only a run fills, are not among
# them). Builds page_gallery when needed.
set -euo pipefail
cd "$(dirname "$0")/.."
KM_BUILD_TARGETS=page_gallery bash scripts/build.sh build
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
QT_QPA_PLATFORM=offscreen build/bin/page_gallery "$out" KMA-RG >/dev/null 2>&1
mkdir -p docs
cp "$out/page00-start-picked.png" docs/start.png
cp "$out/page05.png" docs/identification.png
cp "$out/page12-KMB-RG-revC.png" docs/summary.png
ls -l docs/*.png
