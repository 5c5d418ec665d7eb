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
Register it in OWNERS. Exit status 77 when no owner asked for can run.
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


class GitOwner:
    profile = "git"
    file_name = "test.gitconfig"
    sections = ["core", "user", "remote \"Origin\"", "remote \"origin\"", "branch \"Main\"",
                "alias"]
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

    def generate(self, rng):
        lines = []
        for _ in range(rng.randrange(1, 5)):
            lines.append("[" + pick(rng, self.sections) + "]" + pick(rng, ["", " # s"]))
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
        return "\n".join(lines) + "\n"

    def read(self, path):
        out = subprocess.run(["git", "config", "-f", path, "--list", "-z"], capture_output=True,
                             check=True).stdout.decode("utf-8", "surrogateescape")
        values = {}
        for entry in out.split("\0")[:-1]:
            key, _, value = entry.partition("\n")
            values[key] = value  # a bare name (no LF) reads as the empty value here
        return values

    def key(self, section, name):
        head, _, sub = section.partition(" ")
        key = head.lower()
        if sub:
            key += "." + sub[1:-1]
        return key + "." + name.lower()

    def names(self, rng):
        return pick(rng, self.sections + ["remote \"New\""]), pick(rng, self.names_)

    def value(self, rng):
        alphabet = "ab #;\"\\\t=x\n"
        return "".join(pick(rng, alphabet) for _ in range(rng.randrange(0, 8)))


class PythonOwner:
    profile = "python"
    file_name = "setup.cfg"
    sections = ["metadata", "options", "flake8", "tool:pytest", "Mixed", "mixed"]
    names_ = ["name", "version", "Exclude", "ignore", "install_requires", "python_requires"]
    reader = ("import configparser, json, sys\n"
              "c = configparser.ConfigParser(interpolation=None, strict=False)\n"
              "c.read(sys.argv[1], encoding='utf-8')\n"
              "json.dump({s + '\\0' + k: v for s in c.sections() for k, v in c[s].items()},"
              " sys.stdout)\n")

    def available(self):
        return None

    def generate(self, rng):
        lines = []
        for _ in range(rng.randrange(1, 5)):
            lines.append("[" + pick(rng, self.sections) + "]")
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
        return "\n".join(lines) + "\n"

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


