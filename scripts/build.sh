#!/usr/bin/env bash
# Configures (once) and builds one build tree. Usage: scripts/build.sh <dir> [cmake -D options...]
set -euo pipefail
dir=$1; shift
# Share the compiler cache between checkouts in different folders (worktrees, CI's fresh clone).
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
werror=OFF
[[ "${CI:-}" == "true" ]] && werror=ON
if [[ ! -f "$dir/build.ninja" ]]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZUNO_WERROR=$werror "$@"
else
  cmake "$dir" -DZUNO_WERROR=$werror "$@" >/dev/null
fi
cmake --build "$dir"
