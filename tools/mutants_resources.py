"""Mutants of the library's resources, for tools/mutants.py: the registry script (*.rgs), the
string tables of the resource scripts (*.rc) and the module list page's dialog template (*.dlg).

Each function takes a file's text (a binary file as read with surrogateescape) and returns
candidates (op, start, end, replacement, place, line, line text, shown): the change replaces
text[start:end] by the replacement; `place` and the line text go into the mutant's id as the
function and line do for C++; `shown` is None or (change, line) for the report of a binary file.
"""

import re
import struct

# --------------------------------------------------------------------------------------------
# Text helpers shared with the C++ operators.

CHARACTER_NEIGHBOURS = {"\\\\": "/", "/": "\\\\", ".": ",", " ": "_", "_": "-", "\\0": "\\1", "\\n": "\\r",
                        "\\r": "\\n", "\\t": " ", "\\'": '"', '\\"': "'"}
ESCAPE_RE = re.compile(r"\\(?:x[0-9a-fA-F]+|[0-7]{1,3}|u[0-9a-fA-F]{4}|U[0-9a-fA-F]{8}|.)")


def changed_character(unit):
    """The character that replaces `unit` (one character, or one escape sequence as written):
    a letter or digit becomes the next one, a path separator the other one."""
    if unit in CHARACTER_NEIGHBOURS:
        return CHARACTER_NEIGHBOURS[unit]
    if len(unit) == 1 and unit.isascii() and unit.isalpha():
        base = "a" if unit.islower() else "A"
        return chr(ord(base) + (ord(unit) - ord(base) + 1) % 26)
    if len(unit) == 1 and unit.isdigit():
        return str((int(unit) + 1) % 10)
    return "_"


def first_unit(body, escapes=True):
    """The first character of a literal's body, an escape sequence counted as one."""
    if escapes and body.startswith("\\"):
        m = ESCAPE_RE.match(body)
        return m.group(0) if m else body[:2]
    return body[:1]


def _line_of(text, offset):
    return text.count("\n", 0, offset) + 1


def _line_text(text, offset):
    start = text.rfind("\n", 0, offset) + 1
    end = text.find("\n", offset)
    return " ".join(text[start:len(text) if end < 0 else end].split())


# --------------------------------------------------------------------------------------------
# The registry script.

# Tokens stand between blanks ("{" and "}" alone open and close a block); a quoted one may hold
# blanks and a doubled quote.
RGS_TOKEN_RE = re.compile(r"'(?:[^']|'')*'|[^\s']+")
RGS_FLAG_NEIGHBOURS = {"forceremove": ["NoRemove", ""], "noremove": ["ForceRemove", ""], "delete": ["NoRemove", ""],
                       "val": [""]}
RGS_TYPE_NEIGHBOURS = {"s": ["d", "b"], "d": ["s"], "b": ["s"]}


def rgs_candidates(text):
    tokens = [(m.group(0), m.start(), m.end()) for m in RGS_TOKEN_RE.finditer(text)]
    out = []

    def add(op, start, end, replacement, path):
        out.append((op, start, end, replacement, "\\".join(path), _line_of(text, start), _line_text(text, start),
                    None))

    def text_mutants(index, path):
        tok, start, end = tokens[index]
        quoted = tok.startswith("'")
        body = tok[1:-1] if quoted else tok
        if not body:
            add("str", start, end, "'_'", path)
            return
        unit = first_unit(body, escapes=False)
        changed = changed_character(unit) if unit != "'" else "_"
        add("str", start, end, ("'%s'" if quoted else "%s") % (changed + body[len(unit):]), path)
        if quoted:
            add("str-empty", start, end, "''", path)

    def block(i, path):
        """The items from token i to the "}" that ends their block; returns that "}"'s index."""
        while i < len(tokens) and tokens[i][0] != "}":
            first = i
            while i < len(tokens) and tokens[i][0].lower() in RGS_FLAG_NEIGHBOURS:
                tok, start, end = tokens[i]
                for other in RGS_FLAG_NEIGHBOURS[tok.lower()]:
                    # A keyword removed takes the blank after it along.
                    stop = tokens[i + 1][1] if other == "" and i + 1 < len(tokens) else end
                    add("rgs-flag", start, stop, other, path)
                i += 1
            if i >= len(tokens) or tokens[i][0] in ("{", "}", "="):
                return i  # not a script this reader follows: no more candidates from here
            name = tokens[i][0]
            name = name[1:-1] if name.startswith("'") else name
            if path:  # a root key's name is the walk's start, not an item of it
                text_mutants(i, path)
            i += 1
            if i + 2 < len(tokens) and tokens[i][0] == "=":
                tok, start, end = tokens[i + 1]
                for other in RGS_TYPE_NEIGHBOURS.get(tok.lower(), []):
                    add("rgs-type", start, end, other, path + [name])
                text_mutants(i + 2, path + [name])
                i += 3
            if i < len(tokens) and tokens[i][0] == "{":
                i = block(i + 1, path + [name])
                i += 1  # the "}"
            if path:
                # The item removed whole: its lines, from the first to the one it ends on.
                line_start = text.rfind("\n", 0, tokens[first][1]) + 1
                line_end = text.find("\n", tokens[i - 1][2])
                line_end = len(text) if line_end < 0 else line_end + 1
                add("rgs-item", line_start, line_end, "", path)
        return i

    block(0, [])
    return out


