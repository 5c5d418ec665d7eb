#!/usr/bin/env python3
"""Differential test of the command's dialect profiles against each file's owner.

For each profile: generate texts in that dialect, read every (section, name)
with `inistore get` and compare with what the owner's own reader gives; then
make random `set` and `del` edits and check that the owner reads the new value
(or no value) and every other value as before, and that a refused edit left
the file as it was.

An owner is a class with:
  profile      the profile's name (what `inistore dialect FILE` says)
  file_name    a file name that --dialect auto gives to that profile
  available()  None when the owner's reader can run, else why not
  generate(rng) -> text
  read(path)   -> {(section as its header writes it, name as the owner keys it): value}
  key(section, name) -> the key of read() for the command's SECTION and NAME
  names(rng)   -> (section, name) for an edit, as the command takes them
  value(rng)   -> a VALUE for an edit
  header(text) -> the section name of a header line, as the owner reads it
Register it in OWNERS. A text the owner refuses (a byte order mark where it
takes none, a header it does not read) must be refused by `inistore check`
too. Exit status 77 when no owner asked for can run.
"""
import argparse
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile

WORDS = ["a", "b", "x=y", "/srv/hooks", "main", "1.0", "E501", "ok", "semi;colon", "ha#sh",
         "tab\there", "q\"uote", "back\\slash", "%(x)s", "spa ce", "ÄÖ"]


def pick(rng, items):
    return items[rng.randrange(len(items))]


def bom(rng):
    """A byte order mark now and then, before a text's first line."""
    return "\ufeff" if rng.random() < 0.1 else ""


class GitOwner:
    profile = "git"
    file_name = "test.gitconfig"
    # The quoted forms, the legacy [section.sub] (subsection lowercased by
    # git), spacing before the quote and escapes inside it.
    sections = ["core", "user", "remote \"Origin\"", "remote \"origin\"", "branch \"Main\"",
                "alias", "Remote.Origin", "branch.main", "branch \t\"Main\"", "sec \"a\\\"b\\\\c\""]
    names_ = ["name", "email", "url", "hooksPath", "editor", "fetch", "x-y"]

    def available(self):
        return None if shutil.which("git") else "git is not installed"

    def quote_value(self, rng, value):
        # One of the spellings git reads as this value.
        special = any(c in value for c in ";#") or value != value.strip() or "\t" in value
        body = value.replace("\\", "\\\\").replace("\"", "\\\"").replace("\n", "\\n")
        body = body.replace("\t", "\\t")
        if special or rng.random() < 0.2:
            return "\"" + body + "\""
        return body

    def raw_value(self, rng):
        parts = []
        for _ in range(rng.randrange(1, 4)):
            word = pick(rng, WORDS)
            parts.append(self.quote_value(rng, word))
        text = pick(rng, [" ", "  ", "\t"]).join(parts)
        if rng.random() < 0.2 and " " in text and "\"" not in text:
            cut = text.index(" ")
            text = text[:cut] + " \\\n" + pick(rng, ["", "\t", "  "]) + text[cut + 1:]
        if rng.random() < 0.3:
            text += pick(rng, [" # note", "\t; note", " #"])
        return text

    def header(self, text):
        return text[1:text.rindex("]")]

    def generate(self, rng):
        lines = []
        for _ in range(rng.randrange(1, 5)):
            # Now and then a header git refuses.
            section = pick(rng, self.sections) if rng.random() < 0.97 else pick(
                rng, [" core ", "a b", "a_b", "sec \"x\" "])
            lines.append("[" + section + "]" + pick(rng, ["", " # s"]))
            for _ in range(rng.randrange(0, 5)):
                r = rng.random()
                indent = pick(rng, ["", "\t", "    "])
                if r < 0.1:
                    lines.append(indent + pick(rng, ["# c", "; c"]))
                elif r < 0.15:
                    lines.append("")
                elif r < 0.2:
                    lines.append(indent + pick(rng, self.names_))
                else:
                    lines.append(indent + pick(rng, self.names_) + pick(rng, [" = ", "=", " =\t"])
                                 + self.raw_value(rng))
        return bom(rng) + "\n".join(lines) + "\n"

    def read(self, path):
        out = subprocess.run(["git", "config", "-f", path, "--list", "-z"], capture_output=True,
                             check=True).stdout.decode("utf-8", "surrogateescape")
        values = {}
        for entry in out.split("\0")[:-1]:
            key, _, value = entry.partition("\n")
            values[key] = value  # a bare name (no LF) reads as the empty value here
        return values

    def key(self, section, name):
        # As git keys a header: the section, legacy subsection included,
        # lowercased; a quoted subsection as written, its escapes read.
        head = section.split(" ")[0].split("\t")[0]
        key = head.lower()
        rest = section[len(head):].lstrip(" \t")
        if rest.startswith("\""):
            sub, at = "", 1
            while rest[at] != "\"":
                if rest[at] == "\\":
                    at += 1
                sub += rest[at]
                at += 1
            key += "." + sub
        return key + "." + name.lower()

    def names(self, rng):
        return pick(rng, self.sections + ["remote \"New\"", "remote.new"]), pick(rng, self.names_)

    def value(self, rng):
        alphabet = "ab #;\"\\\t=x\n"
        return "".join(pick(rng, alphabet) for _ in range(rng.randrange(0, 8)))


