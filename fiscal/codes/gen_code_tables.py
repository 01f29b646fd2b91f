#!/usr/bin/env python3
"""Generates the layout enumerations, their identifier tables and their code conversions
from CodeTables.def. Usage: gen_code_tables.py CodeTables.def OUTDIR"""
import re
import sys

LINE_VALUE = re.compile(r'^\s+([A-Za-z_][A-Za-z0-9_]*)(?:\s+"([^"]*)")?\s*$')
LINE_PAIR = re.compile(r'^\s+"([^"]*)"\s+([A-Za-z_][A-Za-z0-9_]*)\s*$')


class Enum:
    def __init__(self, name, unit):
        self.name, self.unit = name, unit
        self.values = []      # identifiers in declaration order
        self.codes = {}       # identifier -> code of the value line
        self.convs = []       # (kind, function, pairs)


def fail(lineno, msg):
    sys.exit(f"CodeTables.def:{lineno}: {msg}")


def parse(path):
    units, enums, tables = [], [], {}
    unit = None
    cur = None
    pending = None  # (kind, func, pairs) while reading a table
    for lineno, raw in enumerate(open(path, encoding="utf-8"), 1):
        line = raw.rstrip("\n")
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        if pending is not None:
            if line.strip() == "end":
                cur.convs.append(pending)
                tables[pending[1]] = pending[2]
                pending = None
                continue
            m = LINE_PAIR.match(line)
            if not m:
                fail(lineno, "expected a pair or end")
            if m.group(2) not in cur.values:
                fail(lineno, f"{m.group(2)} is not a value of {cur.name}")
            pending[2].append((m.group(1), m.group(2)))
            continue
        words = line.split()
        if words[0] == "unit":
            unit = words[1]
            units.append(unit)
        elif words[0] == "enum":
            cur = Enum(words[1], unit)
            enums.append(cur)
        elif words[0] in ("read", "print", "index"):
            kind, func = words[0], words[1]
            if len(words) > 2 and words[2] == "table":
                pending = (kind, func, [])
            elif len(words) > 2 and words[2].startswith("table="):
                other = words[2][len("table="):]
                if other not in tables:
                    fail(lineno, f"unknown table {other}")
                cur.convs.append((kind, func, tables[other]))
            else:
                pairs = [(cur.codes[v], v) for v in cur.values if v in cur.codes]
                if kind == "index" and len(pairs) != len(cur.values):
                    fail(lineno, "an index conversion needs a code for every value")
                cur.convs.append((kind, func, pairs))
                tables[func] = pairs
        else:
            m = LINE_VALUE.match(line)
            if not m or cur is None:
                fail(lineno, "unexpected line")
            ident = m.group(1)
            if ident in cur.values:
                fail(lineno, f"duplicate value {ident}")
            cur.values.append(ident)
            if m.group(2) is not None:
                cur.codes[ident] = m.group(2)
    # Identifiers live in one scope and are read back without regard to case.
    seen = {}
    for e in enums:
        low = set()
        for v in e.values:
            if v in seen:
                sys.exit(f"identifier {v} of {e.name} already belongs to {seen[v]}")
            seen[v] = e.name
            if v.lower() in low:
                sys.exit(f"identifiers of {e.name} differ only by case: {v}")
            low.add(v.lower())
    return units, enums


def u16(text):
    return 'u"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def short(enum):
    return enum.name


def gen_header(unit, enums):
    out = [f"// Generated from CodeTables.def by gen_code_tables.py: do not edit.",
           "#pragma once",
           '#include "fiscal/codes/EnumInfo.h"',
           "#include <QString>",
           "#include <QStringView>",
           "#include <cstdint>",
           ""]
    for e in enums:
        out.append(f"enum {e.name} : uint8_t {{ {', '.join(e.values)} }};")
        out.append(f"template <> struct EnumTraits<{e.name}> {{ static const EnumInfo& info(); }};")
    out.append("")
    out.append(f"// Every enumeration of the unit, in the order of its declarations.")
    out.append(f"std::span<const EnumInfo* const> {unit}AllEnums();")
    out.append(f"// Every code table of the unit's conversions.")
    out.append(f"std::span<const CodeTableInfo> {unit}CodeTables();")
    out.append("")
    for e in enums:
        for kind, func, _ in e.convs:
            if kind == "read":
                out.append(f"{e.name} {func}(bool& ok, QStringView codigo);")
            else:
                out.append(f"QString {func}({e.name} valor);")
    out.append("")
    return "\n".join(out)


