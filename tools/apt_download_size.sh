#!/usr/bin/env bash
# Says how much apt would fetch to install PACKAGE...: "N packages, M MB"
# (a MB as apt counts it, 1,000,000 bytes), for a progress line.
set -euo pipefail
apt-get install -y -qq --no-install-recommends --print-uris "$@" |
  awk '{ n++; bytes += $3 } END { printf "%d package%s, %d MB\n", n, n == 1 ? "" : "s", (bytes + 500000) / 1000000 }'