# --------------------------------------------------------------------------------------------
# The string tables of a resource script.

STRINGTABLE_RE = re.compile(r"^\s*STRINGTABLE\b.*?^\s*BEGIN\s*$(.*?)^\s*END\s*$", re.M | re.S)
STRING_ENTRY_RE = re.compile(r"^[ \t]*(\w+)[ \t]*,?[ \t]*(\"(?:[^\"]|\"\")*\")[ \t]*\r?\n?", re.M)


def rc_candidates(text):
    out = []
    for table in STRINGTABLE_RE.finditer(text):
        for entry in STRING_ENTRY_RE.finditer(text, table.start(1), table.end(1)):
            name, literal = entry.group(1), entry.group(2)
            start, end = entry.start(2), entry.end(2)
            line, line_text = _line_of(text, start), _line_text(text, start)
            body = literal[1:-1]
            if body:
                unit = first_unit(body)
                changed = '"' + changed_character(unit) + body[len(unit):] + '"'
                out.append(("str", start, end, changed, name, line, line_text, None))
                out.append(("str-empty", start, end, '""', name, line, line_text, None))
            else:
                out.append(("str", start, end, '"_"', name, line, line_text, None))
            out.append(("rc-item", entry.start(), entry.end(), "", name, line, line_text, None))
    return out


# --------------------------------------------------------------------------------------------
# A classic dialog template (DLGTEMPLATE and its DLGITEMTEMPLATEs).

DS_SETFONT = 0x40
CLASS_ORDINALS = {0x80: "Button", 0x81: "Edit", 0x82: "Static", 0x83: "ListBox", 0x84: "ScrollBar", 0x85: "ComboBox"}


def _read_name(data, at):
    """A name-or-ordinal field: (value, next offset); the value is an int for an ordinal, a str
    otherwise ("" for none)."""
    first = struct.unpack_from("<H", data, at)[0]
    if first == 0xFFFF:
        return struct.unpack_from("<H", data, at + 2)[0], at + 4
    end = at
    while struct.unpack_from("<H", data, end)[0] != 0:
        end += 2
    return data[at:end].decode("utf-16-le"), end + 2


def _write_name(value):
    if isinstance(value, int):
        return struct.pack("<HH", 0xFFFF, value)
    return value.encode("utf-16-le") + b"\0\0"


def _align(data):
    return data + b"\0" * (-len(data) % 4)


def parse_dialog(data):
    """The template's fields, or None for a form this reader does not know (DLGTEMPLATEEX)."""
    if len(data) < 18 or data[2:4] == b"\xff\xff":
        return None
    style, ex_style, count, x, y, cx, cy = struct.unpack_from("<IIHhhhh", data, 0)
    at = 18
    dialog = dict(style=style, ex_style=ex_style, x=x, y=y, cx=cx, cy=cy)
    dialog["menu"], at = _read_name(data, at)
    dialog["class"], at = _read_name(data, at)
    dialog["title"], at = _read_name(data, at)
    if style & DS_SETFONT:
        dialog["point_size"] = struct.unpack_from("<H", data, at)[0]
        dialog["face"], at = _read_name(data, at + 2)
    controls = []
    for _ in range(count):
        at += -at % 4
        c_style, c_ex, cx_, cy_, ccx, ccy, cid = struct.unpack_from("<IIhhhhH", data, at)
        at += 18
        control = dict(style=c_style, ex_style=c_ex, x=cx_, y=cy_, cx=ccx, cy=ccy, id=cid)
        control["class"], at = _read_name(data, at)
        control["title"], at = _read_name(data, at)
        extra = struct.unpack_from("<H", data, at)[0]
        control["extra"] = data[at + 2:at + 2 + extra]
        at += 2 + extra
        controls.append(control)
    return dialog, controls


