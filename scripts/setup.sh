#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need. Idempotent: when every
# package is present it only runs one dpkg query. With --fuzz, also clang and its libFuzzer
# runtime, which only the fuzz targets need (scripts/fuzz.sh asks for them).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache
  libgtkmm-3.0-dev libmpv-dev libsqlite3-dev libcurl4-openssl-dev libssl-dev libpcre2-dev
  libexpat1-dev zlib1g-dev libqrencode-dev librsvg2-dev libsimdjson-dev nlohmann-json3-dev
  libcpp-httplib-dev libmicrohttpd-dev libgtest-dev libgmock-dev libbenchmark-dev postgresql-15 libpq-dev
  xvfb xauth xdotool ffmpeg
  fonts-manrope fonts-noto-core zbar-tools
  dbus-daemon
)
[[ "${1:-}" == "--fuzz" ]] && packages+=(clang libclang-rt-14-dev)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
