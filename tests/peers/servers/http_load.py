#!/usr/bin/python3
"""N concurrent HTTP/1.0 clients (Python's http.client, a thread each) fetch
paths in turn from a server on 127.0.0.1 and compare the bodies with the
files. Prints the number that failed and the first failures.
Usage: http_load.py PORT CLIENTS FOLDER PATH..."""
import http.client
import os
import sys
import threading


def main():
    port, clients, folder, paths = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4:]
    want = {p: open(os.path.join(folder, p.lstrip('/')), 'rb').read() for p in paths}
    start = threading.Barrier(clients)
    failed = []

    def one(i):
        path = paths[i % len(paths)]
        try:
            start.wait(60)  # every connection open at the same time
            c = http.client.HTTPConnection('127.0.0.1', port, timeout=120)
            c.request('GET', path)
            r = c.getresponse()
            body = r.read()
            c.close()
            if r.status != 200 or body != want[path]:
                failed.append('%s: %d, %d bytes' % (path, r.status, len(body)))
        except BaseException as e:  # noqa: any failure counts
            failed.append(repr(e))

    threads = [threading.Thread(target=one, args=(i,)) for i in range(clients)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    print('failed', len(failed), failed[:3])


if __name__ == '__main__':
    main()
