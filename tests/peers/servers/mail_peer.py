#!/usr/bin/python3
"""POP3 and SMTP clients from Python's standard library against the
simulated mail servers. Usage:
  mail_peer.py pop3 PORT            -> stat, list, retr 1, quit
  mail_peer.py smtp PORT MAILFILE   -> sends the mail with upper-cased commands
"""
import poplib
import smtplib
import sys


class UpperSMTP(smtplib.SMTP):
    """The server takes only upper-case command words."""

    def putcmd(self, cmd, args=""):
        super().putcmd(cmd.upper(), args)


def pop3(port):
    p = poplib.POP3('127.0.0.1', port, timeout=20)
    print('welcome', p.getwelcome().decode())
    p.user('exam')
    p.pass_('secret')
    print('stat', p.stat())
    resp, items, _ = p.list()
    print('list', resp.decode(), [i.decode() for i in items])
    resp, lines, _ = p.retr(1)
    print('retr', resp.decode(), len(lines))
    print('quit', p.quit().decode())


def smtp(port, path):
    data = open(path, 'rb').read()
    s = UpperSMTP('127.0.0.1', port, timeout=20)
    s.sendmail('sender@example.org', ['exam@haldenmail.com'], data)
    s.quit()
    print('sent')


if __name__ == '__main__':
    if sys.argv[1] == 'pop3':
        pop3(int(sys.argv[2]))
    else:
        smtp(int(sys.argv[2]), sys.argv[3])