def gen_source(unit, enums, header):
    out = [f"// Generated from CodeTables.def by gen_code_tables.py: do not edit.",
           f'#include "fiscal/codes/{header}"',
           '#include "fiscal/codes/qznConversao.h"',
           "#include <array>",
           "",
           "namespace {"]
    for e in enums:
        out.append(f"constexpr std::array<const char*, {len(e.values)}> k{e.name}Ids = {{" +
                   ", ".join(f'"{v}"' for v in e.values) + "};")
        for kind, func, pairs in e.convs:
            out.append(f"constexpr QStringView k{func}Codes[] = {{" + ", ".join(u16(c) for c, _ in pairs) + "};")
            if kind != "index":
                out.append(f"constexpr int k{func}Values[] = {{" + ", ".join(f"{v}" for _, v in pairs) + "};")
    out.append("}  // namespace")
    out.append("")
    for e in enums:
        out.append(f"const EnumInfo& EnumTraits<{e.name}>::info()")
        out.append("{")
        out.append(f'    static const EnumInfo info{{"{e.name}", k{e.name}Ids}};')
        out.append("    return info;")
        out.append("}")
        out.append("")
        for kind, func, pairs in e.convs:
            if kind == "read":
                out.append(f"{e.name} {func}(bool& ok, QStringView codigo)")
                out.append("{")
                out.append(f"    return static_cast<{e.name}>(CodigoParaOrdinal(ok, codigo, k{func}Codes, k{func}Values));")
                out.append("}")
            elif kind == "print":
                out.append(f"QString {func}({e.name} valor)")
                out.append("{")
                out.append(f"    return OrdinalParaCodigo(valor, k{func}Codes, k{func}Values);")
                out.append("}")
            else:
                out.append(f"QString {func}({e.name} valor)")
                out.append("{")
                out.append(f"    const auto i = static_cast<size_t>(valor);")
                out.append(f"    return i < std::size(k{func}Codes) ? k{func}Codes[i].toString() : QString();")
                out.append("}")
            out.append("")
    out.append(f"std::span<const EnumInfo* const> {unit}AllEnums()")
    out.append("{")
    out.append(f"    static const EnumInfo* const all[] = {{" +
               ", ".join(f"&EnumTraits<{e.name}>::info()" for e in enums) + "};")
    out.append("    return all;")
    out.append("}")
    out.append("")
    out.append(f"std::span<const CodeTableInfo> {unit}CodeTables()")
    out.append("{")
    out.append("    static const CodeTableInfo all[] = {")
    for e in enums:
        for kind, func, _ in e.convs:
            values = f"k{func}Values" if kind != "index" else "{}"
            out.append(f'        {{"{func}", CodeTableInfo::{kind.capitalize()}, &EnumTraits<{e.name}>::info(), k{func}Codes, {values}}},')
    out.append("    };")
    out.append("    return all;")
    out.append("}")
    out.append("")
    return "\n".join(out)


def main():
    src, outdir = sys.argv[1], sys.argv[2]
    units, enums = parse(src)
    for unit in units:
        mine = [e for e in enums if e.unit == unit]
        header = f"{unit}Enums.h"
        for name, text in ((header, gen_header(unit, mine)),
                           (f"{unit}Enums.cpp", gen_source(unit, mine, header))):
            with open(f"{outdir}/{name}", "w", encoding="utf-8") as f:
                f.write(text)


if __name__ == "__main__":
    main()
