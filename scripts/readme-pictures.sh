#!/usr/bin/env bash
# Makes the README's pictures in docs/. The start page, identification and the summary come from the page
# gallery (no page runs its work); the update in progress and the report come from real runs of the
# wizard against simulated terminals on loopback, their waits shortened (readme_run): nothing reaches an
# adapter or another host. Offscreen, no display needed. Builds what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
KM_BUILD_TARGETS="page_gallery readme_run" bash scripts/build.sh build
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
export QT_QPA_PLATFORM=offscreen
build/bin/page_gallery "$out" KMA-RG >/dev/null 2>&1
# The working folder and the restore records of the runs stay in the scratch folder.
XDG_DATA_HOME="$out/data" KM_STATE_DIR="$out/state" build/bin/readme_run "$out/run" build/bin/firmware 2>"$out/run.log" ||
    { cat "$out/run.log" >&2; exit 1; }
mkdir -p docs
cp "$out/page00-start-picked.png" docs/start.png
cp "$out/page05.png" docs/identification.png
cp "$out/page12-KMB-RG-revC.png" docs/summary.png
cp "$out/run/update.png" docs/update.png
cp "$out/run/report.png" docs/report.png
ls -l docs/*.png
