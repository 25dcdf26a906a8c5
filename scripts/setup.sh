#!/usr/bin/env bash
# Installs what Tarlo needs to build and test on Debian 12, if anything is missing.
# As root it runs apt-get; otherwise it prints the exact apt-get line to run and stops.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev libxcb1-dev libxcb-shape0-dev libxcb-xtest0-dev libxcb-xinput-dev
  qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libpcre2-dev zlib1g-dev
  clang clang-format libclang-rt-14-dev llvm lld
  xvfb xauth xdotool x11-utils imagemagick fonts-dejavu-core openbox file
  lintian desktop-file-utils appstream
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

line="apt-get update && apt-get install -y ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "Tarlo needs packages that are not installed. Run as root, then try again:" >&2
  echo "  sudo sh -c '$line'" >&2
  exit 1
fi
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
