#!/usr/bin/python3
"""Drives the FTP server with Python's ftplib and prints one line per step,
so that a test can compare the outcome. Usage: ftp_peer.py SCRIPT PORT USER PASS"""
import ftplib
import io
import sys


def session(port, user, password):
    ftp = ftplib.FTP()
    ftp.connect('127.0.0.1', port, timeout=120)
    ftp.login(user, password)
    return ftp


def full(port, user, password):
    ftp = session(port, user, password)
    print('pwd', ftp.pwd())
    lines = []
    ftp.dir(lines.append)
    print('list', ' '.join(sorted(l.split()[-1] for l in lines)))
    data = io.BytesIO()
    ftp.retrbinary('RETR hello.txt', data.write)
    print('retr', data.getvalue().decode())
    payload = bytes(range(256)) * 100
    ftp.storbinary('STOR up.bin', io.BytesIO(payload))
    print('size', ftp.size('up.bin'))
    ftp.mkd('newdir')
    ftp.cwd('newdir')
    print('pwd', ftp.pwd())
    ftp.cwd('..')
    print('pwd', ftp.pwd())
    ftp.rename('up.bin', 'moved.bin')
    print('nlst', ' '.join(sorted(ftp.nlst())))
    ftp.delete('moved.bin')
    ftp.rmd('newdir')
    print('nlst', ' '.join(sorted(ftp.nlst())))
    ftp.quit()
    print('done')


def load(port, user, password, index=None):
    """One client of a load run: log in, list, upload, download, quit."""
    ftp = session(port, user, password)
    name = 'load_%s.bin' % (sys.argv[5] if index is None else index)
    payload = (name.encode() * 2000)[:65536]
    ftp.storbinary('STOR ' + name, io.BytesIO(payload))
    got = io.BytesIO()
    ftp.retrbinary('RETR ' + name, got.write)
    ftp.nlst()
    ftp.delete(name)
    ftp.quit()
    if got.getvalue() != payload:
        raise SystemExit('mismatch')


def loadmany(port, user, password):
    """N concurrent clients in one process; prints the number that failed."""
    import threading
    failed = []

    def one(i):
        try:
            load(port, user, password, i)
        except BaseException as e:  # noqa: any failure counts
            failed.append(repr(e))

    threads = [threading.Thread(target=one, args=(i,)) for i in range(int(sys.argv[5]))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    print('failed', len(failed), failed[:3])


if __name__ == '__main__':
    {'full': full, 'load': load, 'loadmany': loadmany}[sys.argv[1]](int(sys.argv[2]), sys.argv[3], sys.argv[4])
