#!/bin/bash
# private_dev.sh CMD ARGS...: runs CMD in a mount namespace of its own where /dev is a
# scratch tmpfs (null, tty, full, the fd/stdin/stdout/stderr links, and a pts instance of
# its own with ptmx), so that a run that wrongly replaced /dev/stdout or /dev/null harms
# only the scratch copy. Exits 77 when such a namespace cannot be had (no
# CAP_SYS_ADMIN, no unshare): the caller skips with that reason.
set -u
if [ "${PRIVATE_DEV_INSIDE:-}" != 1 ]; then
  command -v unshare >/dev/null || exit 77
  PRIVATE_DEV_INSIDE=1 exec unshare -m --propagation private "$0" "$@"
  exit 77
fi
unset PRIVATE_DEV_INSIDE
real=$(mktemp -d "${TMPDIR:-/tmp}/realdev.XXXXXX") || exit 77
mount --bind /dev "$real" 2>/dev/null || exit 77
mount -t tmpfs -o mode=755 scratchdev /dev 2>/dev/null || exit 77
[ "$(stat -f -c %T /dev)" = tmpfs ] || exit 77
mknod -m 666 /dev/null c 1 3 && mknod -m 666 /dev/tty c 5 0 && mknod -m 666 /dev/full c 1 7 || exit 77
ln -s /proc/self/fd /dev/fd
ln -s /proc/self/fd/0 /dev/stdin
ln -s /proc/self/fd/1 /dev/stdout
ln -s /proc/self/fd/2 /dev/stderr
mkdir /dev/pts && mount -t devpts -o newinstance,ptmxmode=0666,mode=620 devpts /dev/pts &&
  ln -s pts/ptmx /dev/ptmx || exit 77
umount -l "$real" && rmdir "$real"
exec "$@"
