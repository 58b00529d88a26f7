#!/bin/sh
# Builds the game's instrument bank with pat2dat, then sets the "# Date:" line pat2dat writes in
# local time to SOURCE_DATE_EPOCH (the epoch itself when unset) in UTC, so the bank's bytes come
# from its sources alone. The new date has the same width, which the datafile's sizes need.
set -u
if [ $# -lt 3 ]; then
   echo "usage: make_bank.sh BANK SOUNDFONT TUNE..." >&2
   exit 2
fi
bank=$1
pat2dat -o "$@" || exit 1
date=$(LC_ALL=C date -u -d "@${SOURCE_DATE_EPOCH:-0}" '+%a %b %e %H:%M:%S %Y') || exit 1
if [ ${#date} -ne 24 ]; then
   echo "make_bank.sh: date \"$date\" is not 24 characters wide" >&2
   exit 1
fi
if ! LC_ALL=C grep -a -q '^# Date: .\{24\}$' "$bank"; then
   echo "make_bank.sh: $bank holds no 24-character # Date: line" >&2
   exit 1
fi
LC_ALL=C sed -i "0,/^# Date: .\{24\}\$/s//# Date: $date/" "$bank" || exit 1
