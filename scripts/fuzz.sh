#!/usr/bin/env bash
# Builds and runs one fuzz target with clang's libFuzzer in its own build tree (build-fuzz),
# beside the normal GCC build. Usage:
#   scripts/fuzz.sh <target> <seconds> [libFuzzer options...]
#   targets: m3u_parser, xtream_decoder, json, xmltv_parser, metadata_answer, sealed_payload,
#   sync_pull_reply, pairing_reply
# Seeds are copied from ../shared/testdata into build-fuzz/seeds/<target> at each run; what the
# fuzzer learns stays in build-fuzz/corpus/<target>, and crashes, hangs and sanitizer reports
# are written to build-fuzz/findings/<target>/ (each becomes a fixture test and a fix).
set -euo pipefail
cd "$(dirname "$0")/.."

if (($# < 2)); then
  echo "usage: scripts/fuzz.sh <m3u_parser|xtream_decoder|json|xmltv_parser|metadata_answer|sealed_payload|sync_pull_reply|pairing_reply> <seconds> [libFuzzer options...]" >&2
  exit 2
fi
target=${1%_fuzz}; seconds=$2; shift 2
seed_root=../shared/testdata
case $target in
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
  *) echo "fuzz: unknown target '$target'" >&2; exit 2 ;;
esac

scripts/setup.sh
# The fuzzing toolchain is needed here only, so it is installed here rather than by setup.sh.
missing=()
for p in clang libclang-rt-14-dev; do
  [[ $(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true) == "install ok installed" ]] || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "fuzz: installing ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
build=build-fuzz
if [[ ! -f $build/build.ninja ]]; then
  CC=clang CXX=clang++ cmake -S . -B $build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZUNO_FUZZ=ON
fi
cmake --build $build --target "zuno_${target}_fuzz"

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

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
exec "$build/bin/zuno_${target}_fuzz" "$corpus" "$seeds" -max_total_time="$seconds" -timeout=10 \
  -print_final_stats=1 -artifact_prefix="$findings/" "${options[@]}" "$@"
