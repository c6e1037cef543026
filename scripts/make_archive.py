#!/usr/bin/env python3
"""Packs a folder into a .zip or .tar.gz that depends only on the files'
contents: entries sorted by name under one top folder, one fixed time,
owner 0, modes 0755 (executable files and folders) or 0644, no extra
fields, a gzip header without name or time. The same folder gives the same
bytes on any machine with the same zlib.

usage: make_archive.py FOLDER TOP ARCHIVE [--mtime SECONDS]
  FOLDER   the files to pack
  TOP      the name of the top folder in the archive
  ARCHIVE  the output, .zip or .tar.gz
  --mtime  the time of every entry (default: $SOURCE_DATE_EPOCH, else 1980-01-01)
"""
import argparse
import gzip
import io
import os
import stat
import sys
import tarfile
import time
import zipfile

ZIP_EPOCH = 315532800  # 1980-01-01, the earliest time a zip entry holds


def entries(folder, top):
    """(archive name, path or None for a folder, mode) in name order."""
    found = [(top + "/", None, 0o755)]
    for root, dirs, files in os.walk(folder):
        dirs.sort()
        relative = os.path.relpath(root, folder)
        prefix = top + "/" if relative == "." else top + "/" + relative.replace(os.sep, "/") + "/"
        for name in dirs:
            found.append((prefix + name + "/", None, 0o755))
        for name in files:
            path = os.path.join(root, name)
            if os.path.islink(path) or not os.path.isfile(path):
                sys.exit(f"make_archive: {path} is not a plain file")
            mode = 0o755 if os.stat(path).st_mode & stat.S_IXUSR else 0o644
            found.append((prefix + name, path, mode))
    return sorted(found, key=lambda entry: entry[0])


def write_zip(items, archive, mtime):
    stamp = time.gmtime(max(mtime, ZIP_EPOCH))[:6]
    with zipfile.ZipFile(archive, "w") as out:
        for name, path, mode in items:
            info = zipfile.ZipInfo(name, date_time=stamp)
            info.create_system = 3  # the Unix mode bits below are meant as such
            if path is None:
                info.external_attr = (stat.S_IFDIR | mode) << 16 | 0x10
                out.writestr(info, b"")
            else:
                info.external_attr = (stat.S_IFREG | mode) << 16
                info.compress_type = zipfile.ZIP_DEFLATED
                with open(path, "rb") as source:
                    out.writestr(info, source.read(), compresslevel=9)


def write_tar_gz(items, archive, mtime):
    body = io.BytesIO()
    with tarfile.open(fileobj=body, mode="w", format=tarfile.GNU_FORMAT) as out:
        for name, path, mode in items:
            info = tarfile.TarInfo(name.rstrip("/"))
            info.mtime = mtime
            info.mode = mode
            info.uid = info.gid = 0
            info.uname = info.gname = ""
            if path is None:
                info.type = tarfile.DIRTYPE
                out.addfile(info)
            else:
                info.size = os.path.getsize(path)
                with open(path, "rb") as source:
                    out.addfile(info, source)
    with open(archive, "wb") as raw:
        with gzip.GzipFile(filename="", mode="wb", compresslevel=9, fileobj=raw, mtime=0) as packed:
            packed.write(body.getvalue())


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("folder")
    parser.add_argument("top")
    parser.add_argument("archive")
    default_time = os.environ.get("SOURCE_DATE_EPOCH", str(ZIP_EPOCH))
    parser.add_argument("--mtime", type=int, default=int(default_time))
    arguments = parser.parse_args()
    if not os.path.isdir(arguments.folder):
        sys.exit(f"make_archive: {arguments.folder} is not a folder")
    items = entries(arguments.folder, arguments.top)
    partial = arguments.archive + ".part"
    if arguments.archive.endswith(".zip"):
        write_zip(items, partial, arguments.mtime)
    elif arguments.archive.endswith(".tar.gz"):
        write_tar_gz(items, partial, arguments.mtime)
    else:
        sys.exit(f"make_archive: {arguments.archive}: the name ends in .zip or .tar.gz")
    os.replace(partial, arguments.archive)


if __name__ == "__main__":
    main()
