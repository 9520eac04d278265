#!/usr/bin/env bash
# Installs the Debian packages the build needs, and only those that are missing:
# scripts/setup.sh [EXTRA_PACKAGE...] (the fuzz and bench scripts name what they need besides).
set -euo pipefail
# The build, the tests, and the package check (dpkg-dev, lintian, groff and man-db render the
# man page; bash-completion, zsh and fish run the completions).
packages=(cmake g++ make libboost1.81-dev libboost-json1.81-dev libgtest-dev
  dpkg-dev lintian groff man-db bash-completion zsh fish "$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
