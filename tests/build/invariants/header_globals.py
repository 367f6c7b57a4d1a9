#!/usr/bin/env python3
"""Prints the mutable globals a header declares, one "FILE:LINE: declaration"
a line: a variable at namespace scope, `extern` or defined there, that is not
const (a pointer counts as const only when the pointer itself is).

    header_globals.py HEADER...

A reader of declarations, not a compiler: it knows namespaces, functions,
classes, enums and brace initialisers, which is what the headers hold. A
member of a class or a local of an inline function is not at namespace scope.
"""
import re
import sys

SKIPPED_HEADS = re.compile(
    r"^(using|typedef|template|static_assert|friend|namespace|class|struct|union|enum|concept)\b")


def blank_out(text):
    """The text with comments, literals and preprocessor lines blanked,
    newlines kept so that offsets still give line numbers."""
    out = []
    i, n = 0, len(text)
    at_line_start = True
    while i < n:
        c = text[i]
        if at_line_start and c == "#":
            # A directive, with its continuation lines.
            while i < n and text[i] != "\n":
                if text[i] == "\\" and i + 1 < n and text[i + 1] == "\n":
                    out.append(" \n")
                    i += 2
                    continue
                out.append(" ")
                i += 1
            continue
        if text.startswith("//", i):
            while i < n and text[i] != "\n":
                out.append(" ")
                i += 1
            continue
        if text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append("".join("\n" if ch == "\n" else " " for ch in text[i:end]))
            i = end
            continue
        raw = re.match(r'R"([^(]*)\(', text[i:i + 20]) if c == "R" else None
        if raw:
            end = text.find(")" + raw.group(1) + '"', i)
            end = n if end < 0 else end + len(raw.group(1)) + 2
            out.append('""' + "\n" * text.count("\n", i, end))
            i = end
            at_line_start = False
            continue
        if c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
            at_line_start = False
            continue
        at_line_start = c == "\n" or (at_line_start and c in " \t")
        out.append(c)
        i += 1
    return "".join(out)


def mutable_declaration(head):
    """True when `head`, a declaration at namespace scope up to its `;`, `=` or
    `{`, declares a variable that is not const."""
    head = re.sub(r"\[\[.*?\]\]", " ", head)
    head = " ".join(head.split())
    if not head or SKIPPED_HEADS.match(head) or re.match(r'^extern ""', head):
        return False
    declarator = head.split("=", 1)[0] if "operator" not in head else head
    if "(" in declarator:
        # A function, unless the parenthesis holds a pointer or reference
        # declarator: `int (*hook)(int)`.
        if not re.search(r"\(\s*[*&]", declarator):
            return False
    if re.search(r"\bconstexpr\b", declarator):
        return False
    declarator = re.sub(r"(\[[^\]]*\]\s*)+$", "", declarator).strip()
    declarator = re.sub(r"\w+$", "", declarator).strip()  # the name
    if "*" in declarator:
        return not re.search(r"\bconst\b", declarator[declarator.rfind("*"):])
    if "&" in declarator:
        return not re.search(r"\bconst\b", declarator[:declarator.find("&")])
    return not re.search(r"\bconst\b", declarator)


def find_globals(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        text = blank_out(f.read())
    found = []
    scopes = []  # True for a namespace's braces
    head, head_at = "", None
    i, n = 0, len(text)

    def report(at):
        line = text.count("\n", 0, at) + 1
        found.append(f"{path}:{line}: {' '.join(head.split())}")

    while i < n:
        c = text[i]
        at_namespace_scope = all(scopes)
        if not at_namespace_scope:
            if c == "{":
                scopes.append(False)
            elif c == "}":
                scopes.pop()
            i += 1
            continue
        if c == "}":
            if scopes:
                scopes.pop()
            head, head_at = "", None
            i += 1
            continue
        if c == "{" and head.count("(") > head.count(")"):
            # A default argument's braces: still the declaration's head.
            depth = 0
            while i < n:
                depth += {"{": 1, "}": -1}.get(text[i], 0)
                i += 1
                if depth == 0:
                    break
            head += "{}"
            continue
        if c == "{":
            stripped = " ".join(head.split())
            if re.search(r'(^|\s)(inline\s+)?namespace(\s+[\w:]+)?$', stripped) or \
                    re.match(r'^extern ""$', stripped):
                scopes.append(True)
                head, head_at = "", None
                i += 1
                continue
            if mutable_declaration(head):
                report(head_at)
            # Past the block: a body, a class or an initialiser.
            depth = 0
            while i < n:
                if text[i] == "{":
                    depth += 1
                elif text[i] == "}":
                    depth -= 1
                    if depth == 0:
                        break
                i += 1
            i += 1
            rest = text[i:].lstrip()
            if rest.startswith(";"):
                i = n - len(rest) + 1
            head, head_at = "", None
            continue
        if c == ";":
            if mutable_declaration(head):
                report(head_at)
            head, head_at = "", None
            i += 1
            continue
        if head_at is None and not c.isspace():
            head_at = i
        head += c
        i += 1
    return found


def main(paths):
    for path in paths:
        for line in find_globals(path):
            print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
