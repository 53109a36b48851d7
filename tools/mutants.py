#!/usr/bin/env python3
"""Mutant run over the library's own sources and resources.

Each mutant is one small change to one source line (a comparison flipped, `&&` for `||`, a
constant moved by one, a call statement removed, a `!` dropped, TRUE for FALSE, S_OK made
S_FALSE, a returned HRESULT replaced by another the same function returns; a named constant
swapped for its neighbour, a string or character literal changed or emptied, an assignment, a
`break` or a void `return` removed, an arithmetic, shift or bitwise operator swapped) or to a
resource (the registry script, a string table, the module list page's dialog template; see
mutants_resources.py). It is applied to a scratch copy of the tree, the native build is brought
up to date incrementally, and the test programs that link the changed code, or that name the
changed resource file, run under ctest with a time limit. A mutant that no test notices has
survived: either the suite misses a behaviour or the change cannot be observed.

The worktree itself is never written to. Each worker has its own copy of the tree and its own
build tree under the scratch folder; both are kept between runs, so a second run only rebuilds
what changed. `--sanitize` builds them as the sanitizer run does, `--wine` builds the real DLL
and the Windows tests instead and runs them under Wine, in a prefix of each worker's own.

    python3 tools/mutants.py --all --jobs 6 --survivors build/survivors.txt
    python3 tools/mutants.py --ids build/survivors.txt --wine --jobs 6
    python3 tools/mutants.py --sample 100 --seed 1 --files registration/
    python3 tools/mutants.py --list --files KeyOperations

Every mutant has an id made from its file, the function it is in, the text of its line, the
operator and the replacement, so that it stays the same when lines elsewhere move; a list of
known survivors (MUTANTS.md) is compared with a run by `--known`.
"""

import argparse
import bisect
import collections
import fcntl
import hashlib
import json
import os
import queue
import random
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time

sys.dont_write_bytecode = True  # nothing of the run goes into the tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import mutants_resources  # noqa: E402

DEFAULT_FOLDERS = ["product", "module", "about", "launcher", "registration", "resources"]
SOURCE_SUFFIXES = (".cpp", ".h")
OPERATORS = ["rel-bound", "rel-neg", "eq", "logic", "const", "call", "not", "bool", "s-ok", "ret-hr",
             "name", "str", "str-empty", "char", "assign", "break", "return", "arith", "shift", "bitwise",
             *mutants_resources.RESOURCE_OPERATORS]

# --------------------------------------------------------------------------------------------
# Reading C++: a tokenizer that knows comments, string and character literals and preprocessor
# lines, and just enough structure (brackets, template argument lists, function bodies,
# statements) to place the mutants.

Token = collections.namedtuple("Token", "kind text start end")

