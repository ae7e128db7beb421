#!/usr/bin/python3
"""An independent model of the image editor's history panel, to check
whether an operation survives the history navigation after it.

Reads sequences of step words from standard input, one sequence a line,
and prints for each line a string of '1'/'0': character i tells whether
step i+1 is still in effect (as the grader's IsEntryInEffect should say).

Words: op (an operation that makes a history state), inv (select inverse,
also a state), sel (a selection command: no state), save (no state),
close (the document closed), undo, redo, next, prev (history-state steps),
hsN (select the history state N steps away, N may be negative), last
(back to where the history-state steps began), cur (select the current
state: nothing), del (delete the current state).

The panel is modelled by an absolute cursor: the state the step under test
made is at 0. Panel moves since the last operation are remembered as the
place where they began (anchor), a stack of undone amounts (for redo) and
the run of state selections just made (an undo right after them takes them
back). A new operation made while the cursor stands before the step's
state replaces that state: the step is lost.
"""
import sys

SELECT_MOVES = {"next": 1, "prev": -1}


def in_effect(words, k):
    cursor = 0
    anchor = 0
    undone = []
    run = 0
    moved = False
    last = None
    for w in words[k + 1:]:
        if w in SELECT_MOVES or w.startswith("hs"):
            d = SELECT_MOVES.get(w)
            if d is None:
                d = int(w[2:])
            cursor += d
            run = run + d if last == "select" else d
            moved = True
            last = "select"
        elif w == "last":
            if not moved:
                return False
            cursor = anchor
            last = "previous"
        elif w == "cur":
            pass
        elif w == "undo":
            if last == "delete":
                cursor += 1
                anchor += 1
            else:
                amount = 0 if last == "previous" else (run if last == "select" else 1)
                cursor -= amount
                undone.append(amount)
            last = None
        elif w == "redo":
            if undone:
                cursor += undone.pop()
            last = None
        elif w == "del":
            cursor -= 1
            anchor -= 1
            last = "delete"
        else:
            if cursor < 0:
                return False
            undone = []
            moved = False
            last = None
            if w in ("sel", "save"):
                anchor = cursor
                continue
            cursor += 1
            anchor = cursor
            if w == "close":
                return True
    return True


def main():
    for line in sys.stdin:
        words = line.split()
        print("".join("1" if in_effect(words, k) else "0" for k in range(len(words))))


if __name__ == "__main__":
    main()
