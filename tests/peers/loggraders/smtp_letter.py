#!/usr/bin/python3
"""A letter sent as a mail client sends it, with Python's email and smtplib,
to the simulated SMTP server. Usage:
  smtp_letter.py PORT FROM TO CC SUBJECT BODY   (texts in UTF-8)
The message is UTF-8 (encoded words in the header, base64 body). The server
takes only upper-case command words, so commands go out upper-cased.
Prints "sent" at the end."""
import smtplib
import sys
from email.message import EmailMessage


class UpperSMTP(smtplib.SMTP):
    def putcmd(self, cmd, args=""):
        super().putcmd(cmd.upper(), args)


def main():
    port, sender, to, cc, subject, body = sys.argv[1:7]
    msg = EmailMessage()
    msg['Subject'] = subject
    msg['From'] = sender
    msg['To'] = to
    msg['Cc'] = cc
    msg.set_content(body, charset='utf-8', cte='base64')
    s = UpperSMTP('127.0.0.1', int(port), timeout=60)
    s.send_message(msg)
    s.quit()
    print('sent')


if __name__ == '__main__':
    main()