class PythonOwner:
    profile = "python"
    file_name = "setup.cfg"
    # configparser keeps the white space inside a header's brackets.
    sections = ["metadata", "options", "flake8", "tool:pytest", "Mixed", "mixed", " options",
                "flake8 "]
    names_ = ["name", "version", "Exclude", "ignore", "install_requires", "python_requires"]
    reader = ("import configparser, json, sys\n"
              "c = configparser.ConfigParser(interpolation=None, strict=False)\n"
              "c.read(sys.argv[1], encoding='utf-8')\n"
              "json.dump({s + '\\0' + k: v for s in c.sections() for k, v in c[s].items()},"
              " sys.stdout)\n")

    def available(self):
        return None

    def header(self, text):
        return text[1:text.rindex("]")]

    def generate(self, rng):
        lines = []
        for _ in range(rng.randrange(1, 5)):
            lines.append("[" + pick(rng, self.sections) + "]" + pick(rng, [""] * 4 + [" passed over"]))
            for _ in range(rng.randrange(0, 5)):
                r = rng.random()
                if r < 0.1:
                    lines.append(pick(rng, ["# c", "; c", "  # indented"]))
                    continue
                if r < 0.15:
                    lines.append("")
                    continue
                word = pick(rng, WORDS).replace("\t", " ")
                lines.append(pick(rng, self.names_) + pick(rng, [" = ", "=", ": ", " : ", " ="])
                             + (word if rng.random() < 0.8 else ""))
                for _ in range(rng.randrange(0, 3) if rng.random() < 0.4 else 0):
                    if rng.random() < 0.2:
                        lines.append(pick(rng, ["", "  # inside", "# at depth 0"]))
                    lines.append(pick(rng, ["  ", "\t", "    "]) + pick(rng, WORDS).replace("\t", " "))
        # configparser reads a byte order mark as part of line 1, and refuses
        # the text.
        return bom(rng) + "\n".join(lines) + "\n"

    def read(self, path):
        out = subprocess.run([sys.executable, "-c", self.reader, path], capture_output=True,
                             check=True).stdout
        return {tuple(k.split("\0")): v for k, v in json.loads(out).items()}

    def key(self, section, name):
        return (section, name.lower())

    def names(self, rng):
        return pick(rng, self.sections + ["new"]), pick(rng, self.names_)

    def value(self, rng):
        alphabet = "ab #;=:\n "
        return "".join(pick(rng, alphabet) for _ in range(rng.randrange(0, 8)))


class SystemdOwner:
    """systemd.syntax(7) as a reader: `#`/`;` comment lines, `[Section]`,
    `Key=Value` trimmed around `=`, a trailing backslash replaced by a space
    and the next line appended, comment lines after it skipped; names and
    sections keep their case; the last assignment is the one a single-valued
    setting takes."""
    profile = "systemd"
    file_name = "test.service"
    sections = ["Unit", "Service", "Install", "service"]
    names_ = ["Description", "ExecStart", "Environment", "After", "User", "user"]

    def available(self):
        return None

    def header(self, text):
        return text[1:text.index("]")].strip()

    def generate(self, rng):
        lines = []
        for _ in range(rng.randrange(1, 4)):
            lines.append("[" + pick(rng, self.sections) + "]")
            for _ in range(rng.randrange(0, 5)):
                r = rng.random()
                if r < 0.1:
                    lines.append(pick(rng, ["# c", "; c"]))
                    continue
                if r < 0.15:
                    lines.append("")
                    continue
                value = " ".join(pick(rng, WORDS) for _ in range(rng.randrange(1, 3)))
                line = pick(rng, self.names_) + pick(rng, ["=", " = "]) + value
                if rng.random() < 0.25:
                    line += " \\"
                    lines.append(line)
                    if rng.random() < 0.3:
                        lines.append("# inside")
                    line = pick(rng, ["  ", ""]) + pick(rng, WORDS)
                lines.append(line)
        return "\n".join(lines) + "\n"

    def read(self, path):
        with open(path, encoding="utf-8", errors="surrogateescape") as f:
            raw = f.read().split("\n")
        values, section, carry = {}, None, None
        for line in raw:
            text = line.strip()
            if carry is not None:
                if text[:1] in ("#", ";"):
                    continue
                if text == "":
                    whole, carry = carry, None
                else:
                    whole, carry = carry + text, None
            else:
                if text == "" or text[:1] in ("#", ";"):
                    continue
                if text.startswith("["):
                    section = text[1:text.index("]")]
                    continue
                whole = text
            if whole.endswith("\\"):
                carry = whole[:-1] + " "
                continue
            name, _, value = whole.partition("=")
            values[(section, name.strip())] = value.strip()
        return values

    def key(self, section, name):
        return (section, name)

    def names(self, rng):
        return pick(rng, self.sections), pick(rng, self.names_)

    def value(self, rng):
        alphabet = "ab #;\"\\=\n "
        return "".join(pick(rng, alphabet) for _ in range(rng.randrange(0, 8)))


