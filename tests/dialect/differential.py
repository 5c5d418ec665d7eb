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
and, where the owner's reader tells more, optionally:
  absent(section, name) -> whether a name the owner does not have must be one
               `get` does not find either (not only a name keyed otherwise)
  listing(path) -> {section as its header writes it: [(name, value)]}, the
               names `get FILE SECTION` must list, in order
  tracks(section, name) -> whether read() gives the name at all (an edit of
               another is only checked to leave the other values alone)
  removes_sections  True when `del FILE SECTION` is among the edits: the
               owner then reads none of that section's names, every other
               value as before
Register it in OWNERS. A text the owner refuses (a byte order mark where it
takes none, a header it does not read, a name it refuses) must be refused by
`inistore check` too. Exit status 77 when no owner asked for can run.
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
    removes_sections = True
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
            # An indented header is a header after a line as deep or a
            # header, else a part of the value above it.
            lines.append(pick(rng, [""] * 6 + ["  ", "    "]) + "[" + pick(rng, self.sections)
                         + "]" + pick(rng, [""] * 4 + [" passed over"]))
            for _ in range(rng.randrange(0, 5)):
                r = rng.random()
                if r < 0.1:
                    lines.append(pick(rng, ["# c", "; c", "  # indented"]))
                    continue
                if r < 0.15:
                    lines.append("")
                    continue
                word = pick(rng, WORDS).replace("\t", " ")
                lines.append(pick(rng, [""] * 6 + ["  ", "    "]) + pick(rng, self.names_)
                             + pick(rng, [" = ", "=", ": ", " : ", " ="])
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
    """systemd itself: the text is the only file of a unit folder of its own,
    as a service, which `systemd --test --system` loads and dumps (it refuses
    to run as root, so root runs it as nobody); a drop-in of the folder gives
    the service what it needs to load (a command, no default dependencies).
    It reads Description=, PAMName= and UtmpIdentifier= as they stand, the
    last assignment taken, and Environment= and ExecStartPre= as lists, an
    empty assignment resetting them (ExecStartPre's commands are the lines
    "Command Line:" below its own; an open quote in one keeps the unit from
    loading, so none is written there). systemd tells no empty setting from an unset one, so
    neither reads as a value here; a list is compared through systemd too:
    each value of the name that `get --all` prints is put on a line of its own
    in a second unit, which must give the same list."""
    profile = "systemd"
    file_name = "test.service"
    unit = "inistore-oracle.service"
    sections = ["Unit", "Service", "service"]
    names_ = ["Description", "PAMName", "UtmpIdentifier", "Environment", "ExecStartPre",
              "description"]
    strings = {("Unit", "Description"), ("Service", "PAMName"), ("Service", "UtmpIdentifier")}
    lists = {("Service", "Environment"), ("Service", "ExecStartPre")}
    drop_in = ("[Unit]\nDefaultDependencies=no\n[Service]\nType=oneshot\nExecStart=/bin/true\n")
    words = [w for w in WORDS if "%" not in w]  # systemd expands a %, as in %n
    plain_words = [w for w in words if "\"" not in w and "\\" not in w]

    def manager(self):
        for path in ("/lib/systemd/systemd", "/usr/lib/systemd/systemd"):
            if os.access(path, os.X_OK):
                return path
        return None

    def available(self):
        if self.manager() is None:
            return "systemd is not installed"
        if os.geteuid() == 0 and shutil.which("setpriv") is None:
            return "root cannot run systemd --test, and setpriv is not installed to drop root"
        try:
            values = self.load("[Unit]\nDescription=probe\n")
        except (subprocess.CalledProcessError, OSError) as error:
            return f"systemd --test cannot run here: {error}"
        if values.get(("Unit", "Description")) != "probe":
            return f"systemd --test does not show a unit's values here ({values})"
        return None

    def load(self, text):
        """What systemd reads from `text` as the unit's file."""
        work = tempfile.mkdtemp(prefix="systemd-oracle-")
        try:
            os.chmod(work, 0o755)
            with open(os.path.join(work, self.unit), "w", encoding="utf-8",
                      errors="surrogateescape") as f:
                f.write(text)
            os.mkdir(os.path.join(work, self.unit + ".d"), 0o755)
            with open(os.path.join(work, self.unit + ".d", "zz-oracle.conf"), "w") as f:
                f.write(self.drop_in)
            for root, dirs, files in os.walk(work):
                for name in dirs + files:
                    os.chmod(os.path.join(root, name), 0o755)
            command = [self.manager(), "--test", "--system", "--no-pager", "--unit=" + self.unit]
            if os.geteuid() == 0:
                command = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"] + command
            environment = dict(os.environ, SYSTEMD_UNIT_PATH=work, HOME=work,
                               SYSTEMD_LOG_LEVEL="warning", SYSTEMD_LOG_TARGET="console")
            done = subprocess.run(command, capture_output=True, env=environment, cwd=work)
        finally:
            shutil.rmtree(work)
        err = done.stderr.decode("utf-8", "surrogateescape")
        if done.returncode != 0 or "failed to load" in err or "bad unit file" in err:
            raise subprocess.CalledProcessError(done.returncode, command, done.stdout, err)
        values, inside, commands = {}, False, None
        for line in done.stdout.decode("utf-8", "surrogateescape").split("\n"):
            if line.startswith("\t-> Unit "):
                inside = line == "\t-> Unit " + self.unit + ":"
                continue
            if not inside or not line.startswith("\t\t"):
                continue
            if line.startswith("\t\t\t"):
                if commands is not None and line.startswith("\t\t\tCommand Line: "):
                    key = ("Service", commands)
                    values[key] = values.get(key, ()) + (line[len("\t\t\tCommand Line: "):],)
                continue
            commands = line[5:-1] if line.startswith("\t\t-> ") else None
            name, _, value = line[2:].partition(": ")
            for key in self.strings | self.lists:
                if key[1] == name:
                    if key in self.lists:
                        values[key] = values.get(key, ()) + (value,)
                    elif value != self.unit:  # an unset Description shows the unit's name
                        values[key] = value
        return values

    def header(self, text):
        return text[1:text.index("]")].strip()

    def generate(self, rng):
        lines = []
        for _ in range(rng.randrange(1, 4)):
            lines.append(pick(rng, ["", " "]) + "[" + pick(rng, self.sections) + "]")
            for _ in range(rng.randrange(0, 6)):
                r = rng.random()
                if r < 0.1:
                    lines.append(pick(rng, ["# c", "; c", "  # c \\"]))
                    continue
                if r < 0.15:
                    lines.append("")
                    continue
                name = pick(rng, self.names_)
                if name == "Environment":
                    words = [pick(rng, ["A=", "B=", "\"C=", "D"]) + pick(rng, self.words)
                             + ("\"" if rng.random() < 0.3 else "") for _ in range(2)]
                elif name == "ExecStartPre":
                    words = [pick(rng, ["/bin/echo ", "-/bin/true ", "echo "])
                             + pick(rng, self.plain_words), pick(rng, self.plain_words)]
                else:
                    words = [pick(rng, self.words) for _ in range(2)]
                value = "" if rng.random() < 0.1 else pick(rng, [" ", "  "]).join(
                    words[:rng.randrange(1, 3)])
                line = pick(rng, ["", "  "]) + name + pick(rng, ["=", " = ", "= "]) + value
                while rng.random() < 0.3:
                    # A backslash that continues the line, or looks as if it did.
                    line += pick(rng, [" \\", "\\", "\t\\", " \\ ", " \\\\", " \\\\\\"])
                    lines.append(line)
                    while rng.random() < 0.25:
                        lines.append(pick(rng, ["# inside", "  ; inside", ""]))
                    line = pick(rng, ["  ", "", "\t"]) + pick(rng, self.words)
                lines.append(line)
        return "\n".join(lines) + pick(rng, ["\n", ""])

    def read(self, path):
        with open(path, encoding="utf-8", errors="surrogateescape") as f:
            return self.load(f.read())

    def key(self, section, name):
        return (section, name)

    def names(self, rng):
        self.named = pick(rng, self.names_)
        return pick(rng, self.sections), self.named

    def value(self, rng):
        alphabet = "ab #;\"\\=\n " if self.named != "ExecStartPre" else "ab #;=\n "
        return "".join(pick(rng, alphabet) for _ in range(rng.randrange(0, 8)))

    def every(self, command, path, section, name):
        got = run(command, "get", "--all", path, section, name)
        if got.returncode not in (0, 1):
            return None
        return got.stdout.decode("utf-8", "surrogateescape").split("\n")[:-1]

    def listed(self, key, values):
        """systemd's list from the values of `key`, each on a line of its own
        (a space after it, so that a `\\` it ends with continues nothing)."""
        lines = ["[" + key[0] + "]"] + [key[1] + "=" + value + " " for value in values]
        return self.load("\n".join(lines) + "\n").get(key)

    def compare(self, command, path, section, name, want):
        key = self.key(section, name)
        if key not in self.lists:
            return None
        values = self.every(command, path, section, name)
        read = None if values is None else self.listed(key, values)
        if read != want:
            return f"get --all {values!r}, which systemd reads as {read!r}"
        return "same"

    def edited(self, want, key, value, command, old):
        if key not in self.strings | self.lists:
            return want  # systemd passes the name over
        if key in self.lists and value is not None:
            work = tempfile.mkdtemp(prefix="systemd-oracle-")
            try:
                path = os.path.join(work, self.file_name)
                with open(path, "wb") as f:
                    f.write(old)
                values = self.every(command, path, *key) or []
            finally:
                shutil.rmtree(work)
            value = self.listed(key, values[:-1] + [value])
        if value is None or value == "" or value == ():
            want.pop(key, None)
        else:
            want[key] = value
        return want


class PhpOwner:
    """parse_ini_file(FILE, true, INI_SCANNER_RAW): sections given again
    (the owner keeps only the last part), names that are PHP's words (which
    it refuses unless indented by spaces) or begin with `#`, quoted values
    with `;` comments after them."""
    profile = "php"
    file_name = "php.ini"
    sections = ["PHP", "Session", "mail function", "s", "S", "null"]
    names_ = ["memory_limit", "include_path", "session.name", "Na", "na", "#hash", "a?b"]
    words = ["null", "yes", "Off", "none", "TRUE"]
    reader = ("$r = @parse_ini_file($argv[1], true, INI_SCANNER_RAW);\n"
              "if ($r === false) { fwrite(STDERR, error_get_last()['message'] ?? 'refused');"
              " exit(2); }\n"
              "echo json_encode($r, JSON_INVALID_UTF8_SUBSTITUTE | JSON_FORCE_OBJECT);\n")

    def header(self, text):
        return text[1:text.index("]")]  # white space inside the brackets kept

    def available(self):
        return None if shutil.which("php") else "php is not installed"

    def generate(self, rng):
        lines = []
        for _ in range(rng.randrange(1, 6)):
            lines.append("[" + pick(rng, self.sections) + "]")
            for _ in range(rng.randrange(0, 5)):
                r = rng.random()
                if r < 0.1:
                    lines.append(pick(rng, ["; c", "  ; indented", "bare words", "# hash words"]))
                    continue
                if r < 0.15:
                    lines.append("")
                    continue
                if r < 0.2:
                    # PHP's words: a name when indented by spaces, else refused.
                    lines.append(pick(rng, ["  ", "   ", "", "\t"]) + pick(rng, self.words)
                                 + " = 1")
                    continue
                word = " ".join(pick(rng, WORDS).replace("\t", " ").replace("\"", "'")
                                for _ in range(rng.randrange(1, 3)))
                if rng.random() < 0.3:
                    word = "\"" + word + "\""
                line = pick(rng, self.names_) + pick(rng, [" = ", "=", " ="]) + word
                if rng.random() < 0.2:
                    line += pick(rng, [" ; note", "\t; it's", ";x"])
                lines.append(line)
        return "\n".join(lines) + "\n"

    def _sections(self, path):
        out = subprocess.run(["php", "-r", self.reader, path], capture_output=True, check=True)
        return json.loads(out.stdout)

    def read(self, path):
        return {(section, name): value for section, names in self._sections(path).items()
                if isinstance(names, dict) for name, value in names.items()
                if isinstance(value, str)}

    def listing(self, path):
        return {section: [(name, value) for name, value in names.items()]
                for section, names in self._sections(path).items() if isinstance(names, dict)}

    def absent(self, section, name):
        return True

    def key(self, section, name):
        return (section, name)

    def names(self, rng):
        return pick(rng, self.sections + ["new"]), pick(rng, self.names_ + self.words + ["a{b"])

    def value(self, rng):
        alphabet = "ab ;#\"=\n "
        return "".join(pick(rng, alphabet) for _ in range(rng.randrange(0, 8)))


class SambaOwner:
    """testparm -s: shares given again (their parametric options forgotten,
    their own parameters kept; [global] adds to itself), backslash
    continuations into indented, comment and blank lines, lines without `=`.
    Compared: the parametric options (`x:y`), which testparm prints as
    written (its own parameters it prints in forms of its own, or not at all
    when they hold the default; `comment` is written to be restarted)."""
    profile = "samba"
    file_name = "smb.conf"
    sections = ["global", "Global", "homes", "printers", "data", "DATA", "public"]
    names_ = ["x:a", "X:b", "x:c", "fruit:aapl", "comment"]
    words = ["a", "b", "x=y", "/srv/data", "semi;colon", "ha#sh", "q\"uote", "it's", "ÄÖ",
             "%U", "1.0"]
    # A parametric option testparm reports for [global] whatever the file says.
    always = ("global", "idmap config * : backend")

    def header(self, text):
        return text[1:text.index("]")]  # white space inside the brackets kept

    def available(self):
        return None if shutil.which("testparm") else "testparm is not installed"

    def generate(self, rng):
        lines = []
        for _ in range(rng.randrange(1, 6)):
            lines.append("[" + pick(rng, self.sections) + "]")
            for _ in range(rng.randrange(0, 5)):
                r = rng.random()
                if r < 0.1:
                    lines.append(pick(rng, ["; c", "# c", "  ; indented", "bare words"]))
                    continue
                if r < 0.15:
                    lines.append("")
                    continue
                value = " ".join(pick(rng, self.words) for _ in range(rng.randrange(1, 3)))
                line = pick(rng, ["", "   "]) + pick(rng, self.names_) \
                    + pick(rng, [" = ", "=", " =\t"]) + value
                while rng.random() < 0.3:
                    # The part before the backslash, and the line it goes on to.
                    lines.append(line + pick(rng, [" \\", "\\", "\t\\"]))
                    line = pick(rng, ["", "  ", "\t"]) + pick(rng, self.words + ["; c", ""])
                lines.append(line)
        return "\n".join(lines) + "\n"

    def listing(self, path):
        out = subprocess.run(["testparm", "-s", path], capture_output=True, check=True)
        found, section = {}, None
        for line in out.stdout.decode("utf-8", "surrogateescape").split("\n"):
            if line.startswith("["):
                section = line[1:line.index("]")]
                found.setdefault(section, [])
            elif section is not None and line.startswith("\t") and " = " in line:
                name, _, value = line[1:].partition(" = ")
                if (section, name) != self.always and self.tracks(section, name):
                    found[section].append((name.lower(), value))
        return found

    def read(self, path):
        return {(section.lower(), name): value for section, names in self.listing(path).items()
                for name, value in names}

    def tracks(self, section, name):
        return ":" in name

    def absent(self, section, name):
        return ":" in name

    def key(self, section, name):
        return (section.lower(), name.lower())

    def names(self, rng):
        return pick(rng, self.sections), pick(rng, self.names_)

    def value(self, rng):
        alphabet = "ab ;#\"\\=\n\t"
        return "".join(pick(rng, alphabet) for _ in range(rng.randrange(0, 8)))


class OpensslOwner:
    """OpenSSL's NCONF_load and NCONF_get_string, through tests/oracles'
    openssl_oracle (its path in INISTORE_OPENSSL_ORACLE): every value of every
    section, its variables expanded as OpenSSL expands them while it loads."""
    profile = "openssl"
    file_name = "openssl.cnf"
    removes_sections = True
    first_section = "default"
    sections = ["ca", "req", "default", "CA_default"]
    names_ = ["dir", "certs", "a", "b_2", "Name", "x.y"]
    plain_words = ["a", "./demoCA", "1.0", "x=y", "semi;colon", "spa ce", "%(x)s", "ÄÖ", "-"]

    def __init__(self):
        self.oracle = os.environ.get("INISTORE_OPENSSL_ORACLE", "")

    def header(self, text):
        return text[1:text.index("]")].strip()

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
          for owner in (GitOwner(), PythonOwner(), SystemdOwner(), PhpOwner(), SambaOwner(),
                        OpensslOwner())}


