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


def links(port, user, password):
    """Links below the home folder: each step prints its reply code (or
    its content when the server allows it)."""
    ftp = session(port, user, password)

    def step(label, call):
        try:
            result = call()
            print(label, 'ok', result if result is not None else '')
        except ftplib.error_perm as e:
            print(label, str(e)[:3])

    def retr(name):
        data = io.BytesIO()
        ftp.retrbinary('RETR ' + name, data.write)
        return data.getvalue().decode()

    step('retr-link', lambda: retr('link.txt'))
    step('retr-through-updir', lambda: retr('updir/secret.txt'))
    step('stor-through-updir', lambda: ftp.storbinary('STOR updir/x', io.BytesIO(b'written')) and None)
    step('stor-dangling', lambda: ftp.storbinary('STOR dangling.txt', io.BytesIO(b'written')) and None)
    step('cwd-updir', lambda: ftp.cwd('updir') and None)
    step('size-link', lambda: ftp.size('link.txt'))
    step('dele-through-updir', lambda: ftp.delete('updir/secret.txt') and None)
    step('retr-inside-link', lambda: retr('inside.txt'))
    step('stor-plain', lambda: ftp.storbinary('STOR plain.txt', io.BytesIO(b'mine')) and None)
    ftp.quit()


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
    {'full': full, 'links': links, 'load': load, 'loadmany': loadmany}[sys.argv[1]](int(sys.argv[2]), sys.argv[3], sys.argv[4])
