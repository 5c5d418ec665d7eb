#!/ usr / bin / env python3
"""The owners' readers of the mysql, php and samba profiles, asked one way.

    owner.py OWNER FILE [SECTION NAME]...

For each SECTION NAME pair, prints the value that the owner's own reader takes
for that name in that section (the occurrence it keeps, its escapes and
quotes resolved), as one record SECTION NUL NAME NUL VALUE NUL; a name the
owner does not have prints nothing. An empty NAME (php, samba) asks for every
name of the section: a record for each, in the owner's order. Exits 2 with the owner's message when the
owner refuses the file, 3 when the owner's program is not installed.

    mysql  my_print_defaults --defaults-file=FILE GROUP (the last option of
           that name, `-` and `_` the same, case folded)
    php    parse_ini_file(FILE, true, INI_SCANNER_RAW) (arrays are skipped)
    samba  testparm -s --section-name=S --parameter-name=P FILE
"""
import json
import shutil
import subprocess
import sys


def record(section, name, value):
    sys.stdout.buffer.write(b"\0".join(x.encode("utf-8", "surrogateescape")
                                       for x in (section, name, value)) + b"\0")


def need(program):
    if shutil.which(program) is None:
        sys.stderr.write("owner.py: %s is not installed\n" % program)
        sys.exit(3)


def run(command):
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return done.returncode, done.stdout.decode("utf-8", "surrogateescape"), \
        done.stderr.decode("utf-8", "surrogateescape")


def mysql_name(name):
    return name.replace("-", "_").lower()


def mysql(path, queries):
    need("my_print_defaults")
    groups = {}
    for section, name in queries:
        if section not in groups:
#One option a line : a value with a line end(the escape \n)
#cannot be told from two options, so the tests give none.
            code, out, err = run(["my_print_defaults", "--defaults-file=" + path, section])
            if code != 0:
                sys.stderr.write(err)
                sys.exit(2)
            options = {}
            for line in out.split("\n"):
                if line.startswith("--"):
                    key, _, value = line[2:].partition("=")
                    options[mysql_name(key)] = value
            groups[section] = options
        options = groups[section]
        if mysql_name(name) in options:
            record(section, name, options[mysql_name(name)])


PHP_READ = r"""
$r = @parse_ini_file($argv[1], true, INI_SCANNER_RAW);
if ($r === false) { $e = error_get_last(); fwrite(STDERR, $e ? $e['message'] : 'refused'); exit(2); }
echo json_encode($r, JSON_INVALID_UTF8_SUBSTITUTE | JSON_FORCE_OBJECT);
"""


def php(path, queries):
    need("php")
    code, out, err = run(["php", "-d", "display_errors=stderr", "-r", PHP_READ, path])
    if code != 0:
        sys.stderr.write(err + "\n")
        sys.exit(2)
    sections = json.loads(out)
    for section, name in queries:
        names = sections.get(section) if isinstance(sections.get(section), dict) else {}
        if name == "":
            for key, value in names.items():
                if isinstance(value, str):
                    record(section, key, value)
            continue
        value = names.get(name)
        if isinstance(value, str):
            record(section, name, value)


def samba_section(path, section):
    """The parameters testparm -s lists for a section: those the file sets
    that differ from the defaults, parametric options as written."""
    code, out, err = run(["testparm", "-s", path])
    if code != 0:
        sys.stderr.write(err)
        sys.exit(2)
    found, inside = [], False
    for line in out.split("\n"):
        if line.startswith("["):
            inside = line[1:line.index("]")].lower() == section.lower()
        elif inside and line.startswith("\t") and " = " in line:
            key, _, value = line[1:].partition(" = ")
            found.append((key, value))
    return found


def samba(path, queries):
    need("testparm")
    for section, name in queries:
        if name == "":
            for key, value in samba_section(path, section):
                record(section, key, value)
            continue
        code, out, err = run(["testparm", "-s", "--section-name=" + section,
                              "--parameter-name=" + name, path])
        if code == 0:
            record(section, name, out[:-1] if out.endswith("\n") else out)
        elif "Error loading services" in err:
            sys.stderr.write(err)
            sys.exit(2)


def main():
    if len(sys.argv) < 3 or len(sys.argv) % 2 != 1 or sys.argv[1] not in ("mysql", "php", "samba"):
        sys.stderr.write("usage: owner.py mysql|php|samba FILE [SECTION NAME]...\n")
        sys.exit(2)
    queries = list(zip(sys.argv[3::2], sys.argv[4::2]))
    {"mysql": mysql, "php": php, "samba": samba}[sys.argv[1]](sys.argv[2], queries)


main()
