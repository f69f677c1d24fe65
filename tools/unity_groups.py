#!/usr/bin/env python3
"""Sorts C++ sources into unity batches whose files can share one translation
unit: no two files of a batch define the same name at namespace scope (in an
anonymous namespace, as a static, a class, a constant or a macro), since a
unity unit would see both definitions at once.

    unity_groups.py OUTPUT BATCH_SIZE SOURCE...

Writes OUTPUT as CMake code that sets each batched source's UNITY_GROUP.
Sources that include the OpenGL headers (GLEW must come before any other GL
header, which a batch cannot promise) stay out of every batch, and a batch
holds only files with the same file-scope "using namespace" directives, since
a directive reaches into the files after it. The grouping only depends on the sources, so the same
tree always gives the same batches.
"""
import argparse
import os
import re

KEYWORDS = {"class", "struct", "union", "enum"}
SKIPPED_WORDS = {"const", "constexpr", "static", "inline", "extern", "volatile", "mutable", "thread_local",
                 "unsigned", "signed", "typename", "consteval", "constinit", "friend", "virtual", "explicit"}
GL_INCLUDE = re.compile(r'^\s*#\s*include\s*[<"](GL/|GLFW/|FTGL/|ft2build)', re.M)
USING_NAMESPACE = re.compile(r"^using\s+namespace\s+([\w:]+)\s*;", re.M)
DEFINE = re.compile(r"^\s*#\s*define\s+(\w+)", re.M)
IDENTIFIER = re.compile(r"[A-Za-z_]\w*")


def strip_comments_and_strings(text):
    """Blanks comments, string and character literals (raw strings too), keeping lines."""
    out = []
    i = 0
    n = len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            k = text.find("(", i + 2)
            delimiter = text[i + 2:k]
            end = text.find(")" + delimiter + '"', k)
            end = n if end < 0 else end + len(delimiter) + 2
            out.append('""' + "\n" * text.count("\n", i, end))
            i = end
        elif c == '"' or (c == "'" and not (i > 0 and text[i - 1].isalnum())):
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def statement_name(statement):
    """The name a namespace-scope statement defines, or None."""
    text = re.sub(r"^\s*template\s*<[^{;]*?>\s*", "", statement.strip())
    if not text or text.startswith("using namespace"):
        return None
    words = IDENTIFIER.findall(text.split("{")[0].split("=")[0])
    if not words:
        return None
    # Aliases may be declared again as long as they name the same thing, and
    # so may using-declarations: an alias is known by what it names too.
    if words[0] in ("namespace", "using"):
        if len(words) < 2:
            return None
        if "=" not in text:
            # A using-declaration brings in the last name of what it names.
            named = re.sub(r"\s+", "", text[len("using"):]) if words[0] == "using" else ""
            return words[-1] + "=" + named if "::" in named else None
        return words[1] + "=" + re.sub(r"\s+", "", text.split("=", 1)[1])
    if words[0] == "static_assert":
        return None
    for index, word in enumerate(words):
        if word in KEYWORDS:
            rest = [w for w in words[index + 1:] if w not in ("class", "struct")]
            return rest[0] if rest else None
    # Up to the first bracket, equals sign or brace: a function's or a
    # variable's declarator. A qualified name defines a member elsewhere.
    head = re.split(r"[({=;\[]", text, maxsplit=1)[0]
    head = re.sub(r"<[^<>]*>", "", re.sub(r"<[^<>]*>", "", head)).strip()
    if not head or "operator" in head:
        return None
    last = re.split(r"[\s*&]+", head)[-1]
    if "::" in last or not IDENTIFIER.fullmatch(last):
        return None
    if last in SKIPPED_WORDS:
        return None
    opening = text[len(re.split(r"[({=;\[]", text, maxsplit=1)[0]):][:1]
    if opening == "(" and last.isupper() and head == last:
        return None  # a macro call such as TEST_F(...), not a constant built by a constructor
    return last


def defined_names(text):
    """Names defined at namespace scope, outside every class and function."""
    names = set(DEFINE.findall(text))
    code = strip_comments_and_strings(text)
    code = "\n".join("" if line.lstrip().startswith("#") else line for line in code.split("\n"))
    scopes = []  # True for a namespace scope, False for any other block
    statement = []
    i = 0
    n = len(code)
    while i < n:
        c = code[i]
        at_namespace_scope = all(scopes)
        if c == "{":
            if at_namespace_scope:
                text_so_far = "".join(statement)
                is_namespace = re.search(r"(^|\s)namespace(\s+[\w:]+)?\s*$", text_so_far) is not None
                is_linkage = re.search(r'extern\s*""\s*$', text_so_far) is not None
                if not (is_namespace or is_linkage):
                    name = statement_name(text_so_far)
                    if name:
                        names.add(name)
                scopes.append(is_namespace or is_linkage)
                statement = []
            else:
                scopes.append(False)
        elif c == "}":
            if scopes:
                scopes.pop()
            if all(scopes):
                statement = []
        elif c == ";" and at_namespace_scope:
            name = statement_name("".join(statement))
            if name:
                names.add(name)
            statement = []
        elif at_namespace_scope:
            statement.append(c)
        i += 1
    return names


def clashes(batch_names, names):
    """Whether a file's names clash with a batch's: one name defined twice,
    unless both times as an alias of the same thing."""
    def bare(name):
        return name.split("=", 1)[0]
    shared = {bare(name) for name in batch_names} & {bare(name) for name in names}
    if not shared:
        return False
    aliases = {name for name in batch_names if "=" in name}
    return any("=" not in name or name not in aliases or bare(name) in batch_names
               for name in names if bare(name) in shared)


def positive(text):
    value = int(text)
    if value < 1:
        raise argparse.ArgumentTypeError(f"{text} is not a positive batch size")
    return value


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("output", help="the CMake file to write")
    parser.add_argument("batch_size", type=positive, help="the most sources a batch holds")
    parser.add_argument("sources", nargs="*", metavar="SOURCE", help="the C++ sources to sort into batches")
    arguments = parser.parse_args()
    output, batch_size = arguments.output, arguments.batch_size
    sources = sorted(arguments.sources)
    batches = []  # (names, files)
    lines = []
    for source in sources:
        with open(source, encoding="utf-8") as stream:
            text = stream.read()
        if GL_INCLUDE.search(text):
            continue
        code = strip_comments_and_strings(text)
        names = defined_names(text)
        # The newest batch that has room, the same file-scope using-directives
        # and none of the names: sources sorted by path put neighbours, which
        # read the same headers, together.
        usings = frozenset(USING_NAMESPACE.findall(code))
        target = None
        for batch in reversed(batches):
            if len(batch[2]) < batch_size and batch[1] == usings and not clashes(batch[0], names):
                target = batch
                break
        if target is None:
            target = (set(), usings, [])
            batches.append(target)
        target[0].update(names)
        target[2].append(source)
    for number, (_, _, files) in enumerate(batches):
        for source in files:
            lines.append(f'set_source_files_properties("{source}" PROPERTIES UNITY_GROUP "batch{number}")\n')
    content = "".join(lines)
    previous = None
    if os.path.exists(output):
        with open(output, encoding="utf-8") as stream:
            previous = stream.read()
    if previous != content:
        with open(output, "w", encoding="utf-8") as stream:
            stream.write(content)


if __name__ == "__main__":
    main()
