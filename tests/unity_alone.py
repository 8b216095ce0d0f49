#!/usr/bin/env python3
"""Prints, one per line, the test files of one test program that must be compiled alone, not in
a unity batch with the program's other test files.

A batch is one translation unit: the files' anonymous namespaces merge, and what one file
declares at file scope is seen by the files after it. A file compiles alone when
- it defines a macro or has a using-directive at file scope (both reach the later files), or
- it defines a file-scope function whose name another file of the program defines too (the
  same signature would not compile; different ones would become overloads of each other and
  could change which one a call picks), or
- it defines a file-scope type or variable whose name another file of the program defines too
  (they would not compile), or
- it declares, inside a function, a type or alias of a name that another file defines at file
  scope (it would shadow that one: a warning), or
- it has a file-scope using-declaration or alias of a name that another file uses for
  something else (a file that defines a name others bring in by a using-declaration compiles
  alone by the rules above).

  tests/unity_alone.py FILE...
"""
import collections
import re
import sys

KEYWORDS = {"if", "for", "while", "switch", "return", "catch", "sizeof", "static_assert"}
FUNCTION = re.compile(r"^(?:(?:static|inline|constexpr|const|extern|\[\[nodiscard\]\])\s+)*"
                      r"[\w:<>,*&\s]*?[\s*&:](\w+)\s*\(")
TYPE = re.compile(r"^(?:template\s*<.*>\s*)?(?:struct|class|union|enum(?:\s+class)?)\s+(?:\[\[\w+\]\]\s+)?(\w+)")
VARIABLE = re.compile(r"^(?:(?:static|inline|constexpr|const|extern|thread_local)\s+)*"
                      r"[\w:<>,*&\s]*?[\s*&](\w+)\s*(?:\[[^\]]*\])*\s*(?:=|\{|;)")
LOCAL_TYPE = re.compile(r"^\s+(?:(?:struct|class|union|enum(?:\s+class)?)\s+(\w+)|using\s+(\w+)\s*=)")
NOT_A_FUNCTION = re.compile(r"^(TEST|TEST_F|TEST_P|INSTANTIATE|TYPED|GTEST|class|struct|enum|"
                            r"namespace|return|template|using)\b")


def scan(path):
    """The names of the file's file-scope functions, types and variables, its using-declarations (name -> text) and whether
    it defines a macro or has a using-directive."""
    functions, usings, leaks, local = set(), {}, False, set()
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("#define") or line.startswith("using namespace"):
                leaks = True
            using = re.match(r"^using\s+(.*?)\s*;", line)
            if using and not line.startswith("using namespace"):
                text = re.sub(r"\s+", "", using.group(1))
                name = text.split("=")[0] if "=" in text else text.split("::")[-1]
                usings[name] = text
                continue
            inner = LOCAL_TYPE.match(line)
            if inner:
                local.add(inner.group(1) or inner.group(2))
            if not line or line[0] in " \t#/{}":
                continue
            t = TYPE.match(line)
            if t:
                functions.add(t.group(1))
                continue
            if NOT_A_FUNCTION.match(line):
                continue
            v = VARIABLE.match(line)
            if v and "(" not in line.split("=")[0]:
                functions.add(v.group(1))
                continue
            m = FUNCTION.match(line)
            if m and m.group(1) not in KEYWORDS:
                functions.add(m.group(1))
    return functions, usings, leaks, local


def main(files):
    info = {path: scan(path) for path in files}
    defined = collections.Counter(n for path in files for n in info[path][0])
    meanings = collections.defaultdict(set)
    for path in files:
        for name, text in info[path][1].items():
            meanings[name].add(text)
    for path in files:
        functions, usings, leaks, local = info[path]
        clash = any(defined[n] > 1 or n in meanings for n in functions) or \
            any(len(meanings[n]) > 1 for n in usings) or \
            any(defined[n] > (n in functions) for n in local)
        if leaks or clash:
            print(path)


if __name__ == "__main__":
    main(sys.argv[1:])
