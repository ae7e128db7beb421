"""Independent reading of OLE dates, for the VARIANT value tests.

Reads one OLE date (a real number of days since 1899-12-30, the fraction's
magnitude being the time of day, rounded to the second) per line from the
file named by the first argument and prints its text per line:
"YYYY-MM-DD", with " HH:MM:SS" unless the time is midnight; "-" for a value
outside the years 100..9999 or one that is no number. The calendar
arithmetic is Python's datetime.
"""
import datetime
import math
import sys

EPOCH = datetime.datetime(1899, 12, 30)


def half_up(x):
    whole = math.floor(x)
    return whole + 1 if x - whole >= 0.5 else whole


def text(value):
    if not math.isfinite(value) or value < -657434 or value >= 2958466:
        return "-"
    day = math.trunc(value)
    seconds = half_up(abs(value - day) * 86400.0)
    if seconds >= 86400:
        seconds = 0
        day += -1 if value < 0 else 1
    try:
        t = EPOCH + datetime.timedelta(days=day, seconds=seconds)
    except OverflowError:
        return "-"
    if not 100 <= t.year <= 9999:
        return "-"
    out = "%04d-%02d-%02d" % (t.year, t.month, t.day)
    if seconds:
        out += " %02d:%02d:%02d" % (t.hour, t.minute, t.second)
    return out


with open(sys.argv[1]) as f:
    for line in f:
        print(text(float(line)))
