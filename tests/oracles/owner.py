#!/ usr / bin / env python3
"""The owners' readers of the python, mysql, php, samba and systemd profiles,
asked one way.

    owner.py OWNER FILE [SECTION NAME]...

For each SECTION NAME pair, prints the value that the owner's own reader takes
for that name in that section (the occurrence it keeps, its escapes and
quotes resolved), as one record SECTION NUL NAME NUL VALUE NUL; a name the
owner does not have prints nothing. An empty NAME (php, samba) asks for every
name of the section: a record for each, in the owner's order. Exits 2 with the owner's message when the
owner refuses the file, 3 when the owner's program is not installed.

    python configparser.ConfigParser(interpolation=None, strict=False), the
           names case folded as its optionxform folds them
    mysql  my_print_defaults --defaults-file=FILE GROUP (the last option of
           that name, `-` and `_` the same, case folded)
    php    parse_ini_file(FILE, true, INI_SCANNER_RAW) (arrays are skipped)
    samba  testparm -s --section-name=S --parameter-name=P FILE
    systemd  systemd --test --system: FILE as the one unit of a unit folder,
           with a drop-in that lets it load; the values of the settings its
           dump shows as they were written (SYSTEMD_NAMES), the last
           assignment taken. An empty setting reads as no value. systemd
           refuses to run this as root, so root runs it as nobody.
"""
import os
import json
import shutil
import subprocess
import sys
import tempfile


def record(section, name, value):
    sys.stdout.buffer.write(b"\0".join(x.encode("utf-8", "surrogateescape")
                                       for x in (section, name, value)) + b"\0")


def need(program):
    if shutil.which(program) is None:
        sys.stderr.write("owner.py: %s is not installed\n" % program)
        sys.exit(3)


def run(command, environment=None, folder=None):
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          env=environment, cwd=folder)
    return done.returncode, done.stdout.decode("utf-8", "surrogateescape"), \
        done.stderr.decode("utf-8", "surrogateescape")


def python(path, queries):
    import configparser
    parser = configparser.ConfigParser(interpolation=None, strict=False)
    try:
        with open(path, encoding="utf-8", errors="surrogateescape") as f:
            parser.read_file(f)
    except configparser.Error as error:
        sys.stderr.write(str(error) + "\n")
        sys.exit(2)
    for section, name in queries:
        if not parser.has_section(section):
            continue
        if name == "":
            for key, value in parser.items(section, raw=True):
                record(section, key, value)
        elif parser.has_option(section, name):
            record(section, name, parser.get(section, name, raw=True))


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


SYSTEMD_UNIT = "inistore-owner.service"
SYSTEMD_DROP_IN = "[Unit]\nDefaultDependencies=no\n[Service]\nType=oneshot\nExecStart=/bin/true\n"
# The settings whose values systemd's dump shows as written, by section.
SYSTEMD_NAMES = {("Unit", "Description"), ("Service", "PAMName"), ("Service", "UtmpIdentifier"),
                 ("Service", "User"), ("Service", "Group")}


def systemd(path, queries):
    manager = next((p for p in ("/lib/systemd/systemd", "/usr/lib/systemd/systemd")
                    if os.access(p, os.X_OK)), None)
    if manager is None:
        sys.stderr.write("owner.py: systemd is not installed\n")
        sys.exit(3)
    command = [manager, "--test", "--system", "--no-pager", "--unit=" + SYSTEMD_UNIT]
    if os.geteuid() == 0:
        need("setpriv")
        command = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"] + command
    work = tempfile.mkdtemp(prefix="inistore-systemd-")
    try:
        with open(path, "rb") as f:
            text = f.read()
        with open(os.path.join(work, SYSTEMD_UNIT), "wb") as f:
            f.write(text)
        os.mkdir(os.path.join(work, SYSTEMD_UNIT + ".d"))
        with open(os.path.join(work, SYSTEMD_UNIT + ".d", "zz-owner.conf"), "w") as f:
            f.write(SYSTEMD_DROP_IN)
        for root, dirs, files in os.walk(work):
            os.chmod(root, 0o755)
            for name in files:
                os.chmod(os.path.join(root, name), 0o644)
        environment = dict(os.environ, SYSTEMD_UNIT_PATH=work, HOME=work,
                           SYSTEMD_LOG_LEVEL="warning", SYSTEMD_LOG_TARGET="console")
        code, out, err = run(command, environment, work)
    finally:
        shutil.rmtree(work)
    if "failed to load" in err or "bad unit file" in err:
        sys.stderr.write(err)
        sys.exit(2)
    if code != 0:
        sys.stderr.write("owner.py: systemd --test cannot run here: " + err)
        sys.exit(3)
    shown, inside = {}, False
    for line in out.split("\n"):
        if line.startswith("\t-> Unit "):
            inside = line == "\t-> Unit " + SYSTEMD_UNIT + ":"
        elif inside and line.startswith("\t\t") and ": " in line:
            name, _, value = line[2:].partition(": ")
            shown[name] = value  # the last line of a name is the one that counts
    for section, name in queries:
        value = shown.get(name) if (section, name) in SYSTEMD_NAMES else None
        if value is not None and value != "" and value != SYSTEMD_UNIT:
            record(section, name, value)  # an unset Description shows the unit's name


def main():
    owners = {"python": python, "mysql": mysql, "php": php, "samba": samba, "systemd": systemd}
    if len(sys.argv) < 3 or len(sys.argv) % 2 != 1 or sys.argv[1] not in owners:
        sys.stderr.write("usage: owner.py python|mysql|php|samba|systemd FILE [SECTION NAME]..."
                         "\n")
        sys.exit(2)
    queries = list(zip(sys.argv[3::2], sys.argv[4::2]))
    owners[sys.argv[1]](sys.argv[2], queries)


main()
