#!/usr/bin/env python3
"""Writes the man page zelrds(1) from the tool's own help texts.

Usage: make_man.py TOOL VERSION OUT
The page holds the main help and each command's help as they are, so that
the two never disagree.
"""
import subprocess
import sys


def roff(text):
    out = []
    for line in text.rstrip("\n").split("\n"):
        line = line.replace("\\", "\\e").replace("-", "\\-")
        if line.startswith((".", "'")):
            line = "\\&" + line
        out.append(line)
    return "\n".join(out)


def help_of(tool, *args):
    return subprocess.run([tool, *args, "--help"], check=True, capture_output=True, text=True).stdout


def main():
    tool, version, out = sys.argv[1:4]
    parts = [
        '.TH ZELRDS 1 "" "zelrds %s" "User Commands"' % version,
        ".SH NAME",
        "zelrds \\- RDS/RBDS decoder and encoder (IEC 62106)",
        ".SH SYNOPSIS",
        ".B zelrds decode",
        "[\\fIOPTIONS\\fR] [\\fIFILE\\fR...]",
        ".br",
        ".B zelrds encode",
        "\\fB\\-\\-pi\\fR \\fICODE\\fR [\\fIOPTIONS\\fR]",
        ".br",
        ".B zelrds demo",
        "[\\fIOPTIONS\\fR]",
        ".SH DESCRIPTION",
        ".nf",
        roff(help_of(tool)),
        ".fi",
    ]
    for command in ("decode", "encode", "demo"):
        parts += [".SH COMMAND: %s" % command.upper(), ".nf", roff(help_of(tool, command)), ".fi"]
    with open(out, "w", encoding="utf-8") as f:
        f.write("\n".join(parts) + "\n")


if __name__ == "__main__":
    main()