OWNERS = {owner.profile: owner for owner in (GitOwner(), PythonOwner(), SystemdOwner())}


def run(command, *args):
    return subprocess.run([command, *args], capture_output=True)


COMPARED = {}
REFUSED = {}


def sections_of(owner, text):
    """(section as its header writes it, name as spelt) of the lines that may
    be properties; a name the owner does not have is not compared."""
    found, section = [], None
    separators = "=:" if owner.profile == "python" else "="
    for line in text.split("\n"):
        t = line.strip()
        if t.startswith("[") and "]" in t:
            section = owner.header(t)
        elif section is not None and t and t[0] not in "#;":
            cut = min([t.index(s) for s in separators if s in t] or [len(t)])
            found.append((section, t[:cut].strip()))
    return found


def check_gets(owner, command, path, failures, label):
    values = owner.read(path)
    with open(path, encoding="utf-8", errors="surrogateescape") as f:
        text = f.read()
    text = text[1:] if text.startswith("\ufeff") else text  # the owner read on: it skips the mark
    for section, name in set(sections_of(owner, text)):
        key = owner.key(section, name)
        got = run(command, "get", path, section, name)
        if key not in values:
            continue  # the owner keys it otherwise (an old-style name): not compared
        want = values[key]
        COMPARED[owner.profile] = COMPARED.get(owner.profile, 0) + 1
        out = got.stdout.decode("utf-8", "surrogateescape")
        if got.returncode != 0 or out != want + "\n":
            failures.append(f"{label}: get {section!r} {name!r}: inistore {out!r} "
                            f"(status {got.returncode}), {owner.profile} {want!r}\n{text}")
    return values


def one_profile(owner, command, rounds, seed, failures):
    rng = random.Random(seed)
    work = tempfile.mkdtemp(prefix="dialect-diff-")
    path = os.path.join(work, owner.file_name)
    edits = refused = 0
    try:
        picked = run(command, "dialect", path).stdout.decode().strip()
        if picked != owner.profile:
            failures.append(f"dialect {path}: {picked}, not {owner.profile}")
        for round_ in range(rounds):
            text = owner.generate(rng)
            with open(path, "w", encoding="utf-8", errors="surrogateescape") as f:
                f.write(text)
            try:
                before = check_gets(owner, command, path, failures, f"{owner.profile} #{round_}")
            except subprocess.CalledProcessError:
                # The owner refuses the text: so must the command.
                REFUSED[owner.profile] = REFUSED.get(owner.profile, 0) + 1
                if run(command, "check", path).returncode == 0:
                    failures.append(f"{owner.profile} #{round_}: the owner refuses the text, "
                                    f"inistore check takes it\n{text}")
                continue
            for _ in range(4):
                section, name = owner.names(rng)
                with open(path, "rb") as f:
                    old = f.read()
                if rng.random() < 0.7:
                    value = owner.value(rng)
                    result = run(command, "set", path, section, name, value)
                else:
                    value = None
                    result = run(command, "del", path, section, name)
                with open(path, "rb") as f:
                    new = f.read()
                if result.returncode == 2:
                    refused += 1
                    if new != old:
                        failures.append(f"refused edit changed the file: {section} {name}")
                    continue
                edits += 1
                try:
                    after = owner.read(path)
                except subprocess.CalledProcessError as error:
                    failures.append(f"{owner.profile}: the owner refuses the edited file after "
                                    f"{section!r} {name!r} {value!r}: {error.stderr}\n"
                                    f"{old.decode()}\n---\n{new.decode()}")
                    break
                key = owner.key(section, name)
                want = dict(before)
                if value is None:
                    want.pop(key, None)
                else:
                    want[key] = value
                if after != want:
                    diff = {k: (want.get(k), after.get(k)) for k in set(want) | set(after)
                            if want.get(k) != after.get(k)}
                    failures.append(f"{owner.profile}: after {'set' if value is not None else 'del'}"
                                    f" {section!r} {name!r} {value!r}: (wanted, read) {diff}\n"
                                    f"{old.decode()}\n---\n{new.decode()}")
                    break
                before = after
                check_gets(owner, command, path, failures, f"{owner.profile} #{round_} edited")
    finally:
        shutil.rmtree(work)
    return edits, refused


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--command", required=True)
    parser.add_argument("--profile", action="append")
    parser.add_argument("--rounds", type=int, default=60)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    failures, ran = [], 0
    for name in args.profile or list(OWNERS):
        owner = OWNERS[name]
        why = owner.available()
        if why is not None:
            print(f"SKIP {name}: {why}")
            continue
        ran += 1
        edits, refused = one_profile(owner, args.command, args.rounds, args.seed, failures)
        print(f"{name}: {args.rounds} texts ({REFUSED.get(name, 0)} refused by both), "
              f"{COMPARED.get(name, 0)} values compared with get, "
              f"{edits} edits read back, {refused} refused")
    for failure in failures[:10]:
        print("FAIL", failure)
    if failures:
        return 1
    return 0 if ran else 77


if __name__ == "__main__":
    sys.exit(main())