def write_dialog(dialog, controls):
    data = struct.pack("<IIHhhhh", dialog["style"], dialog["ex_style"], len(controls), dialog["x"], dialog["y"],
                       dialog["cx"], dialog["cy"])
    data += _write_name(dialog["menu"]) + _write_name(dialog["class"]) + _write_name(dialog["title"])
    if dialog["style"] & DS_SETFONT:
        data += struct.pack("<H", dialog["point_size"]) + _write_name(dialog["face"])
    for c in controls:
        data = _align(data)
        data += struct.pack("<IIhhhhH", c["style"], c["ex_style"], c["x"], c["y"], c["cx"], c["cy"], c["id"])
        data += _write_name(c["class"]) + _write_name(c["title"])
        data += struct.pack("<H", len(c["extra"])) + c["extra"]
    return data


def _show(value):
    if isinstance(value, int):
        return "#%d" % value if value not in CLASS_ORDINALS else "#0x%X (%s)" % (value, CLASS_ORDINALS[value])
    return "'%s'" % value


def dlg_candidates(text):
    data = text.encode("utf-8", "surrogateescape")
    parsed = parse_dialog(data)
    if parsed is None:
        return []
    dialog, controls = parsed
    trailing = data[len(write_dialog(dialog, controls)):]
    if write_dialog(dialog, controls) + trailing != data or trailing.strip(b"\0"):
        return []  # a template this reader cannot write back byte for byte
    out = []

    def item_line(index):
        if index == 0:
            return "dialog %s font %s %s" % (_show(dialog["title"]), dialog.get("point_size", "-"),
                                             _show(dialog.get("face", "")))
        c = controls[index - 1]
        return "control %d: %s %s id %d" % (index, _show(c["class"]), _show(c["title"]), c["id"])

    def add(op, index, field, before, after, change):
        new_dialog = dict(dialog)
        new_controls = [dict(c) for c in controls]
        change(new_dialog, new_controls)
        replacement = (write_dialog(new_dialog, new_controls) + trailing).decode("utf-8", "surrogateescape")
        line = item_line(index)
        shown = ("%s %s -> %s" % (field, before, after), line) if op != "dlg-item" else ("remove %s" % line, line)
        place = "dialog" if index == 0 else "control %d" % index
        out.append((op, 0, len(text), replacement, place, index, line + " " + field, shown))

    def field_mutants(index, record, setter):
        for field in ("x", "y", "cx", "cy", "id", "point_size"):
            if field not in record:
                continue
            for delta in (1, -1):
                value = record[field] + delta
                if field in ("id", "point_size") and not 0 <= value <= 0xFFFF or \
                        field == "id" and record[field] == 0xFFFF:
                    continue  # a control without an id (-1) keeps it
                add("dlg-num", index, field, record[field], value,
                    lambda d, cs, f=field, v=value: setter(d, cs).__setitem__(f, v))
        for field in ("style", "ex_style"):
            bit = 1
            while bit <= 0x80000000:
                if record[field] & bit:
                    value = record[field] & ~bit
                    add("dlg-style", index, field, "0x%08X" % record[field], "0x%08X" % value,
                        lambda d, cs, f=field, v=value: setter(d, cs).__setitem__(f, v))
                bit <<= 1
        for field in ("class", "title", "face"):
            if field not in record:
                continue
            value = record[field]
            if isinstance(value, int):
                for delta in (1, -1):
                    add("dlg-num", index, field, _show(value), _show(value + delta),
                        lambda d, cs, f=field, v=value + delta: setter(d, cs).__setitem__(f, v))
            elif value:
                changed = changed_character(value[0]) + value[1:]
                add("str", index, field, _show(value), _show(changed),
                    lambda d, cs, f=field, v=changed: setter(d, cs).__setitem__(f, v))
                add("str-empty", index, field, _show(value), "''",
                    lambda d, cs, f=field: setter(d, cs).__setitem__(f, ""))

    field_mutants(0, dialog, lambda d, cs: d)
    for n, control in enumerate(controls, start=1):
        field_mutants(n, control, lambda d, cs, n=n: cs[n - 1])
        add("dlg-item", n, "", "", "", lambda d, cs, n=n: cs.pop(n - 1))
    return out


RESOURCE_KINDS = {".rgs": rgs_candidates, ".rc": rc_candidates, ".dlg": dlg_candidates}
RESOURCE_OPERATORS = ["rgs-flag", "rgs-type", "rgs-item", "rc-item", "dlg-num", "dlg-style", "dlg-item"]
