#!/usr/bin/env bash
# Every test of a build carries one of the tiers' labels (unit, pty, browser, window), so that
# `ctest -L TIER` leaves no test out of every tier.
#   labels_test.sh BUILD_DIR
set -uo pipefail
listing="$(ctest --test-dir "$1" -N -LE '^(unit|pty|browser|window)$')" || { echo "$listing"; exit 1; }
unlabelled="$(sed -n 's/^ *Test *#[0-9]*: //p' <<<"$listing")"
if [ -n "$unlabelled" ]; then
  echo "tests without a tier's label:"
  echo "$unlabelled"
  exit 1
fi
echo "every test carries a tier's label"
