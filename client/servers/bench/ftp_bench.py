#!/usr/bin/python3
"""Times one RETR and one STOR of a file over FTP with Python's ftplib
(passive, binary, 1 MiB blocks) against a server on 127.0.0.1.
Prints "retr SECONDS stor SECONDS". Usage:
  ftp_bench.py PORT USER PASSWORD REMOTE_FILE UPLOAD_NAME"""
import ftplib
import io
import sys
import time


def main():
    port, user, password, remote, upload = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5]
    ftp = ftplib.FTP()
    ftp.connect('127.0.0.1', port, timeout=120)
    ftp.login(user, password)
    got = bytearray()
    t0 = time.perf_counter()
    ftp.retrbinary('RETR ' + remote, got.extend, blocksize=1 << 20)
    t1 = time.perf_counter()
    ftp.storbinary('STOR ' + upload, io.BytesIO(bytes(got)), blocksize=1 << 20)
    t2 = time.perf_counter()
    size = ftp.size(upload)
    ftp.quit()
    if size != len(got):
        raise SystemExit('stored %s bytes of %d' % (size, len(got)))
    print('retr %.4f stor %.4f' % (t1 - t0, t2 - t1))


if __name__ == '__main__':
    main()
