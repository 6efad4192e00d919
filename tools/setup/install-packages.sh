#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the tools need.
# Idempotent: when everything is present it does nothing and never calls apt.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ccache patch
  juce-modules-source libcurl4-openssl-dev
  libfftw3-dev libsleef-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  lilv-utils liblilv-dev calf-plugins lsp-plugins-lv2 xvfb xauth libx11-dev libxtst-dev
  jalv jackd2 libjack-jackd2-dev
  clang libclang-rt-14-dev
  python3
  fonts-inter
  python3-markdown weasyprint fonts-dejavu-core poppler-utils
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$status" = "installed" ] || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "error: need root or sudo to install ${missing[*]}" >&2; exit 1; }
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
