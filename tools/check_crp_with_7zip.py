#!/usr/bin/env python3
"""Checks ".CRP" files against 7-Zip: a ".CRP" file is the data of one WinZip AES entry
(AE-2, AES-256), so wrapped in zip headers 7-Zip must accept it with the password, and the
data of an entry that 7-Zip enciphered must decipher with the module's code.

    check_crp_with_7zip.py <wine-run.sh> <kv_crp_tool.exe> <7zz> <work folder>
"""
import os
import shutil
import struct
import subprocess
import sys

PASSWORD = "Zip Pass 7"


# Folder and file names that the ANSI code page (1252 under Wine here) cannot spell.
NAMES_OUTSIDE_ANSI = [("\u0416\u0443\u0440\u043d\u0430\u043b", "\u043e\u0442\u0447\u0451\u0442"),
                      ("\u65e5\u8a8c", "\u8a18\u9332"), ("logs \U0001F4DD", "run \U0001F680")]


def run_tool(wine_run, tool, *args):
    # Wine reads the command line in the locale's character set: UTF-8 carries every name.
    env = dict(os.environ, LC_ALL="C.UTF-8")
    return subprocess.run([wine_run, tool, *args], capture_output=True, text=True, timeout=60,
                          env=env).returncode


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def aes_entry_archive(name, crp, plain_size):
    """One stored entry enciphered with WinZip AES (method 99, extra field 0x9901, AE-2)."""
    extra = struct.pack("<HHH2sBH", 0x9901, 7, 2, b"AE", 3, 0)
    fields = struct.pack("<HHHHHIIIHH", 51, 0x0001, 99, 0, 0x21, 0, len(crp), plain_size,
                         len(name), len(extra))
    local = struct.pack("<I", 0x04034B50) + fields + name + extra
    central = (struct.pack("<IH", 0x02014B50, 51) + fields + struct.pack("<HHHII", 0, 0, 0, 0, 0)
               + name + extra)
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 1, 1, len(central), len(local) + len(crp), 0)
    return local + crp + central + end


def entry_data(archive):
    """The raw data of the first entry, found through the central directory."""
    end = archive.rindex(struct.pack("<I", 0x06054B50))
    central = struct.unpack_from("<I", archive, end + 16)[0]
    method, = struct.unpack_from("<H", archive, central + 10)
    size, = struct.unpack_from("<I", archive, central + 20)
    offset, = struct.unpack_from("<I", archive, central + 42)
    name_length, extra_length = struct.unpack_from("<HH", archive, offset + 26)
    start = offset + 30 + name_length + extra_length
    return method, archive[start:start + size]


def write_file(path, data):
    with open(path, "wb") as f:
        f.write(data)


def read_file(path):
    with open(path, "rb") as f:
        return f.read()


def check(condition, message):
    if not condition:
        print("FAIL:", message)
        sys.exit(1)
    print("ok:", message)


def main():
    wine_run, tool, sevenzip, work = sys.argv[1:5]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    plain = os.path.join(work, "plain.log")
    content = ("line of the log \u00e9\r\n" * 700).encode("utf-16-le") + bytes(range(256)) * 3
    write_file(plain, content)

    # 1. The module's ".CRP" as an AES zip entry, tested and extracted by 7-Zip.
    crp = os.path.join(work, "plain.CRP")
    check(run_tool(wine_run, tool, "encrypt", PASSWORD, windows_path(plain), windows_path(crp)) == 0,
          "the tool enciphers")
    crp_bytes = read_file(crp)
    check(len(crp_bytes) == len(content) + 28, "the .CRP is 28 bytes longer")
    archive = os.path.join(work, "wrapped.zip")
    write_file(archive, aes_entry_archive(b"plain.log", crp_bytes, len(content)))
    tested = subprocess.run([sevenzip, "t", "-p" + PASSWORD, archive], capture_output=True, text=True)
    check(tested.returncode == 0 and "Everything is Ok" in tested.stdout, "7-Zip tests the wrapped entry")
    wrong = subprocess.run([sevenzip, "t", "-pnot the password", archive], capture_output=True, text=True)
    check(wrong.returncode != 0, "7-Zip refuses a wrong password")
    extracted = subprocess.run([sevenzip, "e", "-so", "-p" + PASSWORD, archive], capture_output=True)
    check(extracted.returncode == 0 and extracted.stdout == content, "7-Zip extracts the plain bytes")

    # 2. An entry that 7-Zip enciphered (stored, AES-256), deciphered by the module's code.
    made = os.path.join(work, "made.zip")
    packed = subprocess.run([sevenzip, "a", "-tzip", "-mx0", "-mem=AES256", "-p" + PASSWORD, made, plain],
                            capture_output=True, text=True)
    check(packed.returncode == 0, "7-Zip enciphers an entry")
    method, data = entry_data(read_file(made))
    check(method == 99, "the entry uses WinZip AES")
    from_7zip = os.path.join(work, "from7zip.CRP")
    write_file(from_7zip, data)
    back = os.path.join(work, "back.log")
    check(run_tool(wine_run, tool, "decrypt", PASSWORD, windows_path(from_7zip), windows_path(back)) == 0,
          "the module's code deciphers 7-Zip's entry")
    check(read_file(back) == content, "the deciphered bytes are the plain file")
    check(run_tool(wine_run, tool, "decrypt", "other", windows_path(from_7zip), windows_path(back)) in (3, 4),
          "a wrong password is refused")

    # 3. The stand-in zip library, driven through the zip wrapper, writes an archive 7-Zip reads.
    packed_crp = os.path.join(work, "packed.zip")
    check(run_tool(wine_run, tool, "zip", windows_path(packed_crp), windows_path(crp)) == 0,
          "the zip wrapper packs the .CRP")
    listed = subprocess.run([sevenzip, "l", packed_crp], capture_output=True, text=True)
    check(listed.returncode == 0 and "plain.CRP" in listed.stdout, "7-Zip lists the packed .CRP")
    unpacked = subprocess.run([sevenzip, "e", "-so", packed_crp], capture_output=True)
    check(unpacked.returncode == 0 and unpacked.stdout == crp_bytes, "7-Zip unpacks the same bytes")

    # 4. Paths the ANSI code page cannot spell: the tool enciphers, packs and deciphers there.
    for folder_name, title in NAMES_OUTSIDE_ANSI:
        folder = os.path.join(work, folder_name)
        os.makedirs(folder)
        source, crp_path = os.path.join(folder, title + ".log"), os.path.join(folder, title + ".CRP")
        shutil.copyfile(plain, source)
        check(run_tool(wine_run, tool, "encrypt", PASSWORD, windows_path(source), windows_path(crp_path)) == 0,
              "the tool enciphers under " + ascii(folder_name))
        check(len(read_file(crp_path)) == len(content) + 28, "its .CRP is 28 bytes longer")
        zipped = os.path.join(folder, title + ".ZIP")
        check(run_tool(wine_run, tool, "zip", windows_path(zipped), windows_path(crp_path)) == 0,
              "the zip wrapper packs it")
        listed = subprocess.run([sevenzip, "l", "-sccUTF-8", zipped], capture_output=True,
                                env=dict(os.environ, LC_ALL="C.UTF-8"))
        check(listed.returncode == 0 and (title + ".CRP").encode("utf-8") in listed.stdout,
              "7-Zip lists the entry under its own name")
        back_path = os.path.join(folder, title + ".back")
        check(run_tool(wine_run, tool, "decrypt", PASSWORD, windows_path(crp_path), windows_path(back_path)) == 0,
              "the tool deciphers it")
        check(read_file(back_path) == content, "the deciphered bytes are the plain file")
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
