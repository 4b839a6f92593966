#!/usr/bin/python3
"""A network share that stops answering: a pass-through FUSE file system over
a folder, whose every call waits while a flag file exists (outside the mount).

    freezing_share.py BACKING MOUNTPOINT FLAG

Prints "READY 0" once mounted; runs until unmounted (fusermount3 -u).
Callers in the kernel wait on a frozen call like on a hung NFS server.
"""
import errno
import os
import sys
import threading
import time

from fusepy import FUSE, FuseOSError, Operations


class FreezingShare(Operations):
    def __init__(self, backing, flag):
        self.backing = backing
        self.flag = flag

    def __call__(self, op, *args):
        while os.path.exists(self.flag):
            time.sleep(0.05)
        try:
            return super().__call__(op, *args)
        except OSError as e:
            raise FuseOSError(e.errno or errno.EIO)

    def _path(self, path):
        return os.path.join(self.backing, path.lstrip('/'))

    def access(self, path, mode):
        if not os.access(self._path(path), mode):
            raise FuseOSError(errno.EACCES)

    def getattr(self, path, fh=None):
        st = os.lstat(self._path(path))
        keys = ('st_atime', 'st_ctime', 'st_gid', 'st_mode', 'st_mtime', 'st_nlink', 'st_size', 'st_uid', 'st_ino')
        return {k: getattr(st, k) for k in keys}

    def readdir(self, path, fh):
        return ['.', '..'] + os.listdir(self._path(path))

    def readlink(self, path):
        return os.readlink(self._path(path))

    def mkdir(self, path, mode):
        os.mkdir(self._path(path), mode)

    def rmdir(self, path):
        os.rmdir(self._path(path))

    def unlink(self, path):
        os.unlink(self._path(path))

    def rename(self, old, new):
        os.rename(self._path(old), self._path(new))

    def link(self, target, source):
        os.link(self._path(source), self._path(target))

    def chmod(self, path, mode):
        os.chmod(self._path(path), mode)

    def chown(self, path, uid, gid):
        os.chown(self._path(path), uid, gid)

    def truncate(self, path, length, fh=None):
        os.truncate(self._path(path), length)

    def open(self, path, flags):
        return os.open(self._path(path), flags)

    def create(self, path, mode, fi=None):
        return os.open(self._path(path), os.O_WRONLY | os.O_CREAT | os.O_EXCL, mode)

    def read(self, path, size, offset, fh):
        return os.pread(fh, size, offset)

    def write(self, path, data, offset, fh):
        return os.pwrite(fh, data, offset)

    def flush(self, path, fh):
        return 0

    def release(self, path, fh):
        os.close(fh)

    def fsync(self, path, datasync, fh):
        os.fsync(fh)

    def statfs(self, path):
        st = os.statvfs(self._path(path))
        keys = ('f_bavail', 'f_bfree', 'f_blocks', 'f_bsize', 'f_favail', 'f_ffree', 'f_files', 'f_flag',
                'f_frsize', 'f_namemax')
        return {k: getattr(st, k) for k in keys}

    def utimens(self, path, times=None):
        os.utime(self._path(path), times)


def announce_when_mounted(mountpoint):
    for _ in range(400):
        with open('/proc/self/mounts') as mounts:
            if any(line.split()[1] == mountpoint for line in mounts):
                print('READY 0', flush=True)
                return
        time.sleep(0.05)


def main():
    backing, mountpoint, flag = (os.path.abspath(a) for a in sys.argv[1:4])
    threading.Thread(target=announce_when_mounted, args=(mountpoint,), daemon=True).start()
    FUSE(FreezingShare(backing, flag), mountpoint, foreground=True, nothreads=False, allow_other=True,
         default_permissions=True)


if __name__ == '__main__':
    main()
