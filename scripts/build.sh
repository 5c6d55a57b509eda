#!/usr/bin/env bash
# Configures and builds one build folder: scripts/build.sh DIR [cmake options...]
# KM_BUILD_TARGETS="a b" builds only those targets.
set -euo pipefail
dir=${1:-build}
shift || true
launcher=()
if command -v ccache >/dev/null; then
    # Worktrees of one clone share the cache: paths are taken relative to the source root.
    export CCACHE_BASEDIR="$(cd "$(dirname "$0")/.." && pwd)"
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# A configured folder reconfigures itself when a CMake file changes: configuring again only costs time.
if [ ! -f "$dir/build.ninja" ] || [ $# -gt 0 ]; then
    cmake -S "$(dirname "$0")/.." -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@" >/dev/null
fi
targets=()
for t in ${KM_BUILD_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$dir" -j"$(nproc)" "${targets[@]}"
