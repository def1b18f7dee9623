#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""What makes the Windows zip and installer the same bytes wherever and whenever they are made,
and signs what is signed. CPack runs it on the folder it is about to pack (`stage`) and on the
installer it has made (`sign`).

A Windows linker writes the clock's time into each program and DLL it makes (the PE header's
TimeDateStamp, and again in the export, resource and debug directories), and the header's CheckSum
covers it; Qt Core's embedded MIME database is a gzip member with its build's time in its header;
the zip and the installer keep each file's time and mode. Each of these is set from
SOURCE_DATE_EPOCH. Where a certificate is given (SKARVEL_AUTHENTICODE_CERT and _KEY, PEM files),
Skarvel.exe and the installer carry its Authenticode signature, dated at that time too."""
import os
import subprocess
import sys
import zlib
from pathlib import Path

import pefile


def gzip_members_stamped(data, epoch):
    """The bytes with the time in the header of each gzip member they embed set to epoch: Qt Core
    carries its MIME database gzip-compressed, stamped with the time Qt for Windows was built.
    A member is one that inflates whole from there; its data and checksum are left as they are,
    and one whose header has a checksum of its own (FHCRC) is left whole."""
    data = bytearray(data)
    at = data.find(b"\x1f\x8b\x08")
    while at >= 0:
        flags = data[at + 3] if at + 3 < len(data) else 0xFF
        if not flags & 0xE2:
            inflating = zlib.decompressobj(wbits=31)
            try:
                inflating.decompress(bytes(data[at:]))
                whole = inflating.eof
            except zlib.error:
                whole = False
            if whole:
                data[at + 4:at + 8] = epoch.to_bytes(4, "little")
        at = data.find(b"\x1f\x8b\x08", at + 1)
    return bytes(data)


def stamp(binary, epoch):
    Path(binary).write_bytes(gzip_members_stamped(Path(binary).read_bytes(), epoch))
    pe = pefile.PE(binary, fast_load=True)
    pe.parse_data_directories(directories=[pefile.DIRECTORY_ENTRY[name] for name in (
        "IMAGE_DIRECTORY_ENTRY_EXPORT", "IMAGE_DIRECTORY_ENTRY_RESOURCE",
        "IMAGE_DIRECTORY_ENTRY_DEBUG")])
    pe.FILE_HEADER.TimeDateStamp = epoch
    if hasattr(pe, "DIRECTORY_ENTRY_EXPORT"):
        pe.DIRECTORY_ENTRY_EXPORT.struct.TimeDateStamp = epoch
    if hasattr(pe, "DIRECTORY_ENTRY_RESOURCE"):
        pe.DIRECTORY_ENTRY_RESOURCE.struct.TimeDateStamp = epoch
    for entry in getattr(pe, "DIRECTORY_ENTRY_DEBUG", []):
        entry.struct.TimeDateStamp = epoch
    pe.OPTIONAL_HEADER.CheckSum = pe.generate_checksum()
    data = pe.write()
    pe.close()
    Path(binary).write_bytes(data)


def certificate():
    cert, key = os.environ.get("SKARVEL_AUTHENTICODE_CERT"), os.environ.get(
        "SKARVEL_AUTHENTICODE_KEY")
    if bool(cert) != bool(key):
        sys.exit("windows_files.py: give both SKARVEL_AUTHENTICODE_CERT and "
                 "SKARVEL_AUTHENTICODE_KEY, or neither")
    return (cert, key) if cert else None


def sign(binary, epoch, cert, key):
    """An Authenticode signature dated at the source's time: with one key and one date, the
    signature is the same bytes each time (osslsigncode writes the PE checksum itself)."""
    signed = Path(f"{binary}.signed")
    subprocess.run(["osslsigncode", "sign", "-certs", cert, "-key", key, "-h", "sha256",
                    "-n", "Skarvel", "-time", str(epoch), "-in", str(binary), "-out",
                    str(signed)], check=True, stdout=subprocess.DEVNULL)
    signed.replace(binary)


def installer_file_list(folder):
    """The installer's files, named one by one in order: CPack's own line takes a whole folder,
    which NSIS reads in the order the file system lists it, and that differs from one build to the
    next. The list is included beside the installer's script."""
    lines = []
    for directory in sorted({path.parent for path in folder.rglob("*") if path.is_file()}):
        inside = directory.relative_to(folder)
        lines.append(f'SetOutPath "$INSTDIR{windows_path(inside)}"')
        for path in sorted(p for p in directory.iterdir() if p.is_file()):
            lines.append(f'File "${{INST_DIR}}{windows_path(path.relative_to(folder))}"')
    lines.append('SetOutPath "$INSTDIR"')
    (folder.parent / "installed-files.nsh").write_text("\n".join(lines) + "\n")


def windows_path(relative):
    return "".join(f"\\{part}" for part in relative.parts)


def stage(folder, epoch):
    folder = Path(folder)
    installer_file_list(folder)
    for path in sorted(folder.rglob("*")):
        if path.is_file() and path.suffix.lower() in (".exe", ".dll"):
            stamp(path, epoch)
    signer = certificate()
    if signer:
        for program in folder.rglob("Skarvel.exe"):
            sign(program, epoch, *signer)
    # Modes as a umask of 022 gives them, whatever the builder's umask was; times last, after
    # every change.
    for path in [folder, *folder.rglob("*")]:
        path.chmod(0o755 if path.is_dir() else 0o644)
    for path in [*folder.rglob("*"), folder]:
        os.utime(path, (epoch, epoch), follow_symlinks=False)


def main():
    command, epoch, *paths = sys.argv[1:]
    epoch = int(epoch)
    if command == "stage":
        for folder in paths:
            stage(folder, epoch)
    elif command == "sign":
        signer = certificate()
        for installer in paths:
            if signer and installer.endswith(".exe"):
                sign(installer, epoch, *signer)
    else:
        sys.exit(f"windows_files.py: unknown command {command}")


if __name__ == "__main__":
    main()
