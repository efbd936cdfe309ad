#!/usr/bin/env bash
# Sets up a Debian 12 machine (missing packages only), builds ZUNO and opens it.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
scripts/build.sh build
exec build/bin/zuno-desktop "$@"
