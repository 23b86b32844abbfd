#!/usr/bin/env bash
# Has lhasa and 7-Zip test and extract every archive that lzh_stream_writer wrote, and compares
# what they extract with the input written beside it.
#   check-lzh-streams.sh <folder>
set -e
folder=$1
status=0
count=0
for archive in "$folder"/*.lzh; do
  name=$(basename "$archive" .lzh)
  input="$folder/$name.bin"
  count=$((count + 1))
  if ! lhasa t "$archive" >/dev/null 2>&1; then echo "$name: lhasa test failed"; status=1; fi
  if ! lhasa pq "$archive" | cmp -s - "$input"; then echo "$name: lhasa extracts other bytes"; status=1; fi
  if ! 7zz t "$archive" >/dev/null 2>&1; then echo "$name: 7-Zip test failed"; status=1; fi
  if ! 7zz x -so "$archive" 2>/dev/null | cmp -s - "$input"; then echo "$name: 7-Zip extracts other bytes"; status=1; fi
done
[ "$count" -gt 0 ] || { echo "no archives in $folder"; exit 1; }
[ "$status" -eq 0 ] && echo "$count archives read back by lhasa and 7-Zip"
exit $status