def run(command, *args):
    return subprocess.run([command, *args], capture_output=True)


COMPARED = {}
REFUSED = {}


def sections_of(owner, text):
    """(section as its header writes it, name as spelt) of the lines that may
    be properties; a name the owner does not have is not compared."""
    found, section = [], getattr(owner, "first_section", None)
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
        if key not in values:
            if hasattr(owner, "absent") and owner.absent(section, name) and \
                    run(command, "get", path, section, name).returncode != 1:
                failures.append(f"{label}: get {section!r} {name!r}: inistore finds it, "
                                f"{owner.profile} has no such name\n{text}")
            continue  # the owner keys it otherwise (an old-style name): not compared
        want = values[key]
        COMPARED[owner.profile] = COMPARED.get(owner.profile, 0) + 1
        if hasattr(owner, "compare"):
            # An owner that reads the name otherwise than as one value.
            problem = owner.compare(command, path, section, name, want)
            if problem == "same":
                continue
            if problem is not None:
                failures.append(f"{label}: {section!r} {name!r}: {problem}, "
                                f"{owner.profile} {want!r}\n{text}")
                continue
        got = run(command, "get", path, section, name)
        out = got.stdout.decode("utf-8", "surrogateescape")
        if got.returncode != 0 or out != want + "\n":
            failures.append(f"{label}: get {section!r} {name!r}: inistore {out!r} "
                            f"(status {got.returncode}), {owner.profile} {want!r}\n{text}")
    if hasattr(owner, "listing"):
        check_listings(owner, command, path, text, failures, label)
    return values


