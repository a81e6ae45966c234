#!/usr/bin/env bash
# The second pass over an unchanged tree: 2,000 old files of 64 KiB on a btrfs of its own,
# one in ten random (btrfs declines it). Prints, for the first and the second pass, the
# sectors written to the volume's device and the time taken. Needs root (a loop volume).
# usage: bench/second-pass.sh path/to/dormavik-cli
set -euo pipefail
cli=$(realpath "${1:?usage: $0 path/to/dormavik-cli}")
work=$(mktemp -d /tmp/dormavik-second-pass.XXXXXX)
cleanup() { umount "$work/mnt" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
truncate -s 1G "$work/img"
mkfs.btrfs -q "$work/img" >/dev/null
mkdir "$work/mnt"
mount -o loop "$work/img" "$work/mnt"
device=$(basename "$(findmnt -no SOURCE "$work/mnt")")
export XDG_STATE_HOME=$work/state
tree=$work/mnt/tree
for d in $(seq 0 19); do
    mkdir -p "$tree/d$d"
    for f in $(seq 0 99); do
        if [ $((f % 10)) -eq 0 ]; then
            head -c 65536 /dev/urandom >"$tree/d$d/f$f"
        else
            { yes "line $d $f of a text that compresses well" || true; } | head -c 65536 >"$tree/d$d/f$f"
        fi
    done
done
find "$tree" -type f -exec touch -a -d 2001-01-01 {} +
sync
written() { awk '{print $7}' "/sys/block/$device/stat"; }
for pass in first second; do
    sync
    before=$(written)
    start=$(date +%s.%N)
    "$cli" compress "$tree" >"$work/$pass.out"
    end=$(date +%s.%N)
    sync
    after=$(written)
    echo "$pass pass: $(( (after - before) * 512 )) bytes written, $(echo "$end - $start" | bc) s: $(cat "$work/$pass.out")"
done
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
