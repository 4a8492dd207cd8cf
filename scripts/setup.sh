#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian 12 machine. Safe to run
# again: it installs only what is missing.
set -euo pipefail

packages=(g++-multilib gcc-multilib cmake ninja-build googletest python3 binutils pkg-config libpng-dev:i386)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd dpkg --add-architecture i386
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
fi
