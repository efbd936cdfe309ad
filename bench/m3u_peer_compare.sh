#!/usr/bin/env bash
# Side by side, whole process: `zuno-tool m3u` and the npm peer @iptv/playlist (parseM3U on the
# file read as text) on the same playlists, taking turns, 7 runs each under /usr/bin/time; prints
# the median CPU time (user + system, and each apart: the system time of a run swings with the
# kernel's state, notably right after the peer has freed its memory), wall time and peak
# resident set of each, and how many times more CPU the peer took.
#
#   bench/m3u_peer_compare.sh <build-dir> <peer-dir>
#
# <peer-dir> is a folder outside the repository where `npm install @iptv/playlist@1.2.1` was run.
# The playlists are ../shared/testdata/m3u/iptv-org-all.m3u (4.5 MB), the same nine times over
# (40.5 MB), and an empty file, made in a temporary folder that is removed afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."

if (($# != 2)); then
  echo "usage: bench/m3u_peer_compare.sh <build-dir> <peer-dir>" >&2
  exit 2
fi
tool=$1/bin/zuno-tool
peer=$2/node_modules/@iptv/playlist/dist/playlist.js
source_playlist=../shared/testdata/m3u/iptv-org-all.m3u
runs=7
for needed in "$tool" "$peer" "$source_playlist" /usr/bin/time; do
  [[ -e $needed ]] || { echo "m3u_peer_compare: $needed is missing" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
: >"$work/empty.m3u"
cp "$source_playlist" "$work/one.m3u"
for _ in 1 2 3 4 5 6 7 8 9; do cat "$source_playlist"; done >"$work/nine.m3u"

peer_script="import { parseM3U } from '$peer'; import { readFileSync } from 'node:fs';
console.log(parseM3U(readFileSync(process.argv[1], 'utf8')).channels.length);"

# One run: "cpu-seconds user-seconds system-seconds wall-seconds peak-kB" on standard output.
measure() {
  /usr/bin/time -f '%U %S %e %M' -o "$work/time" "$@" >/dev/null 2>&1 || true
  awk 'END { printf "%.3f %.3f %.3f %.3f %d\n", $1 + $2, $1, $2, $3, $4 }' "$work/time"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

printf '%-10s %-8s %8s %8s %8s %8s %9s\n' playlist program cpu-s user-s sys-s wall-s peak-MB
for name in empty one nine; do
  file=$work/$name.m3u
  : >"$work/zuno" && : >"$work/peer"
  for ((i = 0; i < runs; i++)); do
    measure "$tool" m3u "$file" >>"$work/zuno"
    measure node --input-type=module -e "$peer_script" "$file" >>"$work/peer"
  done
  for program in zuno peer; do
    column() { cut -d' ' -f"$1" "$work/$program" | median; }
    cpu=$(column 1) user=$(column 2) system=$(column 3) wall=$(column 4) peak=$(column 5)
    printf '%-10s %-8s %8s %8s %8s %8s %9.1f\n' "$name" "$program" "$cpu" "$user" "$system" "$wall" \
      "$(awk -v k="$peak" 'BEGIN { print k / 1000 }')"
    declare "cpu_$program=$cpu" "user_$program=$user"
  done
  awk -v z="$cpu_zuno" -v p="$cpu_peer" -v zu="$user_zuno" -v pu="$user_peer" 'BEGIN {
    if (z > 0 && zu > 0) printf "%-10s peer / zuno: CPU %.1f times, user CPU %.1f times\n", "", p / z, pu / zu }'
done
echo "($(($(stat -c %s "$work/nine.m3u") / 1000)) kB for nine; $runs runs each, medians; CPU to 10 ms)"