PUNCTUATORS = sorted(
    ["->*", "<<=", ">>=", "<=>", "...", "::", "->", "++", "--", "<<", ">>", "<=", ">=", "==", "!=", "&&",
     "||", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", ".*", "##"],
    key=len, reverse=True)
STRING_PREFIXES = {"L", "u", "U", "u8", "R", "LR", "uR", "UR", "u8R"}
IDENT_RE = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
NUMBER_RE = re.compile(r"\.?[0-9](?:[eEpP][+-]|'(?=[0-9A-Za-z])|[0-9A-Za-z_.])*")
INTEGER_RE = re.compile(r"^(0[xX][0-9a-fA-F]+|0[bB][01]+|0[0-7]*|[1-9][0-9]*)([uUlLzZ]*)$")
HRESULT_RE = re.compile(r"^(S_OK|S_FALSE|E_[A-Z_]+|[A-Z]+_E_[A-Z0-9_]+)$")
KEYWORDS = {
    "alignas", "alignof", "asm", "auto", "bool", "break", "case", "catch", "char", "class", "const",
    "constexpr", "const_cast", "continue", "decltype", "default", "delete", "do", "double",
    "dynamic_cast", "else", "enum", "explicit", "extern", "false", "float", "for", "friend", "goto",
    "if", "inline", "int", "long", "mutable", "namespace", "new", "noexcept", "nullptr", "operator",
    "private", "protected", "public", "register", "reinterpret_cast", "return", "short", "signed",
    "sizeof", "static", "static_assert", "static_cast", "struct", "switch", "template", "this",
    "throw", "true", "try", "typedef", "typeid", "typename", "union", "unsigned", "using", "virtual",
    "void", "volatile", "while", "co_await", "co_return", "co_yield",
}
CASTS = {"static_cast", "reinterpret_cast", "const_cast", "dynamic_cast"}
FUNCTION_QUALIFIERS = {"const", "override", "final", "noexcept", "volatile", "mutable", "&", "&&"}
# Inside a template argument list these end the search for its closing ">": it was a comparison.
NOT_IN_TEMPLATE_ARGS = {";", "{", "}", "&&", "||", "?", "=", "==", "!=", "<=", ">=", "+=", "-=", "|=", "&=",
                        "return", "!"}


def tokenize(text):
    tokens = []
    i, n = 0, len(text)
    at_line_start = True
    while i < n:
        c = text[i]
        if c == "\n":
            at_line_start = True
            i += 1
            continue
        if c in " \t\r\f\v":
            i += 1
            continue
        if c == "\\" and text.startswith("\n", i + 1):
            i += 2
            continue
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
            continue
        if text.startswith("/*", i):
            j = text.find("*/", i + 2)
            i = n if j < 0 else j + 2
            continue
        if c == "#" and at_line_start:
            # A preprocessor line (with its continuations) is never a behaviour of its own.
            j = i
            while True:
                k = text.find("\n", j)
                if k < 0:
                    j = n
                    break
                if text[k - 1] == "\\":
                    j = k + 1
                    continue
                j = k
                break
            i = j
            continue
        at_line_start = False
        m = IDENT_RE.match(text, i)
        if m:
            word = m.group(0)
            end = m.end()
            if word in STRING_PREFIXES and end < n and text[end] in "\"'":
                end = _literal_end(text, end, raw=word.endswith("R"))
                tokens.append(Token("string", text[i:end], i, end))
                i = end
                continue
            tokens.append(Token("ident", word, i, end))
            i = end
            continue
        m = NUMBER_RE.match(text, i)
        if m:
            tokens.append(Token("number", m.group(0), i, m.end()))
            i = m.end()
            continue
        if c in "\"'":
            end = _literal_end(text, i, raw=False)
            tokens.append(Token("string", text[i:end], i, end))
            i = end
            continue
        for p in PUNCTUATORS:
            if text.startswith(p, i):
                tokens.append(Token("punct", p, i, i + len(p)))
                i += len(p)
                break
        else:
            tokens.append(Token("punct", c, i, i + 1))
            i += 1
    return tokens


def _literal_end(text, i, raw):
    quote = text[i]
    if raw and quote == '"':
        open_paren = text.find("(", i)
        delimiter = text[i + 1:open_paren]
        close = text.find(")" + delimiter + '"', open_paren)
        return len(text) if close < 0 else close + len(delimiter) + 2
    j = i + 1
    while j < len(text):
        if text[j] == "\\":
            j += 2
            continue
        if text[j] == quote or text[j] == "\n":
            return j + 1
        j += 1
    return j


class Source:
    """One file's tokens and the structure the operators need."""

    def __init__(self, path, text):
        self.path = path
        self.text = text
        self.tokens = tokenize(text)
        self.line_starts = [0] + [m.end() for m in re.finditer("\n", text)]
        self._match_brackets()
        self._find_templates()
        self._find_scopes()

    def line_of(self, offset):
        return bisect.bisect_right(self.line_starts, offset)

    def line_text(self, line):
        start = self.line_starts[line - 1]
        end = self.text.find("\n", start)
        return self.text[start:] if end < 0 else self.text[start:end]

    def _match_brackets(self):
        self.match = {}
        stack = []
        pairs = {")": "(", "]": "[", "}": "{"}
        for i, t in enumerate(self.tokens):
            if t.kind != "punct":
                continue
            if t.text in "([{":
                stack.append(i)
            elif t.text in pairs:
                while stack and self.tokens[stack[-1]].text != pairs[t.text]:
                    stack.pop()
                if stack:
                    j = stack.pop()
                    self.match[i] = j
                    self.match[j] = i

    def _find_templates(self):
        """Marks the "<" and ">" of template argument and parameter lists."""
        self.template = set()
        toks = self.tokens
        for i, t in enumerate(toks):
            if t.text != "<" or t.kind != "punct" or i in self.template or i == 0:
                continue
            before = toks[i - 1]
            if before.text == "operator" or (i > 1 and toks[i - 2].text == "operator"):
                continue
            forced = before.text in CASTS or before.text == "template"
            if not forced and (before.kind != "ident" or before.text in KEYWORDS):
                continue
            close = self._template_close(i)
            if close is None:
                continue
            after = toks[close + 1].text if close + 1 < len(toks) else ";"
            if forced or after in {"(", "::", "{", ">", ")", ",", ";", "*", "&", "&&", ">>", "[", "..."} or \
                    toks[close + 1].kind == "ident":
                self.template.add(i)
                self.template.add(close)

    def _template_close(self, i):
        toks = self.tokens
        depth = 0
        j = i + 1
        while j < len(toks):
            t = toks[j]
            if t.kind == "punct":
                if t.text in "([":
                    if j not in self.match:
                        return None
                    j = self.match[j] + 1
                    continue
                if t.text in ")]" or t.text in NOT_IN_TEMPLATE_ARGS:
                    return None
                if t.text == "<":
                    depth += 1
                elif t.text == ">":
                    if depth == 0:
                        return j
                    depth -= 1
                elif t.text == ">>":
                    if depth <= 1:
                        return j if depth == 1 else None
                    depth -= 2
            elif t.text == "return":
                return None
            j += 1
        return None

    def _find_scopes(self):
        """For every token: the function body it is in (None outside one) and a name for the
        place (Class::Function), and the statement starts inside function bodies."""
        toks = self.tokens
        self.function_of = [None] * len(toks)  # index of the outermost function body's "{"
        self.place_of = [""] * len(toks)
        self.statement_start = set()
        self.function_names = {}
        scopes = []  # (kind, name, "{" index, saved paren depth)
        paren = 0
        pending_statement = True
        for i, t in enumerate(toks):
            function = next((s[2] for s in scopes if s[0] == "function"), None)
            names = [s[1] for s in scopes if s[0] in ("class", "namespace", "function") and s[1]]
            # Only the outermost function's name: a lambda is part of the function around it.
            place = []
            for s in scopes:
                if s[0] in ("class", "function") and s[1]:
                    place.append(s[1])
                if s[0] == "function":
                    break
            self.function_of[i] = function
            self.place_of[i] = "::".join(place)
            del names
            if function is not None and paren == 0 and pending_statement:
                self.statement_start.add(i)
            pending_statement = False
            text = t.text if t.kind == "punct" else None
            if text == "{":
                kind, name = self._brace_kind(i, inside_function=function is not None)
                scopes.append((kind, name, i, paren))
                paren = 0
                pending_statement = True
            elif text == "}":
                if scopes:
                    paren = scopes.pop()[3]
                pending_statement = True
            elif text in ("(", "["):
                paren += 1
            elif text in (")", "]"):
                paren = max(0, paren - 1)
                if text == ")" and paren == 0 and i in self.match:
                    j = self.match[i]
                    if j > 0 and toks[j - 1].text in ("if", "while", "for", "switch"):
                        pending_statement = True
            elif text == ";" and paren == 0:
                pending_statement = True
            elif t.kind == "ident" and t.text in ("else", "do") and paren == 0:
                pending_statement = True

    def _brace_kind(self, i, inside_function):
        toks = self.tokens
        if inside_function:
            return "block", None
        j = i - 1
        while j >= 0 and toks[j].text in FUNCTION_QUALIFIERS:
            j -= 1
        if j >= 0 and toks[j].text == ")" and j in self.match:
            name = self._function_name(self.match[j])
            self.function_names[i] = name
            return "function", name
        k = i - 1
        while k >= 0 and toks[k].text not in (";", "{", "}"):
            if toks[k].text in ("class", "struct", "union"):
                nxt = k + 1
                while nxt < i and (toks[nxt].text in ("alignas", "[[") or toks[nxt].kind != "ident"):
                    nxt += 1
                return "class", toks[nxt].text if nxt < i else ""
            if toks[k].text == "namespace":
                return "namespace", toks[k + 1].text if toks[k + 1].kind == "ident" else ""
            k -= 1
        return "other", None

    def _function_name(self, open_paren):
        """The name before a function's parameter list, past a constructor's initializer list."""
        toks = self.tokens
        j = open_paren - 1
        for _ in range(64):
            if j < 0:
                return "?"
            before = toks[j - 1].text if j > 0 else ""
            if before in (",", ":") and j > 1 and toks[j - 2].text not in ("public", "protected", "private"):
                # An initializer of a constructor: go on to the entry before it.
                k = j - 2
                if toks[k].text in (")", "}") and k in self.match:
                    j = self.match[k] - 1
                    continue
                return "?"
            break
        if toks[j].text == "]" and j > 2 and toks[j - 2].text in ("new", "delete") and toks[j - 3].text == "operator":
            name = "operator " + toks[j - 2].text + "[]"
            j -= 3
        elif toks[j].kind == "punct" and j > 0 and toks[j - 1].text == "operator":
            name = "operator" + toks[j].text
            j -= 1
        elif j > 0 and toks[j - 1].text == "operator":
            name = "operator " + toks[j].text
            j -= 1
        else:
            name = toks[j].text
        if j > 0 and toks[j - 1].text == "~":
            name = "~" + name
            j -= 1
        while j > 1 and toks[j - 1].text == "::" and toks[j - 2].kind == "ident":
            name = toks[j - 2].text + "::" + name
            j -= 2
        return name


# --------------------------------------------------------------------------------------------
# The operators.

# `shown` is None, or for a binary file the change and the line as the report gives them.
Mutant = collections.namedtuple("Mutant", "id path line op start end replacement original place shown",
                                defaults=(None,))

RELATIONAL = {
    "<": ("<=", ">="),
    "<=": ("<", ">"),
    ">": (">=", "<="),
    ">=": (">", "<"),
}


def _skipped_regions(src):
    """Token index ranges that hold no behaviour: static_assert's and alignas' arguments and
    attributes."""
    regions = []
    toks = src.tokens
    for i, t in enumerate(toks):
        if t.text in ("static_assert", "alignas", "__attribute__") and i + 1 < len(toks) and \
                toks[i + 1].text == "(" and i + 1 in src.match:
            regions.append((i, src.match[i + 1]))
        if t.text == "[" and i + 1 < len(toks) and toks[i + 1].text == "[" and i in src.match:
            regions.append((i, src.match[i]))
    return regions


def _integer_variants(text):
    m = INTEGER_RE.match(text)
    if not m:
        return []
    digits, suffix = m.groups()
    if digits[:2] in ("0x", "0X"):
        value = int(digits, 16)

        def show(v):
            width = len(digits) - 2
            body = format(abs(v), "0%d%s" % (width, "X" if digits[2:].upper() == digits[2:] else "x"))
            return ("-" if v < 0 else "") + digits[:2] + body + suffix
    elif digits[:2] in ("0b", "0B"):
        value = int(digits[2:], 2)

        def show(v):
            return ("-" if v < 0 else "") + digits[:2] + format(abs(v), "b") + suffix
    elif len(digits) > 1 and digits[0] == "0":
        value = int(digits, 8)

        def show(v):
            return ("-" if v < 0 else "") + "0" + format(abs(v), "o") + suffix
    else:
        value = int(digits)

        def show(v):
            return str(v) + suffix
    return [show(value + 1), show(value - 1)]


def find_mutants(path, text, operators=OPERATORS):
    src = Source(path, text)
    toks = src.tokens
    skipped = _skipped_regions(src)
    raw = []  # (op, start, end, replacement, anchor token)

    def skip(i):
        return any(a <= i <= b for a, b in skipped)

    # Constants that each function returns.
    returned = collections.defaultdict(set)
    for i, t in enumerate(toks):
        if t.text == "return" and src.function_of[i] is not None and i + 2 < len(toks) and \
                toks[i + 1].kind == "ident" and HRESULT_RE.match(toks[i + 1].text) and toks[i + 2].text == ";":
            returned[src.function_of[i]].add(toks[i + 1].text)

    for i, t in enumerate(toks):
        if skip(i) or t.kind in ("string",):
            continue
        prev = toks[i - 1].text if i > 0 else ""
        if prev == "operator":
            continue
        if t.kind == "punct":
            if t.text in RELATIONAL and i not in src.template:
                bound, negation = RELATIONAL[t.text]
                raw.append(("rel-bound", t.start, t.end, bound, i))
                raw.append(("rel-neg", t.start, t.end, negation, i))
            elif t.text in ("==", "!="):
                raw.append(("eq", t.start, t.end, "!=" if t.text == "==" else "==", i))
            elif t.text in ("&&", "||") and src.function_of[i] is not None:
                raw.append(("logic", t.start, t.end, "||" if t.text == "&&" else "&&", i))
            elif t.text == "!":
                raw.append(("not", t.start, t.end, "", i))
        elif t.kind == "number":
            for variant in _integer_variants(t.text):
                raw.append(("const", t.start, t.end, variant, i))
        elif t.kind == "ident":
            swap = {"TRUE": "FALSE", "FALSE": "TRUE", "true": "false", "false": "true"}.get(t.text)
            if swap:
                raw.append(("bool", t.start, t.end, swap, i))
            if t.text == "S_OK":
                raw.append(("s-ok", t.start, t.end, "S_FALSE", i))
            if prev == "return" and src.function_of[i] is not None and HRESULT_RE.match(t.text) and \
                    i + 1 < len(toks) and toks[i + 1].text == ";":
                for other in sorted(returned[src.function_of[i]] - {t.text}):
                    raw.append(("ret-hr", t.start, t.end, other, i))
        if i in src.statement_start:
            end = _call_statement_end(src, i)
            if end is not None:
                raw.append(("call", t.start, toks[end].end, ";", i))

    # The operators added later come after all of the first ones, so that those keep their
    # candidates (and so their ids) whatever the later ones find.
    raw.extend(_later_operators(src, skip))

    return _identified(path, text, [(op, start, end, replacement, src.place_of[anchor], src.line_of(start),
                                     " ".join(src.line_text(src.line_of(start)).split()), None)
                                    for op, start, end, replacement, anchor in raw], operators)


def find_resource_mutants(path, text, operators=OPERATORS):
    kind = mutants_resources.RESOURCE_KINDS.get(os.path.splitext(path)[1])
    return _identified(path, text, kind(text), operators) if kind else []


def _identified(path, text, raw, operators):
    """Mutants with their ids from candidates (op, start, end, replacement, place, line, line
    text, shown): the id is made from the file, the place, the line's text, the operator, the
    text replaced and its replacement, and a count among equal ones."""
    mutants = []
    seen = set()
    counts = collections.Counter()
    for op, start, end, replacement, place, line, line_text, shown in raw:
        if op not in operators or (start, end, replacement) in seen:
            continue
        seen.add((start, end, replacement))
        key = (place, line_text, op, text[start:end], replacement)
        counts[key] += 1
        digest = hashlib.sha1("\0".join([path, *key, str(counts[key])]).encode(errors="surrogateescape")).hexdigest()[:8]
        mutants.append(Mutant(digest, path, line, op, start, end, replacement, text[start:end], place, shown))
    return mutants


def _call_statement_end(src, i):
    """The index of the ";" ending the call statement that starts at token i, or None when the
    statement there is not a plain call (a.b(c); f(x); ns::g<T>(y);)."""
    walked = _access_path_end(src, i)
    if walked is None:
        return None
    j, last_was_call = walked
    return j if j < len(src.tokens) and src.tokens[j].text == ";" and last_was_call else None


def _access_path_end(src, j):
    """Walks a name and what follows it (`::`, `.` and `->` with further names, template
    arguments, call arguments, subscripts) from token j: (the index after it, whether it ended
    in a call), or None when a name is missing."""
    toks = src.tokens
    last_was_call = False
    expect_name = True
    while j < len(toks):
        t = toks[j]
        if expect_name:
            if t.kind != "ident" or (t.text in KEYWORDS and t.text != "this"):
                return None
            expect_name = False
            last_was_call = False
            j += 1
            continue
        if t.text in ("::", ".", "->"):
            expect_name = True
            j += 1
            continue
        if t.text == "<" and j in src.template:
            depth = 0
            while j < len(toks):
                if toks[j].text == "<" and j in src.template:
                    depth += 1
                elif toks[j].text == ">" and j in src.template:
                    depth -= 1
                    if depth == 0:
                        break
                j += 1
            j += 1
            continue
        if t.text in ("(", "[") and j in src.match:
            last_was_call = t.text == "("
            j = src.match[j] + 1
            continue
        return j, last_was_call
    return None


# Named constants and their neighbours: a right, mode, context or flag one step weaker or
# stronger, or the next of a numbered series. A combination of names written with "|" is looked
# up whole first (its parts are then left alone).
NAME_NEIGHBOURS = {
    "KEY_QUERY_VALUE": ["KEY_READ"],
    "KEY_READ": ["KEY_QUERY_VALUE", "KEY_READ | KEY_WRITE"],
    "KEY_READ | KEY_WRITE": ["KEY_READ", "KEY_ALL_ACCESS"],
    "KEY_READ | KEY_SET_VALUE": ["KEY_READ", "KEY_READ | KEY_WRITE"],
    "KEY_ALL_ACCESS": ["KEY_READ | KEY_WRITE", "KEY_READ"],
    "KEY_WRITE": ["KEY_SET_VALUE"],
    "KEY_SET_VALUE": ["KEY_WRITE", "KEY_CREATE_SUB_KEY"],
    "KEY_CREATE_SUB_KEY": ["KEY_SET_VALUE"],
    "KEY_ENUMERATE_SUB_KEYS": ["KEY_QUERY_VALUE"],
    "FILE_SHARE_READ": ["FILE_SHARE_WRITE", "FILE_SHARE_READ | FILE_SHARE_WRITE"],
    "FILE_SHARE_WRITE": ["FILE_SHARE_READ", "FILE_SHARE_DELETE"],
    "FILE_SHARE_DELETE": ["FILE_SHARE_WRITE"],
    "FILE_SHARE_READ | FILE_SHARE_WRITE": ["FILE_SHARE_READ", "FILE_SHARE_WRITE",
                                           "FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE"],
    "GENERIC_READ": ["GENERIC_WRITE", "GENERIC_READ | GENERIC_WRITE"],
    "GENERIC_WRITE": ["GENERIC_READ"],
    "GENERIC_READ | GENERIC_WRITE": ["GENERIC_READ"],
    "OPEN_EXISTING": ["OPEN_ALWAYS"],
    "OPEN_ALWAYS": ["OPEN_EXISTING", "CREATE_ALWAYS"],
    "CREATE_ALWAYS": ["OPEN_ALWAYS", "CREATE_NEW"],
    "CREATE_NEW": ["CREATE_ALWAYS"],
    "TRUNCATE_EXISTING": ["OPEN_EXISTING"],
    "FILE_ATTRIBUTE_NORMAL": ["FILE_ATTRIBUTE_READONLY"],
    "CLSCTX_INPROC_SERVER": ["CLSCTX_INPROC_HANDLER", "CLSCTX_ALL"],
    "CLSCTX_INPROC_HANDLER": ["CLSCTX_INPROC_SERVER"],
    "CLSCTX_LOCAL_SERVER": ["CLSCTX_INPROC_SERVER"],
    "CLSCTX_ALL": ["CLSCTX_INPROC_SERVER"],
    "CLSCTX_SERVER": ["CLSCTX_INPROC_SERVER"],
    "PSP_DEFAULT": ["PSP_USEREFPARENT"],
    "PSP_USEREFPARENT": ["PSP_DEFAULT", "PSP_USECALLBACK"],
    "PSP_USECALLBACK": ["PSP_USEREFPARENT"],
    "PSP_DLGINDIRECT": ["PSP_DEFAULT"],
    "PSP_USETITLE": ["PSP_DEFAULT"],
    "PSP_USEICONID": ["PSP_DEFAULT"],
    "PSPCB_CREATE": ["PSPCB_RELEASE"],
    "PSPCB_RELEASE": ["PSPCB_CREATE"],
    "REG_NONE": ["REG_SZ"],
    "REG_SZ": ["REG_NONE", "REG_EXPAND_SZ"],
    "REG_EXPAND_SZ": ["REG_SZ", "REG_BINARY"],
    "REG_BINARY": ["REG_EXPAND_SZ", "REG_DWORD"],
    "REG_DWORD": ["REG_BINARY", "REG_DWORD_BIG_ENDIAN"],
    "REG_MULTI_SZ": ["REG_SZ"],
    "REG_OPTION_NON_VOLATILE": ["REG_OPTION_VOLATILE"],
    "REG_OPTION_VOLATILE": ["REG_OPTION_NON_VOLATILE"],
    "REG_CREATED_NEW_KEY": ["REG_OPENED_EXISTING_KEY"],
    "REG_OPENED_EXISTING_KEY": ["REG_CREATED_NEW_KEY"],
    "CP_ACP": ["CP_OEMCP"],
    "CP_OEMCP": ["CP_ACP"],
    "CP_THREAD_ACP": ["CP_ACP"],
    "CP_UTF8": ["CP_ACP"],
    "MB_PRECOMPOSED": ["MB_COMPOSITE", "MB_ERR_INVALID_CHARS"],
    "MB_COMPOSITE": ["MB_PRECOMPOSED"],
    "MB_ERR_INVALID_CHARS": ["MB_PRECOMPOSED"],
    "MB_USEGLYPHCHARS": ["MB_PRECOMPOSED"],
    "WC_COMPOSITECHECK": ["WC_NO_BEST_FIT_CHARS"],
    "WC_NO_BEST_FIT_CHARS": ["WC_COMPOSITECHECK", "WC_ERR_INVALID_CHARS"],
    "WC_ERR_INVALID_CHARS": ["WC_NO_BEST_FIT_CHARS"],
    "GET_MODULE_HANDLE_EX_FLAG_PIN": ["GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT"],
    "GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT": ["GET_MODULE_HANDLE_EX_FLAG_PIN"],
}

# The arithmetic, shift and bitwise operators, each with the one it becomes.
BINARY_OPERATORS = {
    "+": ("arith", "-"), "-": ("arith", "+"), "*": ("arith", "/"), "/": ("arith", "*"), "%": ("arith", "/"),
    "+=": ("arith", "-="), "-=": ("arith", "+="), "*=": ("arith", "/="), "/=": ("arith", "*="),
    "%=": ("arith", "/="),
    "<<": ("shift", ">>"), ">>": ("shift", "<<"), "<<=": ("shift", ">>="), ">>=": ("shift", "<<="),
    "&": ("bitwise", "|"), "|": ("bitwise", "&"), "^": ("bitwise", "|"),
    "&=": ("bitwise", "|="), "|=": ("bitwise", "&="), "^=": ("bitwise", "|="),
}
ASSIGNMENTS = {"=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "<<=", ">>="}
# Words that may begin an operand although they are keywords.
OPERAND_WORDS = {"this", "sizeof", "true", "false", "nullptr", "alignof", "noexcept"} | CASTS
# Keywords that may stand in a declaration's type or before it.
TYPE_WORDS = {"const", "unsigned", "signed", "struct", "class", "enum", "typename", "char", "int", "long", "short",
              "bool", "void", "auto", "volatile", "static", "constexpr", "wchar_t", "double", "float", "inline",
              "virtual", "explicit", "friend", "mutable", "typedef", "extern"}
changed_character = mutants_resources.changed_character
first_unit = mutants_resources.first_unit


def _literal_parts(text):
    """(prefix, quote, body) of a string or character literal token; None for a raw string."""
    quote_at = min(i for i in (text.find('"'), text.find("'")) if i >= 0)
    prefix, quote = text[:quote_at], text[quote_at]
    if prefix.endswith("R"):
        return None
    body = text[quote_at + 1:-1] if len(text) > quote_at + 1 and text[-1] == quote else text[quote_at + 1:]
    return prefix, quote, body


def _operand_end(t, src, i):
    if t.kind in ("number", "string"):
        return True
    if t.kind == "ident":
        return t.text not in KEYWORDS or t.text in ("this", "true", "false", "nullptr")
    return t.text in (")", "]") or (t.text == ">" and i in src.template)


def _operand_start(t):
    if t.kind in ("number", "string"):
        return True
    if t.kind == "ident":
        return t.text not in KEYWORDS or t.text in OPERAND_WORDS
    return t.text in ("(", "!", "~", "-", "+", "*", "&", "::")


def _looks_like_declaration(src, i):
    """A "*" or "&" at token i that declares a pointer or reference (`DWORD* size = ...`,
    `const Entry& e`) rather than multiplying or masking: a type name right after the start of a
    statement or parameter, and a declarator name after the operator."""
    toks = src.tokens
    k = i + 1
    while k < len(toks) and toks[k].text in ("*", "&", "const"):
        k += 1
    nxt = toks[k] if k < len(toks) else None
    if _statement_words(src, i) & {"typedef", "using", "extern"}:
        return True
    if nxt is not None and k > i + 1 and nxt.text in (")", ",", ">"):
        return True  # an abstract declarator: `ITypeLib**)`
    if nxt is None or nxt.kind != "ident" or nxt.text in KEYWORDS:
        return False
    j = i - 1
    while j >= 0:
        t = toks[j]
        if t.text == ">" and j in src.template:
            depth = 0
            while j >= 0:
                if toks[j].text == ">" and j in src.template:
                    depth += 1
                elif toks[j].text == "<" and j in src.template:
                    depth -= 1
                    if depth == 0:
                        break
                j -= 1
            j -= 1
            continue
        if t.kind == "ident" and (t.text not in KEYWORDS or t.text in TYPE_WORDS):
            j -= 1
            continue
        if t.text == "::":
            j -= 1
            continue
        break
    if j == i - 1:
        return False
    before = toks[j].text if j >= 0 else ";"
    if before in (";", "{", "}", ":"):
        return True
    if before in ("(", ","):
        # A parameter list (or a for statement's declaration), not the arguments of a call:
        # the name after the operator is followed by what ends a declarator.
        after = toks[k + 1].text if k + 1 < len(toks) else ""
        return src.function_of[i] is None or after in ("=", ",", ")", "[", ":") and toks[j - 1].text in ("for", "]")
    return False


def _statement_words(src, i):
    """The words before token i in its statement (back to the last ";", "{" or "}")."""
    toks = src.tokens
    words = set()
    j = i - 1
    while j >= 0 and toks[j].text not in (";", "{", "}"):
        if toks[j].kind == "ident":
            words.add(toks[j].text)
        j -= 1
    return words


def _closes_condition(src, i):
    """Whether token i is the ")" that ends the condition of an if, while, for or switch."""
    toks = src.tokens
    return toks[i].text == ")" and i in src.match and src.match[i] > 0 and \
        toks[src.match[i] - 1].text in ("if", "while", "for", "switch")


def _assignment_end(src, i):
    """The index of the ";" ending the assignment statement that starts at token i
    (`*out = nullptr;`, `count_ += n;`, `a.b[i] = c;`, `*key.put() = k;`), or None."""
    toks = src.tokens
    j = i
    while j < len(toks) and toks[j].text in ("*", "("):
        j += 1
    walked = _access_path_end(src, j)
    if walked is None:
        return None
    j = walked[0]
    while j < len(toks) and toks[j].text == ")":
        j += 1
    if j >= len(toks) or toks[j].text not in ASSIGNMENTS or j == i:
        return None
    depth = 0
    while j < len(toks):
        t = toks[j]
        if t.text in ("(", "[", "{"):
            depth += 1
        elif t.text in (")", "]", "}"):
            depth -= 1
            if depth < 0:
                return None
        elif t.text == ";" and depth == 0:
            return j
        j += 1
    return None


def _later_operators(src, skip):
    toks = src.tokens
    raw = []
    # Combinations of named constants ("KEY_READ | KEY_WRITE") and their parts.
    combined_parts = set()
    for i, t in enumerate(toks):
        if t.kind != "ident" or t.text not in NAME_NEIGHBOURS or i in combined_parts or skip(i):
            continue
        j = i
        while j + 2 < len(toks) and toks[j + 1].text == "|" and toks[j + 2].text in NAME_NEIGHBOURS:
            j += 2
        if j > i:
            whole = " | ".join(toks[k].text for k in range(i, j + 1, 2))
            if whole in NAME_NEIGHBOURS:
                for other in NAME_NEIGHBOURS[whole]:
                    raw.append(("name", t.start, toks[j].end, other, i))
                combined_parts.update(range(i, j + 1))
    extern_c = {i + 1 for i, t in enumerate(toks) if t.text == "extern"}
    for i, t in enumerate(toks):
        if skip(i):
            continue
        prev = toks[i - 1] if i > 0 else None
        nxt = toks[i + 1] if i + 1 < len(toks) else None
        if prev is not None and prev.text == "operator":
            continue
        if t.kind == "ident" and t.text in NAME_NEIGHBOURS and i not in combined_parts and \
                not (prev is not None and prev.text in ("::", ".", "->")):
            for other in NAME_NEIGHBOURS[t.text]:
                raw.append(("name", t.start, t.end, other, i))
        elif t.kind == "string" and i not in extern_c:
            parts = _literal_parts(t.text)
            if parts is None:
                continue
            prefix, quote, body = parts
            if quote == "'":
                if body:
                    unit = first_unit(body)
                    raw.append(("char", t.start, t.end, prefix + quote + changed_character(unit) +
                                body[len(unit):] + quote, i))
                continue
            if not body:
                raw.append(("str", t.start, t.end, prefix + '"_"', i))
                continue
            unit = first_unit(body)
            raw.append(("str", t.start, t.end, prefix + '"' + changed_character(unit) + body[len(unit):] + '"', i))
            raw.append(("str-empty", t.start, t.end, prefix + '""', i))
        elif t.kind == "punct" and t.text in BINARY_OPERATORS and i not in src.template and prev is not None \
                and nxt is not None:
            op, replacement = BINARY_OPERATORS[t.text]
            if t.text in ASSIGNMENTS:
                raw.append((op, t.start, t.end, replacement, i))
            elif _operand_end(prev, src, i - 1) and _operand_start(nxt) and not _closes_condition(src, i - 1) and \
                    not (t.text in ("*", "&") and _looks_like_declaration(src, i)):
                raw.append((op, t.start, t.end, replacement, i))
        elif t.kind == "punct" and t.text == "~" and nxt is not None and _operand_start(nxt) and \
                not (prev is not None and prev.text == "::") and src.function_of[i] is not None:
            raw.append(("bitwise", t.start, t.end, "", i))
        if src.function_of[i] is None or i not in src.statement_start:
            continue
        if t.text in ("break", "return") and nxt is not None and nxt.text == ";":
            # Not the last statement of its switch or function, where leaving it out changes nothing.
            after = toks[i + 2] if i + 2 < len(toks) else None
            closing = after is not None and after.text == "}" and (i + 2) in src.match
            opened_by = src.match.get(i + 2)
            if closing and t.text == "return" and opened_by == src.function_of[i]:
                continue
            if closing and t.text == "break" and opened_by is not None and opened_by > 0 and \
                    toks[opened_by - 1].text == ")" and (opened_by - 1) in src.match and \
                    toks[src.match[opened_by - 1] - 1].text == "switch":
                continue
            raw.append((t.text, t.start, nxt.end, ";", i))
        else:
            end = _assignment_end(src, i)
            if end is not None:
                raw.append(("assign", t.start, toks[end].end, ";", i))
    return raw


def describe(m):
    if m.shown:
        return m.shown[0]
    if m.op in ("rgs-item", "rc-item"):
        lines = m.original.strip().splitlines()
        return "remove '%s'" % (" ".join(lines[0].split()) + (" ..." if len(lines) > 1 else ""))
    if m.op in ("call", "assign", "break", "return"):
        return "remove '%s'" % " ".join(m.original.split())
    if m.op == "not":
        return "drop '!'"
    if m.op == "bitwise" and not m.replacement:
        return "drop '~'"
    return "'%s' -> '%s'" % (m.original, m.replacement)


def collect(root, folders, file_filter, operators):
    mutants = []
    for folder in folders:
        base = os.path.join(root, folder)
        if not os.path.isdir(base):
            sys.exit("mutants: no folder %s" % base)
        for dirpath, dirnames, filenames in os.walk(base):
            dirnames.sort()
            for name in sorted(filenames):
                resource = os.path.splitext(name)[1] in mutants_resources.RESOURCE_KINDS
                if not name.endswith(SOURCE_SUFFIXES) and not resource:
                    continue
                path = os.path.relpath(os.path.join(dirpath, name), root)
                if file_filter and not re.search(file_filter, path):
                    continue
                with open(os.path.join(root, path), encoding="utf-8", errors="surrogateescape", newline="") as f:
                    text = f.read()
                mutants.extend(find_resource_mutants(path, text, operators) if resource else
                               find_mutants(path, text, operators))
    return mutants


def apply(text, m):
    return text[:m.start] + m.replacement + text[m.end:]


def mutant_line(m, text):
    """The mutant's line as it reads after the change, for the report."""
    if m.shown:
        return m.shown[1]
    src_line_start = text.rfind("\n", 0, m.start) + 1
    line_end = text.find("\n", m.end)
    line_end = len(text) if line_end < 0 else line_end
    changed = text[src_line_start:m.start] + m.replacement + text[m.end:line_end]
    return " ".join(changed.split())


# --------------------------------------------------------------------------------------------
# The scratch trees and their builds.

def run(cmd, cwd=None, env=None, timeout=None, capture=True):
    """Runs cmd in a session of its own; at the time limit every process of that session is
    ended. Returns (returncode or None at the time limit, output)."""
    proc = subprocess.Popen(cmd, cwd=cwd, env=env, start_new_session=True, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE if capture else subprocess.DEVNULL,
                            stderr=subprocess.STDOUT if capture else subprocess.DEVNULL)
    with _running_lock:
        _running.add(proc.pid)
    try:
        out, _ = proc.communicate(timeout=timeout)
        return proc.returncode, (out or b"").decode(errors="replace")
    except subprocess.TimeoutExpired:
        end_session(proc.pid)
        out, _ = proc.communicate()
        return None, (out or b"").decode(errors="replace")
    finally:
        end_session(proc.pid)
        with _running_lock:
            _running.discard(proc.pid)


_running = set()
_running_lock = threading.Lock()


def end_session(sid):
    """Ends every process of the session `sid` (a process we started with a session of its own),
    also those that moved to process groups of their own within it."""
    try:
        os.killpg(sid, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        pass
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                stat = f.read()
        except OSError:
            continue
        fields = stat[stat.rfind(")") + 2:].split()
        if len(fields) > 3 and int(fields[3]) == sid and int(entry) != os.getpid():
            try:
                os.kill(int(entry), signal.SIGKILL)
            except (ProcessLookupError, PermissionError):
                pass


def sync_tree(source, copy, excluded):
    """Makes `copy` hold the same files as `source` (less the excluded top-level folders);
    files already equal are left alone, so that their builds stay up to date."""
    os.makedirs(copy, exist_ok=True)
    wanted = set()
    for dirpath, dirnames, filenames in os.walk(source):
        rel_dir = os.path.relpath(dirpath, source)
        if rel_dir == ".":
            dirnames[:] = [d for d in dirnames if d not in excluded]
        dirnames[:] = [d for d in dirnames if os.path.realpath(os.path.join(dirpath, d)) not in excluded]
        for name in filenames:
            rel = os.path.normpath(os.path.join(rel_dir, name))
            wanted.add(rel)
            src_path = os.path.join(source, rel)
            dst_path = os.path.join(copy, rel)
            if os.path.islink(src_path):
                continue
            with open(src_path, "rb") as f:
                data = f.read()
            try:
                with open(dst_path, "rb") as f:
                    if f.read() == data:
                        continue
            except OSError:
                pass
            os.makedirs(os.path.dirname(dst_path), exist_ok=True)
            with open(dst_path, "wb") as f:
                f.write(data)
            shutil.copymode(src_path, dst_path)
    for dirpath, dirnames, filenames in os.walk(copy):
        rel_dir = os.path.relpath(dirpath, copy)
        if rel_dir == ".":
            dirnames[:] = [d for d in dirnames if d not in excluded]
        for name in filenames:
            rel = os.path.normpath(os.path.join(rel_dir, name))
            if rel not in wanted:
                os.remove(os.path.join(copy, rel))


def file_digest(path):
    """The digest of a file; for a PE file (a Windows program or DLL) without the link time and
    the checksum that follows from it, so that a program linked again from the same objects
    counts as unchanged."""
    with open(path, "rb") as f:
        data = bytearray(f.read())
    if data[:2] == b"MZ":
        _clear_pe_stamps(data)
    return hashlib.sha1(data).hexdigest()


def _clear_pe_stamps(data):
    try:
        header = struct.unpack_from("<I", data, 0x3C)[0]
        if data[header:header + 4] != b"PE\0\0":
            return
        sections, optional_size = struct.unpack_from("<H", data, header + 6)[0], \
            struct.unpack_from("<H", data, header + 20)[0]
        data[header + 8:header + 12] = b"\0" * 4  # TimeDateStamp
        optional = header + 24
        data[optional + 64:optional + 68] = b"\0" * 4  # CheckSum
        directories = optional + (96 if struct.unpack_from("<H", data, optional)[0] == 0x10B else 112)
        export_rva = struct.unpack_from("<I", data, directories)[0]
        table = optional + optional_size
        for k in range(sections):
            entry = table + 40 * k
            size, rva, _, raw = struct.unpack_from("<IIII", data, entry + 8)
            if export_rva and rva <= export_rva < rva + size:
                stamp = raw + export_rva - rva + 4
                data[stamp:stamp + 4] = b"\0" * 4  # the export directory's TimeDateStamp
    except struct.error:
        pass


def identifiers_in(folder):
    """Every identifier in the C and C++ headers beneath `folder`."""
    names = set()
    for dirpath, _, filenames in os.walk(folder):
        for name in filenames:
            if name.endswith((".h", ".hpp")):
                with open(os.path.join(dirpath, name), encoding="utf-8", errors="replace") as f:
                    names.update(IDENT_RE.findall(f.read()))
    return names


class BuildTree:
    """One CMake build tree of a worker's copy: how to configure it, its tests and which inputs
    they depend on."""

    def __init__(self, worker, name, cmake_args, nm="nm", has_tests=True):
        self.worker = worker
        self.root = worker.root
        self.build = os.path.join(worker.root, "build", name)
        self.cmake_args = cmake_args
        self.nm = nm
        self.has_tests = has_tests
        self.env = worker.env
        self.options = worker.options
        self.timings = {}

    def configure_and_build(self, build_jobs):
        cfg = ["cmake", "-S", self.root, "-B", self.build, "-G", "Ninja", *self.cmake_args]
        rc, out = run(cfg, env=self.env)
        if rc != 0:
            raise RuntimeError("configuring %s failed:\n%s" % (self.build, out[-3000:]))
        rc, out = run(["ninja", "-C", self.build, "-j", str(build_jobs)], env=self.env)
        if rc != 0:
            raise RuntimeError("the unchanged tree does not build in %s:\n%s" % (self.build, out[-3000:]))

    def run_baseline(self, limit):
        rc, out = run(["ctest", "--test-dir", self.build, "-j", "1", "--timeout", str(self.options.timeout)],
                      env=self.env, timeout=limit)
        if rc != 0:
            raise RuntimeError("the unchanged tree's tests fail in %s:\n%s" % (self.build, out[-3000:]))
        # ctest's lines "<n>/<m> Test #<k>: <name> .....   Passed    0.65 sec"
        for name, seconds in re.findall(r"Test\s+#\d+: (\S+) \.*\s+Passed\s+([0-9.]+) sec", out):
            self.timings[name] = float(seconds)

    def _ninja(self, *args):
        rc, out = run(["ninja", "-C", self.build, *args], env=self.env)
        if rc != 0:
            raise RuntimeError("ninja %s failed: %s" % (" ".join(args), out[-2000:]))
        return out

    def _query(self, target):
        """Explicit and implicit inputs, and the outputs, of a ninja node."""
        explicit, implicit, outputs = [], [], []
        section = None
        for line in self._ninja("-t", "query", target).splitlines():
            stripped = line.strip()
            if stripped.startswith("input:"):
                section = "input"
                continue
            if stripped.startswith("outputs:"):
                section = "outputs"
                continue
            if not stripped or stripped.endswith(":") and not line.startswith(" "):
                continue
            if section == "outputs":
                outputs.append(stripped)
                continue
            if section != "input" or stripped.startswith("|| "):
                continue
            if stripped.startswith("| "):
                implicit.append(stripped[2:])
            else:
                explicit.append(stripped)
        return explicit, implicit, outputs

    def read_graph(self):
        """Which test runs which programs of the tree, which objects each program links, which
        sources each object was built from, and which files of the tree each test names (in its
        command, or inside its programs, as the tests name the compiled resources)."""
        self.exe_objects = {}
        self.tests = {}  # test name -> the programs of this tree that it runs
        self.named = {}  # test name -> the paths in the scratch copy that its command and programs name
        self.setups = {}  # test name -> the fixtures it sets up
        if self.has_tests:
            rc, out = run(["ctest", "--test-dir", self.build, "--show-only=json-v1"], env=self.env)
            named_in = {}
            path_re = re.compile(re.escape(self.root.encode()) + rb"[^\0\s\"';]*")
            for test in json.loads(out[out.find("{"):])["tests"]:
                command = test.get("command") or []
                exes = set()
                named = set()
                for arg in command:
                    path = arg.split("=", 1)[1] if arg.startswith("-D") and "=" in arg else arg
                    if path.startswith("Z:\\"):
                        path = path[2:].replace("\\", "/")
                    if not os.path.isabs(path):
                        continue
                    named.add(os.path.normpath(path))
                    rel = os.path.relpath(path, self.build)
                    if not rel.startswith("..") and os.path.isfile(path) and \
                            (path.endswith((".exe", ".dll")) or os.access(path, os.X_OK)):
                        exes.add(rel)
                for exe in exes:
                    if exe not in named_in:
                        with open(os.path.join(self.build, exe), "rb") as f:
                            named_in[exe] = {os.path.normpath(p.decode(errors="replace"))
                                             for p in path_re.findall(f.read())}
                    named |= named_in[exe]
                self.tests[test["name"]] = exes
                self.named[test["name"]] = named
                for prop in test.get("properties", []):
                    if prop["name"] == "FIXTURES_SETUP":
                        self.setups[test["name"]] = prop["value"]
        archives = {}
        for exe in sorted({e for exes in self.tests.values() for e in exes}):
            explicit, implicit, _ = self._query(exe)
            objects = {p for p in explicit if p.endswith((".o", ".obj"))}
            for lib in [p for p in explicit + implicit if p.endswith(".a")]:
                if lib not in archives:
                    archives[lib] = [p for p in self._query(lib)[0] if p.endswith((".o", ".obj"))]
                objects.update(self._linked_members(exe, archives[lib]))
            self.exe_objects[exe] = objects
        # Sources of each object, from the compiler's dependency records.
        self.object_sources = collections.defaultdict(set)
        current = None
        for line in self._ninja("-t", "deps").splitlines():
            if not line.strip():
                current = None
                continue
            if not line.startswith(" ") and ":" in line:
                current = line.split(":", 1)[0]
                continue
            if current and current.endswith((".o", ".obj")):
                path = os.path.normpath(os.path.join(self.build, line.strip()))
                rel = os.path.relpath(path, self.root)
                if not rel.startswith(".."):
                    self.object_sources[current].add(rel)
        self.source_objects = collections.defaultdict(set)
        for obj, sources in self.object_sources.items():
            for s in sources:
                self.source_objects[s].add(obj)
        self.data_outputs = {}
        self.baseline = {exe: file_digest(os.path.join(self.build, exe)) for exe in self.exe_objects}
        self.products = self._product_files()
        self.product_baseline = {p: file_digest(os.path.join(self.build, p)) for p in self.products}

    def _product_files(self):
        """The programs and libraries the tree links, for a tree whose outputs other tests use."""
        found = []
        for dirpath, dirnames, filenames in os.walk(self.build):
            dirnames[:] = [d for d in dirnames if d not in ("CMakeFiles", "wine", "Testing")]
            for name in filenames:
                if name.endswith((".dll", ".exe", ".res", ".tlb")):
                    found.append(os.path.relpath(os.path.join(dirpath, name), self.build))
        return sorted(found)

    def _symbols(self, path, strong_only):
        rc, out = run([self.nm, "--defined-only", path], env=self.env)
        symbols = set()
        for line in out.splitlines():
            parts = line.split()
            if len(parts) < 3:
                continue
            kind, name = parts[-2], parts[-1]
            if strong_only and (not kind.isupper() or kind in "WVU"):
                continue
            symbols.add(name)
        return symbols

    def _linked_members(self, exe, members):
        """The members of a static library that the linker took into `exe`: those whose strong
        symbols the program defines. A member without any is counted as taken."""
        defined = self._symbols(os.path.join(self.build, exe), strong_only=False)
        linked = set()
        for obj in members:
            if obj not in self.worker.object_symbols:
                self.worker.object_symbols[obj] = self._symbols(os.path.join(self.build, obj), strong_only=True)
            strong = self.worker.object_symbols[obj]
            if not strong or strong & defined:
                linked.add(obj)
        return linked

    def outputs_of(self, path):
        """What the build makes from a file that is no compiler's source (a resource script, the
        registry script, a dialog template): the outputs that name it as an input."""
        if path not in self.data_outputs:
            outputs = []
            for node in (os.path.join(self.root, path), path):
                try:
                    outputs = [o for o in self._query(node)[2] if not o.endswith((".o", ".obj"))]
                except RuntimeError:
                    continue
                if outputs:
                    break
            self.data_outputs[path] = outputs
        return self.data_outputs[path]

    def affected(self, path):
        """The objects built from `path`, the other outputs made from it, and the test programs
        that link any of the objects."""
        objects = self.source_objects.get(path, set())
        exes = {exe for exe, linked in self.exe_objects.items() if linked & objects}
        return objects, self.outputs_of(path) if not objects else [], exes

    def readers(self, files=(), folder=None):
        """The tests that name one of these files, or anything in the folder."""
        files = {os.path.normpath(f) for f in files}
        folder = os.path.normpath(folder) if folder else None
        return {name for name, named in self.named.items()
                if named & files or folder and any(n == folder or n.startswith(folder + os.sep) for n in named)}

    def run_tests(self, names, limit):
        """Runs the named tests, the quick ones first, then the slow ones side by side; returns
        (status, note). A fixture's setup that names nothing of the change is not run again: what
        it made for the unchanged tree's run is still there."""
        quick = sorted(n for n in names if self.timings.get(n, 0) < 5)
        slow = sorted(n for n in names if n not in quick)
        kept = sorted({f for setup, fixtures in self.setups.items() if setup not in names for f in fixtures})
        for group, jobs in ((quick, 1), (slow, min(4, len(slow)))):
            if not group:
                continue
            pattern = "^(%s)$" % "|".join(re.escape(n) for n in group)
            budget = limit + 3 * sum(self.timings.get(n, 1) for n in group)
            command = ["ctest", "--test-dir", self.build, "-R", pattern, "--stop-on-failure", "-j", str(jobs),
                       "--timeout", str(int(budget))]
            if kept:
                command += ["--fixture-exclude-setup", "^(%s)$" % "|".join(re.escape(f) for f in kept)]
            rc, out = run(command, env=self.env, timeout=budget + 10)
            if rc is None:
                return "caught", "time limit"
            if rc == 0:
                continue
            # ctest's closing list: "<number> - <test> (<Failed|Timeout|SEGFAULT|...>)".
            failed = re.findall(r"^\s*\d+ - (\S+) \((.*)\)\s*$", out, re.M)
            if any(reason == "Timeout" for _, reason in failed):
                return "caught", "time limit: " + ", ".join(n for n, r in failed if r == "Timeout")
            return "caught", ", ".join("%s %s" % (n, r.lower()) for n, r in failed) or "ctest %d" % rc
        return "survived", ""


class Worker:
    """One scratch copy of the tree with its build trees: the native one (plain or with
    sanitizers), or for the look under Wine the DLL's tree and the Windows tests' tree."""

    def __init__(self, root, index, tree, options):
        self.index = index
        self.tree = tree
        self.root = os.path.join(root, "w%d" % index)
        self.tmp = os.path.join(self.root, "build", "tmp")
        self.options = options
        self.env = dict(os.environ, TMPDIR=self.tmp)
        self.env.pop("GTEST_FILTER", None)
        self.object_symbols = {}
        self.wine_started = False
        # The suite's optimisation without debug information, which only slows the links.
        optimised = ["-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG",
                     "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG"]
        if options.wine:
            self.product = BuildTree(self, "mutants-win", ["-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686-win32.cmake",
                                                           "-DZAV_ROLE=product"], has_tests=False)
            self.tests = BuildTree(self, "mutants-wintest", [
                "-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686-posix.cmake", "-DZAV_ROLE=tests",
                "-DZAV_PRODUCT_DIR=" + self.product.build], nm="i686-w64-mingw32-nm")
            return
        name = "mutants-" + options.sanitize.replace(",", "-") if options.sanitize else "mutants"
        cfg = list(optimised)
        if options.linker:
            # The gold linker where it is installed, for the same reason.
            cfg.append("-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=%s" % options.linker)
        if options.sanitize:
            # As the suite's sanitizer run builds it.
            cfg += ["-DCMAKE_C_COMPILER=clang", "-DCMAKE_CXX_COMPILER=clang++", "-DZAV_SANITIZE=" + options.sanitize]
        self.product = None
        self.tests = BuildTree(self, name, cfg)

    def prepare(self, build_jobs):
        excluded = {"build", ".git", os.path.realpath(os.path.dirname(self.root))}
        sync_tree(self.tree, self.root, excluded)
        os.makedirs(self.tmp, exist_ok=True)
        self.layer_names = identifiers_in(os.path.join(self.root, "platform"))
        if self.product:
            self.product.configure_and_build(build_jobs)
            self.product.read_graph()
        self.tests.configure_and_build(build_jobs)
        if self.options.wine:
            self.start_wine()
        self.tests.run_baseline(limit=self.options.timeout * 20 if not self.options.wine else 3600)
        self.tests.read_graph()
        if self.options.wine:
            self.save_registry()

    def start_wine(self):
        """The Windows tests' own Wine prefix and its server, which stays up between the mutants'
        test runs (each is ended with its session; the server is not in one of them)."""
        script = os.path.join(self.root, "tools", "wine-prefix.sh")
        result = subprocess.run(["bash", script, self.tests.build], env=self.env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, start_new_session=True)
        self.wine_started = True
        if result.returncode != 0:
            raise RuntimeError("the Wine prefix of %s failed:\n%s" % (self.tests.build,
                                                                      result.stdout.decode(errors="replace")[-2000:]))

    def stop_wine(self):
        """Ends the prefix's server as `wine-prefix.sh --stop` does, and waits until it has written
        the registry out."""
        if self.wine_started:
            for flag in ("-k", "-w"):
                subprocess.run(["wineserver", flag], env=dict(self.env, WINEPREFIX=self.prefix),
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.wine_started = False

    REGISTRY_FILES = ("system.reg", "user.reg", "userdef.reg")

    @property
    def prefix(self):
        return os.path.join(self.tests.build, "wine")

    def save_registry(self):
        """The prefix's registry as the unchanged tree's tests leave it. A test that fails can
        leave its keys behind (it stops before it cleans up), and the next mutant's tests would
        find them: after a caught mutant the registry is put back."""
        self.stop_wine()
        self.saved_registry = {}
        for name in self.REGISTRY_FILES:
            path = os.path.join(self.prefix, name)
            if os.path.exists(path):
                with open(path, "rb") as f:
                    self.saved_registry[name] = f.read()
        self.start_wine()

    def restore_registry(self):
        self.stop_wine()
        for name, data in self.saved_registry.items():
            with open(os.path.join(self.prefix, name), "wb") as f:
                f.write(data)
        self.start_wine()

    def try_mutant(self, m, original):
        tree = self.tests
        objects, data, exes = tree.affected(m.path)
        product_changes = self.product is not None and (self.product.source_objects.get(m.path) or
                                                        self.product.outputs_of(m.path))
        if not objects and not data and not product_changes:
            return "not built", "", []
        if self.product is None and m.op == "name":
            missing = set(IDENT_RE.findall(m.replacement)) - set(IDENT_RE.findall(m.original)) - self.layer_names
            if missing:
                return "not built", "not in the native layer: " + ", ".join(sorted(missing)), []
        target = os.path.join(self.root, m.path)
        with open(target, "w", encoding="utf-8", errors="surrogateescape", newline="") as f:
            f.write(apply(original, m))
        try:
            changed_products = []
            if product_changes:
                # The whole product tree: the DLL and whatever else links the changed code.
                rc, out = run(["ninja", "-C", self.product.build, "-j", "1"], env=self.env,
                              timeout=max(600, self.options.timeout))
                if rc != 0:
                    return "does not compile", "", []
                changed_products = [p for p in self.product.products
                                    if file_digest(os.path.join(self.product.build, p)) !=
                                    self.product.product_baseline[p]]
            targets = sorted(objects) + sorted(data) + sorted(exes)
            if targets:
                rc, out = run(["ninja", "-C", tree.build, "-j", "1", *targets], env=self.env,
                              timeout=max(600, self.options.timeout))
                if rc != 0:
                    return "does not compile", "", []
            changed = [exe for exe in sorted(exes) if file_digest(os.path.join(tree.build, exe)) != tree.baseline[exe]]
            names = {name for name, used in tree.tests.items() if used & set(changed)}
            changed_data = [d for d in data if d not in tree.product_baseline or
                            file_digest(os.path.join(tree.build, d)) != tree.product_baseline[d]]
            names |= tree.readers(files=[os.path.join(tree.build, d) for d in changed_data])
            if changed_products:
                names |= tree.readers(folder=self.product.build)
            if not names:
                return "survived", "same code", []
            status, note = tree.run_tests(names, self.options.timeout)
            if status == "caught" and self.options.wine:
                self.restore_registry()
            return status, note, sorted(names)
        finally:
            # The file is put back at once; its objects are rebuilt by the next build that needs
            # them (the next mutant of the same file, as a rule).
            with open(target, "w", encoding="utf-8", errors="surrogateescape", newline="") as f:
                f.write(original)


# --------------------------------------------------------------------------------------------

def known_ids(path):
    """The mutant ids in a file: in backticks (MUTANTS.md) or first on a survivors file's line, where
    the id is followed by its place ("path:line"); a word of eight hex digits that merely starts a
    line of prose is not an id."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    return set(re.findall(r"`([0-9a-f]{8})`", text)) | set(re.findall(r"^([0-9a-f]{8})\s+\S+:\d+\s", text, re.M))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--folders", default=",".join(DEFAULT_FOLDERS),
                        help="comma-separated folders of the tree to mutate (default: %(default)s)")
    parser.add_argument("--files", metavar="REGEX", help="only files whose path matches REGEX")
    parser.add_argument("--ops", default=",".join(OPERATORS), help="operators to use (default: all: %(default)s)")
    which = parser.add_mutually_exclusive_group()
    which.add_argument("--all", action="store_true", help="every candidate (the default)")
    which.add_argument("--sample", type=int, metavar="N", help="a random sample of N candidates")
    which.add_argument("--ids", metavar="FILE",
                       help="only the mutants whose ids FILE names (a survivors file, or ids in backticks as in MUTANTS.md)")
    parser.add_argument("--seed", type=int, default=1, help="seed of the sample (default: %(default)s)")
    parser.add_argument("--list", action="store_true", help="print the candidates and stop")
    parser.add_argument("--jobs", type=int, default=4, help="parallel workers, each with its own tree (default: 4)")
    parser.add_argument("--timeout", type=int, default=20,
                        help="seconds a mutant's tests may run; longer counts as caught (default: %(default)s)")
    parser.add_argument("--survivors", metavar="FILE", help="write the survivors to FILE, one a line, sorted")
    parser.add_argument("--known", metavar="FILE",
                        help="a list of known survivors (ids in backticks, as in MUTANTS.md): report the "
                             "survivors it lacks and the entries that no longer survive")
    parser.add_argument("--scratch", metavar="DIR",
                        help="where the workers' trees live (default: $TMPDIR/zavabout-mutants-<hash of the tree>)")
    parser.add_argument("--sanitize", metavar="LIST", default="",
                        help="build the scratch trees with clang and these sanitizers, as the suite's sanitizer "
                             "run does (e.g. address,undefined): a second look at the survivors of a plain run")
    parser.add_argument("--wine", action="store_true",
                        help="build each mutant into the real DLL and the Windows tests (build/win and "
                             "build/wintest of the scratch copies, each worker with its own Wine prefix) and run "
                             "the Wine suite's tests that use the change: a second look at the survivors of a "
                             "native run and at what the native build does not compile")
    parser.add_argument("--linker", default="gold" if shutil.which("ld.gold") else "",
                        help="linker for -fuse-ld (default: gold when installed)")
    options = parser.parse_args()
    if options.wine and options.sanitize:
        parser.error("--wine and --sanitize are two different looks: give one of them")

    tree = os.path.realpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    folders = [f for f in options.folders.split(",") if f]
    operators = [o for o in options.ops.split(",") if o]
    unknown = set(operators) - set(OPERATORS)
    if unknown:
        parser.error("unknown operators: %s" % ", ".join(sorted(unknown)))
    mutants = collect(tree, folders, options.files, operators)
    if options.ids:
        wanted = known_ids(options.ids)
        mutants = [m for m in mutants if m.id in wanted]
    if options.sample is not None:
        rng = random.Random(options.seed)
        mutants = sorted(rng.sample(mutants, min(options.sample, len(mutants))),
                         key=lambda m: (m.path, m.start, m.op, m.replacement))
    texts = {}
    for path in {m.path for m in mutants}:
        with open(os.path.join(tree, path), encoding="utf-8", errors="surrogateescape", newline="") as f:
            texts[path] = f.read()

    if options.list:
        for m in mutants:
            print("%s  %s:%d  %-9s %s  | %s" % (m.id, m.path, m.line, m.op, describe(m), mutant_line(m, texts[m.path])))
        by_op = collections.Counter(m.op for m in mutants)
        print("candidates: %d (%s)" % (len(mutants), ", ".join("%s %d" % (o, by_op[o]) for o in OPERATORS if by_op[o])))
        return 0
    if not mutants:
        print("no candidates")
        return 0

    scratch = options.scratch or os.path.join(
        tempfile.gettempdir(), "zavabout-mutants-" + hashlib.sha1(tree.encode()).hexdigest()[:8])
    scratch = os.path.realpath(scratch)
    if scratch == tree or scratch.startswith(tree + os.sep) and not scratch.startswith(
            os.path.join(tree, "build") + os.sep):
        parser.error("the scratch folder must lie outside the tree (or beneath its build/)")
    # Two runs in one scratch folder would write into each other's copies of the tree.
    os.makedirs(scratch, exist_ok=True)
    lock = open(os.path.join(scratch, "lock"), "w")
    try:
        fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except OSError:
        parser.error("another run is using %s; give this one a --scratch folder of its own" % scratch)
    jobs = max(1, options.jobs)
    workers = [Worker(scratch, i, tree, options) for i in range(jobs)]

    started = time.time()
    print("preparing %d scratch tree%s in %s" % (jobs, "s" if jobs > 1 else "", scratch), flush=True)
    errors = []

    def prepare(w):
        try:
            w.prepare(build_jobs=1 if jobs > 1 else 4)
        except Exception as e:  # reported below, the run stops
            errors.append(str(e))

    try:
        return run_all(workers, mutants, texts, options, jobs, started, prepare, errors)
    finally:
        for w in workers:
            w.stop_wine()


def run_all(workers, mutants, texts, options, jobs, started, prepare, errors):
    threads = [threading.Thread(target=prepare, args=(w,)) for w in workers]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    if errors:
        print(errors[0], file=sys.stderr)
        return 2
    prepared = time.time()
    print("prepared in %s; %d mutants" % (minutes(prepared - started), len(mutants)), flush=True)

    # Work goes out a file at a time (in pieces for the larger files), so that a worker's next
    # mutant is mostly in the file it has just rebuilt.
    by_file = collections.OrderedDict()
    for m in mutants:
        by_file.setdefault(m.path, []).append(m)
    piece = max(4, len(mutants) // (jobs * 8) or 1)
    work = queue.Queue()
    for path, ms in sorted(by_file.items(), key=lambda kv: -len(kv[1])):
        for k in range(0, len(ms), piece):
            work.put(ms[k:k + piece])
    results = []
    results_lock = threading.Lock()
    stop = threading.Event()

    def serve(w):
        while not stop.is_set():
            try:
                batch = work.get_nowait()
            except queue.Empty:
                return
            for m in batch:
                if stop.is_set():
                    return
                t0 = time.time()
                try:
                    status, note, tests = w.try_mutant(m, texts[m.path])
                except Exception as e:
                    status, note, tests = "error", str(e).splitlines()[0] if str(e) else repr(e), []
                with results_lock:
                    results.append((m, status, note))
                    print(report_line(m, status, note, texts[m.path]) + "  (%.1fs)" % (time.time() - t0), flush=True)

    threads = [threading.Thread(target=serve, args=(w,), daemon=True) for w in workers]
    for t in threads:
        t.start()
    try:
        for t in threads:
            while t.is_alive():
                t.join(0.5)
    except KeyboardInterrupt:
        stop.set()
        with _running_lock:
            for pid in list(_running):
                end_session(pid)
        for t in threads:
            t.join(30)
        print("interrupted", file=sys.stderr)
    finished = time.time()

    counts = collections.Counter(status for _, status, _ in results)
    timed_out = sum(1 for _, status, note in results if status == "caught" and note.startswith("time limit"))
    same_code = sum(1 for _, status, note in results if status == "survived" and note == "same code")
    survivors = sorted((m for m, status, _ in results if status == "survived"),
                       key=lambda m: (m.path, m.line, m.start, m.op, m.replacement))
    if options.survivors:
        # With the mutants that this build does not make, which a look under Wine can judge.
        unjudged = [m for m, status, _ in results if status == "not built"]
        notes = {m.id: (status, note) for m, status, note in results}
        with open(options.survivors, "w", encoding="utf-8") as f:
            for m in sorted(survivors + unjudged, key=lambda m: (m.path, m.line, m.start, m.op, m.replacement)):
                status, note = notes[m.id]
                mark = "  (same code)" if note == "same code" else "  (not built%s)" % (
                    ": " + note if note else "") if status == "not built" else ""
                f.write("%s  %s:%d  %s  %s  | %s%s\n" % (m.id, m.path, m.line, m.op, describe(m),
                                                        mutant_line(m, texts[m.path]), mark))
    if options.known:
        listed = known_ids(options.known)
        ran = {m.id for m, _, _ in results}
        new = [m for m in survivors if m.id not in listed]
        gone = sorted(listed & ran - {m.id for m in survivors})
        for m in new:
            print("not in %s: %s  %s:%d  %s  %s" % (options.known, m.id, m.path, m.line, m.op, describe(m)))
        for mid in gone:
            status = next(s for m, s, _ in results if m.id == mid)
            print("listed in %s but %s: %s" % (options.known, status, mid))
        print("known survivors: %d listed, %d new, %d no longer surviving" % (len(listed & ran), len(new), len(gone)))
    elapsed = finished - prepared
    rate = len(results) / (elapsed / 60) if elapsed > 0 else 0.0
    print("mutants %d: caught %d (%d at the time limit), survived %d (%d with unchanged test programs), "
          "does not compile %d, not built %s %d%s; %s at --jobs %d, %.0f mutants/minute, preparation %s"
          % (len(results), counts["caught"], timed_out, counts["survived"], same_code, counts["does not compile"],
             "for Windows" if options.wine else "natively", counts["not built"],
             ", errors %d" % counts["error"] if counts["error"] else "", minutes(elapsed), jobs,
             rate, minutes(prepared - started)), flush=True)
    by_op = collections.defaultdict(collections.Counter)
    for m, status, _ in results:
        by_op[m.op][status] += 1
    print("by operator: " + "; ".join(
        "%s %d (survived %d%s)" % (op, sum(by_op[op].values()), by_op[op]["survived"],
                                   ", not built %d" % by_op[op]["not built"] if by_op[op]["not built"] else "")
        for op in OPERATORS if by_op[op]), flush=True)
    return 1 if counts["error"] else 0


def report_line(m, status, note, text):
    return "%-16s %s:%-4d %-9s %s  | %s  [%s]%s" % (
        status, m.path, m.line, m.op, describe(m), mutant_line(m, text), m.id, "  (%s)" % note if note else "")


def minutes(seconds):
    seconds = int(round(seconds))
    return "%dm%02ds" % (seconds // 60, seconds % 60)


if __name__ == "__main__":
    sys.exit(main())
