#!/usr/bin/env bash
# Builds and runs the fuzz targets with clang's libFuzzer in their own build tree (build-fuzz),
# beside the normal GCC build. Usage:
#   scripts/fuzz.sh <target> <seconds> [libFuzzer options...]   one target, for as long as asked
#   scripts/fuzz.sh --smoke [seconds]                            every target, a few seconds each
#   targets: m3u_parser, xtream_decoder, json, xmltv_parser, metadata_answer, sealed_payload,
#   sync_pull_reply, pairing_reply, utf8_decoder (and every zuno_<target>_fuzz the build makes)
# Seeds are copied from ../shared/testdata into build-fuzz/seeds/<target> at each run; what the
# fuzzer learns stays in build-fuzz/corpus/<target>, and crashes, hangs and sanitizer reports
# are written to build-fuzz/findings/<target>/ (each becomes a fixture test and a fix). The
# smoke run (test.sh runs it, so CI does) builds every target, so that one that no longer
# compiles cannot go unseen, and fails when a target finds anything in its seconds.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  echo "usage: scripts/fuzz.sh <m3u_parser|xtream_decoder|json|xmltv_parser|metadata_answer|sealed_payload|sync_pull_reply|pairing_reply|utf8_decoder> <seconds> [libFuzzer options...]" >&2
  echo "       scripts/fuzz.sh --smoke [seconds]" >&2
  exit 2
}

build=build-fuzz

# Sets seed_root, seed_dir, seed_glob and options for one target.
describe() {
  seed_root=../shared/testdata
  case $1 in
    m3u_parser) seed_dir=m3u; seed_glob='*.m3u'; options=(-max_len=4096 -dict=fuzz/m3u_parser.dict) ;;
    xtream_decoder|json) seed_dir=xtream; seed_glob='*.json'; options=(-max_len=16384) ;;
    # Guides, plain and gzip files alike (the target compresses on its own too).
    xmltv_parser) seed_dir=xmltv; seed_glob='*.xml*'; options=(-max_len=16384 -dict=fuzz/xmltv_parser.dict) ;;
    # Seeded from our own fixtures: no real metadata answers exist among the shared test data.
    metadata_answer) seed_root=tests/fixtures; seed_dir=metadata; seed_glob='*.json'; options=(-max_len=16384) ;;
    # The sync service's replies have no real samples; their seeds live in fuzz/seeds/<target>.
    sealed_payload|sync_pull_reply|pairing_reply) seed_dir=; seed_glob='*'; options=(-max_len=4096) ;;
    # Playlists hold every kind of text; the target cuts them into pieces and breaks nothing itself.
    utf8_decoder) seed_dir=m3u; seed_glob='*.m3u'; options=(-max_len=4096) ;;
    *) return 1 ;;
  esac
}

configure() {
  scripts/setup.sh --fuzz
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
  mkdir -p $build
  # Runs of several targets at once share the tree: one builds at a time.
  exec {lock}>$build/.build.lock
  flock $lock
  if [[ ! -f $build/build.ninja ]]; then
    CC=clang CXX=clang++ cmake -S . -B $build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZUNO_FUZZ=ON
  fi
}

# Builds the given targets under the lock that configure took, then lets the next run build.
build_targets() {
  cmake --build $build --target "$@"
  flock -u $lock
}

# Copies the seeds of target $1 into build-fuzz/seeds/$1 afresh.
prepare_seeds() {
  local target=$1
  seeds=$build/seeds/$target corpus=$build/corpus/$target findings=$build/findings/$target
  rm -rf "$seeds"
  mkdir -p "$seeds" "$corpus" "$findings"
  if [[ -z $seed_dir ]]; then
    cp fuzz/seeds/"$target"/* "$seeds"/
  elif [[ -d $seed_root/$seed_dir ]]; then
    # Named after their path, since different sources share file names.
    while IFS= read -r -d '' file; do
      relative=${file#"$seed_root"/}
      cp "$file" "$seeds/${relative//\//_}"
    done < <(find "$seed_root/$seed_dir" -type f -name "$seed_glob" -print0)
  else
    echo "fuzz: $seed_root/$seed_dir is missing; starting without seeds" >&2
  fi
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

if [[ ${1:-} == --smoke ]]; then
  seconds=${2:-3}
  configure
  targets=$(sed -n 's/^zuno_fuzz_target(\([a-z0-9_]*\)_fuzz .*/\1/p' cmake/products/fuzz.cmake)
  names=()
  for target in $targets; do names+=("zuno_${target}_fuzz"); done
  build_targets "${names[@]}"
  for target in $targets; do
    if ! describe "$target"; then
      seed_dir=none; seed_root=fuzz/seeds; seed_glob='*'; options=()
      [[ -d fuzz/seeds/$target ]] && seed_dir=$target
    fi
    prepare_seeds "$target"
    echo "fuzz: $target for ${seconds}s"
    # Seeds and the fuzzer's own inputs only: what it learns here is not kept.
    scratch=$(mktemp -d)
    status=0
    "$build/bin/zuno_${target}_fuzz" "$scratch" "$seeds" -max_total_time="$seconds" -timeout=10 \
      -print_final_stats=1 -artifact_prefix="$findings/" "${options[@]}" >"$scratch.log" 2>&1 || status=$?
    grep -E '^stat::number_of_executed_units' "$scratch.log" || true
    if ((status != 0)); then
      tail -n 60 "$scratch.log" >&2
      echo "fuzz: $target failed; its input is in $findings/" >&2
      rm -rf "$scratch" "$scratch.log"
      exit 1
    fi
    rm -rf "$scratch" "$scratch.log"
  done
  exit 0
fi

(($# >= 2)) || usage
target=${1%_fuzz}; seconds=$2; shift 2
describe "$target" || { echo "fuzz: unknown target '$target'" >&2; exit 2; }
configure
build_targets "zuno_${target}_fuzz"
prepare_seeds "$target"
exec {lock}>&-
exec "$build/bin/zuno_${target}_fuzz" "$corpus" "$seeds" -max_total_time="$seconds" -timeout=10 \
  -print_final_stats=1 -artifact_prefix="$findings/" "${options[@]}" "$@"
