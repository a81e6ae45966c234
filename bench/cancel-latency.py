#!/usr/bin/env python3
"""How long dormavik-cli compress takes to end after Ctrl+C, in the checks and in a long
rewrite: a tree of many small old files (the checks) and one large file (the rewrite) on a
btrfs of its own, the command on a pseudo-terminal, SIGINT once its progress line shows the
phase. Needs root. usage: bench/cancel-latency.py path/to/dormavik-cli [files]"""

import os
import pty
import select
import signal
import subprocess
import sys
import tempfile
import time

cli = os.path.realpath(sys.argv[1])
files = int(sys.argv[2]) if len(sys.argv) > 2 else 100000
work = tempfile.mkdtemp(prefix="dormavik-cancel-")
mnt = os.path.join(work, "mnt")
img = os.path.join(work, "img")
subprocess.run(f"truncate -s 4G {img} && mkfs.btrfs -q {img} >/dev/null && mkdir {mnt} && "
               f"mount -o loop {img} {mnt}", shell=True, check=True)
env = dict(os.environ, XDG_STATE_HOME=os.path.join(work, "state"), LC_ALL="C.UTF-8")
try:
    many = os.path.join(mnt, "many")
    for i in range(files):
        d = os.path.join(many, "d%03d" % (i % 500))
        os.makedirs(d, exist_ok=True)
        p = os.path.join(d, "f%d" % i)
        with open(p, "wb") as f:
            f.write(b"x" * 100)
        os.utime(p, (978307200, 978307200))
    big = os.path.join(mnt, "big")
    os.makedirs(big)
    with open(os.path.join(big, "file"), "wb") as f:
        line = b"a line of text that compresses well, over and over\n" * 20000
        for _ in range(1500 * 1024 * 1024 // len(line)):
            f.write(line)
    os.utime(os.path.join(big, "file"), (978307200, 978307200))
    subprocess.run(["sync"])

    def measure(folder, phase):
        master, slave = pty.openpty()
        proc = subprocess.Popen([cli, "compress", "--threads", "4", folder], stdin=slave,
                                stdout=subprocess.DEVNULL, stderr=slave, env=env)
        os.close(slave)
        seen = b""
        while phase not in seen:
            if select.select([master], [], [], 600)[0]:
                try:
                    seen += os.read(master, 4096)
                except OSError:
                    break
        start = time.monotonic()
        proc.send_signal(signal.SIGINT)
        status = proc.wait()
        took = time.monotonic() - start
        os.close(master)
        return status, took

    print("checks of %d rows: exit %d after %.3f s" % ((files,) + measure(many, b"Checking")))
    print("rewrite of a 1.5 GB file: exit %d after %.3f s" % measure(big, b"Compressing"))
    with open("/proc/loadavg") as f:
        print("load:", " ".join(f.read().split()[:3]))
finally:
    subprocess.run(["umount", mnt])
    subprocess.run(["rm", "-rf", work])