class OpensslOwner:
    """OpenSSL's NCONF_load and NCONF_get_string, through tests/oracles'
    openssl_oracle (its path in INISTORE_OPENSSL_ORACLE): every value of every
    section, its variables expanded as OpenSSL expands them while it loads."""
    profile = "openssl"
    file_name = "openssl.cnf"
    first_section = "default"
    sections = ["ca", "req", "default", "CA_default"]
    names_ = ["dir", "certs", "a", "b_2", "Name", "x.y"]
    plain_words = ["a", "./demoCA", "1.0", "x=y", "semi;colon", "spa ce", "%(x)s", "ÄÖ", "-"]

    def __init__(self):
        self.oracle = os.environ.get("INISTORE_OPENSSL_ORACLE", "")

    def available(self):
        if self.oracle and os.access(self.oracle, os.X_OK):
            return None
        return "no openssl_oracle (INISTORE_OPENSSL_ORACLE; libssl-dev when it was built)"

    def variable(self, rng, section, defined):
        """A variable that reads a value given above: of this section, of
        `default`, or of another section named in it; None when none is."""
        named = [(s, n) for (s, n) in defined if n.replace("_", "").isalnum()]
        here = [n for (s, n) in named if s in (section, "default")]
        there = named
        if there and (not here or rng.random() < 0.4):
            s, n = pick(rng, there)
            return pick(rng, ["$" + s + "::" + n, "${" + s + "::" + n + "}",
                              "$(" + s + "::" + n + ")"])
        if here:
            n = pick(rng, here)
            return pick(rng, ["$" + n, "${" + n + "}", "$(" + n + ")"])
        return None

    def raw_value(self, rng, section, defined):
        parts = []
        for _ in range(rng.randrange(1, 4)):
            r = rng.random()
            ref = self.variable(rng, section, defined) if r < 0.45 else None
            if ref is not None:
                # A byte that ends the name: the variable stands whole.
                parts.append(ref + pick(rng, ["/", "-", "", ".pem"]))
            elif r < 0.55:
                parts.append(pick(rng, ["\\$x", "\\#1", "'$q # '", "\"$a\"", "`b#c`",
                                        "a\\\\b"]))
            else:
                parts.append(pick(rng, self.plain_words))
        text = pick(rng, ["", " ", "\t"]).join(parts)
        if rng.random() < 0.15:
            # Continued: the next line goes on as it stands.
            text += pick(rng, [" \\\n  more", "\\\n-tail"])
        if rng.random() < 0.25:
            text += pick(rng, ["\t\t# note", " #", " # c"])
        return text

    def generate(self, rng):
        lines, defined = [], []
        section = "default"
        for block in range(rng.randrange(1, 5)):
            if block > 0 or rng.random() < 0.6:
                section = pick(rng, self.sections)
                lines.append("[ " + section + " ]" + pick(rng, ["", " # s"]))
            for _ in range(rng.randrange(0, 6)):
                r = rng.random()
                if r < 0.08:
                    lines.append(pick(rng, ["# c", "  # indented", "# goes on \\\nswallowed = 1"]))
                elif r < 0.12:
                    lines.append("")
                else:
                    name = pick(rng, self.names_)
                    lines.append(name + pick(rng, [" = ", "=", "\t= "])
                                 + self.raw_value(rng, section, defined))
                    defined.append((section, name))
        return "\n".join(lines) + "\n"

    def read(self, path):
        out = subprocess.run([self.oracle, path], capture_output=True, check=True).stdout
        fields = out.decode("utf-8", "surrogateescape").split("\0")
        return {(fields[i], fields[i + 1]): fields[i + 2] for i in range(0, len(fields) - 2, 3)}

    def key(self, section, name):
        return (section, name)

    def names(self, rng):
        return pick(rng, self.sections + ["new"]), pick(rng, self.names_)

    def value(self, rng):
        alphabet = "ab #$\"'`\\=\n\t x"
        return "".join(pick(rng, alphabet) for _ in range(rng.randrange(0, 8)))

    def reads_others(self, text):
        """The keys whose values may read another value (a `$` outside an
        escape): an edit of that other value changes them too."""
        found, section = set(), "default"
        for line in text.split("\n"):
            t = line.strip()
            if t.startswith("[") and "]" in t:
                section = t[1:t.index("]")].strip()
            elif "=" in t and "$" in t.replace("\\$", ""):
                found.add((section, t[:t.index("=")].strip()))
        return found


OWNERS = {owner.profile: owner
          for owner in (GitOwner(), PythonOwner(), SystemdOwner(), OpensslOwner())}


def run(command, *args):
    return subprocess.run([command, *args], capture_output=True)


COMPARED = {}


def sections_of(owner, text):
    """(section as its header writes it, name as spelt) of the lines that may
    be properties; a name the owner does not have is not compared."""
    found, section = [], getattr(owner, "first_section", None)
    separators = "=:" if owner.profile == "python" else "="
    for line in text.split("\n"):
        t = line.strip()
        if t.startswith("[") and "]" in t:
            section = t[1:t.index("]")].strip()
        elif section is not None and t and t[0] not in "#;":
            cut = min([t.index(s) for s in separators if s in t] or [len(t)])
            found.append((section, t[:cut].strip()))
    return found


def check_gets(owner, command, path, failures, label):
    values = owner.read(path)
    with open(path, encoding="utf-8", errors="surrogateescape") as f:
        text = f.read()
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
                continue  # the generator wrote what the owner refuses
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
                if hasattr(owner, "reads_others"):
                    # Values that read the edited one follow it; get checks
                    # them against the owner below.
                    for other in owner.reads_others(new.decode("utf-8", "surrogateescape")):
                        if other != key and other in after:
                            want[other] = after[other]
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
        print(f"{name}: {args.rounds} texts, {COMPARED.get(name, 0)} values compared with get, "
              f"{edits} edits read back, {refused} refused")
    for failure in failures[:10]:
        print("FAIL", failure)
    if failures:
        return 1
    return 0 if ran else 77


if __name__ == "__main__":
    sys.exit(main())
