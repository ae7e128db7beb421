#!/usr/bin/python3
"""A candidate's FTP session against the simulated FTP server, driven by
Python's ftplib. Usage: ftp_session.py MODE PORT USER PASS
  pass: upload up.txt, rename old.txt to new.txt, upload and delete
        gone.txt, upload sub/inner.txt;
  fail: a refused login, then upload up.txt and gone.txt only;
  anon: log in as given (the anonymous user) and ask for the directory.
Prints "done" at the end."""
import ftplib
import io
import sys


def store(ftp, name, text):
    ftp.storbinary('STOR ' + name, io.BytesIO(text.encode()))


def main():
    mode, port, user, password = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
    ftp = ftplib.FTP()
    ftp.connect('127.0.0.1', port, timeout=120)
    if mode == 'fail':
        try:
            ftp.login(user, password + 'x')
        except ftplib.error_perm:
            pass
        ftp.close()
        ftp = ftplib.FTP()
        ftp.connect('127.0.0.1', port, timeout=120)
    ftp.login(user, password)
    if mode == 'anon':
        ftp.pwd()
    elif mode == 'pass':
        store(ftp, 'up.txt', 'uploaded')
        store(ftp, 'old.txt', 'renamed')
        ftp.rename('old.txt', 'new.txt')
        store(ftp, 'gone.txt', 'deleted')
        ftp.delete('gone.txt')
        ftp.mkd('sub')
        store(ftp, 'sub/inner.txt', 'inner')
    else:
        store(ftp, 'up.txt', 'uploaded')
        store(ftp, 'gone.txt', 'kept')
    ftp.quit()
    print('done')


if __name__ == '__main__':
    main()
