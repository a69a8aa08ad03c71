#!/usr/bin/env python3
"""Writes a release archive: the given files, in this order, into one folder
of a zip archive, every entry with the same time, Unix permissions and
compression, and nothing else of the files on this machine (owner, other
times), so that the same files give the same bytes.

    zip_release.py ARCHIVE FOLDER EPOCH FILE...

Each FILE is a path, stored as FOLDER/ and its file name, or NAME=PATH,
stored as FOLDER/NAME (NAME may hold a folder of its own: docs/a.png).
EPOCH is the entries' time in seconds since 1970. The archive is written
beside ARCHIVE first and then moved into place.
"""
import os
import posixpath
import sys
import time
import zipfile


def main(archive, folder, epoch, *files):
    stamp = time.gmtime(max(int(epoch), 315532800))[:6]  # zip times start in 1980
    with zipfile.ZipFile(archive + ".tmp", "w") as z:
        for entry in files:
            name, _, path = entry.rpartition("=")
            name = name or os.path.basename(path)
            if posixpath.normpath(name) != name or name.startswith(("/", "../")):
                raise SystemExit(f"zip_release.py: {name} is no plain name inside the folder")
            info = zipfile.ZipInfo(f"{folder}/{name}", stamp)
            info.create_system = 3  # Unix: the permissions below apply
            info.external_attr = (0o100755 if path.endswith(".exe") else 0o100644) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as f:
                z.writestr(info, f.read(), compresslevel=9)
    os.replace(archive + ".tmp", archive)


if __name__ == "__main__":
    if len(sys.argv) < 5:
        raise SystemExit(__doc__)
    main(*sys.argv[1:])
