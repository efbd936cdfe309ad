#!/usr/bin/env bash
# Configures (once) and builds one build tree. Usage: scripts/build.sh <dir> [cmake -D options...]
set -euo pipefail
dir=$1; shift
werror=OFF
[[ "${CI:-}" == "true" ]] && werror=ON
if [[ ! -f "$dir/build.ninja" ]]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZUNO_WERROR=$werror "$@"
else
  cmake "$dir" -DZUNO_WERROR=$werror "$@" >/dev/null
fi
cmake --build "$dir"
