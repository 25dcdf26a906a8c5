#!/usr/bin/env bash
# Checks the desktop entry or the AppStream metainfo with the desktop's own validator.
# usage: ValidateDesktopFiles.sh desktop|metainfo FILE. Exit 77 (skipped) when the validator is
# not installed.
set -euo pipefail
kind="$1"
file="$2"
case "$kind" in
  desktop) tool=desktop-file-validate package=desktop-file-utils ;;
  metainfo) tool=appstreamcli package=appstream ;;
  *) echo "usage: $0 desktop|metainfo FILE" >&2; exit 2 ;;
esac
if ! command -v "$tool" >/dev/null; then
  echo "SKIPPED: $tool is not installed (Debian package $package), so $file was not validated" >&2
  exit 77
fi

status=0
if [ "$kind" = desktop ]; then
  # An error makes the status non-zero; a warning is only printed, and fails here as well.
  output=$("$tool" "$file" 2>&1) || status=$?
  echo "$output"
  [ "$status" -eq 0 ] && ! grep -q -E ': (error|warning): ' <<<"$output"
else
  # Without the network, so that no address is fetched. Any error fails, and any warning but one:
  # the component id `tarlo` is no reverse domain name, which stays so until the project has a
  # domain of its own. That warning alone makes the status 3, so the status counts only without it.
  output=$("$tool" validate --no-net --no-color "$file" 2>&1) || status=$?
  echo "$output"
  known=' cid-desktopapp-is-not-rdns '
  if grep -E '^[EW]: ' <<<"$output" | grep -q -v -e "$known"; then
    exit 1
  fi
  [ "$status" -eq 0 ] || grep -q -e "$known" <<<"$output"
fi