def check_listings(owner, command, path, text, failures, label):
    """`get FILE SECTION` lists the names the owner keeps of each section,
    in the owner's order where it has one."""
    for section, want in owner.listing(path).items():
        got = run(command, "get", path, section)
        listed = []
        for line in got.stdout.decode("utf-8", "surrogateescape").split("\n")[:-1]:
            name, _, value = line.partition("=")
            listed.append((name, value))
        if owner.profile == "samba":
            listed = sorted((n.lower(), v) for n, v in listed if owner.tracks(section, n))
            want = sorted(want)
        COMPARED[owner.profile + " listings"] = COMPARED.get(owner.profile + " listings", 0) + 1
        if listed != want and not (want == [] and got.returncode == 1):
            failures.append(f"{label}: get {section!r}: inistore {listed!r} "
                            f"(status {got.returncode}), {owner.profile} {want!r}\n{text}")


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
                r = rng.random()
                if r < 0.7:
                    value = owner.value(rng)
                    result = run(command, "set", path, section, name, value)
                elif r < 0.9 or not getattr(owner, "removes_sections", False):
                    value = None
                    result = run(command, "del", path, section, name)
                else:
                    value = name = None
                    result = run(command, "del", path, section)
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
                key = owner.key(section, name if name is not None else "")
                want = dict(before)
                if name is None:
                    want = {k: v for k, v in before.items() if k[0] != key[0]}
                elif hasattr(owner, "edited"):
                    want = owner.edited(want, key, value, command, old)
                elif value is None:
                    want.pop(key, None)
                elif getattr(owner, "tracks", lambda s, n: True)(section, name):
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
        print(f"{name}: {args.rounds} texts ({REFUSED.get(name, 0)} refused by both), "
              f"{COMPARED.get(name, 0)} values compared with get, "
              f"{COMPARED.get(name + ' listings', 0)} listings, "
              f"{edits} edits read back, {refused} refused")
    for failure in failures[:10]:
        print("FAIL", failure)
    if failures:
        return 1
    return 0 if ran else 77


if __name__ == "__main__":
    sys.exit(main())
