#!/usr/bin/env python3
"""Generates the model classes, their property tables and their visitors from Model.def.
Usage: gen_model.py Model.def OUTDIR"""
import sys

SCALARS = {
    "text": ("QString", "Text", "text"),
    "int32": ("int32_t", "Int32", "int32"),
    "fixed4": ("Currency", "Fixed4", "fixed4"),
    "double": ("double", "Double", "real"),
    "datetime": ("TDateTime", "DateTime", "dateTime"),
    "bytes": ("QByteArray", "Bytes", "bytes"),
}


class Prop:
    def __init__(self, name, kind, target, xml, init, get, readonly):
        self.name, self.kind, self.target = name, kind, target
        self.xml, self.init, self.get, self.readonly = xml, init, get, readonly


class Cls:
    def __init__(self, name, kind, unit, xsd="", item=None, items=""):
        self.name, self.kind, self.unit = name, kind, unit
        self.xsd, self.item, self.items = xsd, item, items
        self.props, self.inits, self.methods = [], [], []


def fail(lineno, msg):
    sys.exit(f"Model.def:{lineno}: {msg}")


def parse(path):
    units, classes, order = [], {}, []
    unit, cur = None, None
    for lineno, raw in enumerate(open(path, encoding="utf-8"), 1):
        line = raw.rstrip() if raw.lstrip().startswith("method") else raw.split("#", 1)[0].rstrip()
        if not line.strip():
            continue
        words = line.split()
        head = words[0]
        opts = dict(w.split("=", 1) for w in words[2:] if "=" in w)
        if head == "unit":
            unit = words[1]
            units.append(unit)
            continue
        if head in ("class", "item", "collection"):
            name = words[1]
            if name in classes:
                fail(lineno, f"duplicate class {name}")
            if head == "collection":
                if len(words) < 4 or words[2] != "of":
                    fail(lineno, "collection NAME of ITEM")
                cur = Cls(name, "collection", unit, item=words[3], items=opts.get("items", ""))
            else:
                cur = Cls(name, head, unit, xsd=opts.get("xsd", ""))
            classes[name] = cur
            order.append(cur)
            continue
        if cur is None:
            fail(lineno, "property outside a class")
        if head == "method":
            cur.methods.append(line.strip()[len("method"):].strip())
            continue
        if head == "init":
            cur.inits.append((words[1], " ".join(words[2:])))
            continue
        # properties: NAMES TYPE options; names may be separated by ", "
        names_part, _, rest = line.strip().partition(" ")
        tokens = line.strip().split()
        names = []
        i = 0
        while True:
            tok = tokens[i]
            names.extend(n for n in tok.split(",") if n)
            i += 1
            if not tok.endswith(","):
                break
        type_tok = tokens[i]
        flags = tokens[i + 1:]
        o = dict(f.split("=", 1) for f in flags if "=" in f)
        if ":" in type_tok:
            kind, target = type_tok.split(":", 1)
        else:
            kind, target = type_tok, None
        if kind not in SCALARS and kind not in ("enum", "group", "list"):
            fail(lineno, f"unknown type {type_tok}")
        if len(names) > 1 and "xml" in o and o["xml"] != "-":
            fail(lineno, "an element belongs to one property")
        for n in names:
            if any(p.name == n for p in cur.props):
                fail(lineno, f"duplicate property {n}")
            cur.props.append(Prop(n, kind, target, o.get("xml", n), o.get("init"),
                                  "get" in flags, "readonly" in flags))
    for c in order:
        for p in c.props:
            if p.kind in ("group", "list") and p.target not in classes:
                sys.exit(f"{c.name}.{p.name}: unknown class {p.target}")
            if p.kind == "list" and classes[p.target].kind != "collection":
                sys.exit(f"{c.name}.{p.name}: {p.target} is not a collection")
        if c.kind == "collection" and c.item not in classes:
            sys.exit(f"{c.name}: unknown item {c.item}")
    return units, classes, order


def deps(c, classes):
    out = [p.target for p in c.props if p.kind in ("group", "list")]
    if c.kind == "collection":
        out.append(c.item)
    return out


def emission_order(unit_classes, classes):
    done, out = set(), []

    def visit(c, stack):
        if c.name in done:
            return
        if c.name in stack:
            sys.exit(f"cycle through {c.name}")
        for d in deps(c, classes):
            if classes[d].unit == c.unit:
                visit(classes[d], stack | {c.name})
        done.add(c.name)
        out.append(c)

    for c in unit_classes:
        visit(c, set())
    return out


def cpp_type(p):
    if p.kind in SCALARS:
        return SCALARS[p.kind][0]
    return p.target


def init_expr(p):
    if p.init is not None:
        if p.kind == "text":
            return f"QStringLiteral({p.init})"
        return p.init
    if p.kind in ("text", "bytes"):
        return None
    if p.kind == "fixed4":
        return None
    if p.kind == "enum":
        return f"static_cast<{p.target}>(0)"
    if p.kind in ("group", "list"):
        return None
    return "0"


def literal_init(path, value):
    if value.startswith('"'):
        return f"{path} = QStringLiteral({value});"
    return f"{path} = {value};"


def gen_header(unit, order, classes, units):
    used_units = []
    for c in order:
        for d in deps(c, classes):
            u = classes[d].unit
            if u != unit and u not in used_units:
                used_units.append(u)
    out = ["// Generated from Model.def by gen_model.py: do not edit.",
           "#pragma once",
           '#include "fiscal/codes/qznConversaoNFe.h"',
           '#include "fiscal/model/ModelObject.h"',
           '#include "platform/Currency.h"',
           '#include "platform/DateTime.h"']
    out += [f'#include "fiscal/model/{u}.h"' for u in used_units]
    out += ["#include <QByteArray>", "#include <QString>", "#include <cstdint>", ""]
    for c in order:
        if c.kind == "collection":
            base = f"ModelCollection<{c.item}>"
        elif c.kind == "item":
            base = "ModelCollectionItem"
        else:
            base = "ModelObject"
        out.append(f"class {c.name} : public {base} {{")
        out.append("public:")
        out.append(f"    {c.name}();")
        out.append(f"    ~{c.name}() override;")
        out.append("    static const ClassInfo& staticClassInfo();")
        out.append("    const ClassInfo& classInfo() const override { return staticClassInfo(); }")
        out.append("    void VisitProperties(ModelVisitor& visitor) const override;")
        out.append("")
        privates = []
        for p in c.props:
            t = cpp_type(p)
            if p.readonly:
                out.append(f"    {t} {p.name}() const;")
                continue
            if p.get:
                out.append(f"    {t} {p.name}() const;")
                out.append(f"    void Set{p.name}({'const ' + t + '&' if p.kind in ('text', 'bytes') else t} value) {{ F{p.name} = value; }}")
                e = init_expr(p)
                privates.append(f"    {t} F{p.name}" + (f" = {e};" if e else ";"))
                continue
            e = init_expr(p)
            out.append(f"    {t} {p.name}" + (f" = {e};" if e else ";"))
        for m in c.methods:
            out.append("    " + m)
        if privates:
            out.append("")
            out.append("private:")
            out += privates
        out.append("};")
        out.append("")
    return "\n".join(out)


def visit_call(p, i):
    if p.kind == "group":
        return f"visitGroup(visitor, props[{i}], {p.name});"
    if p.kind == "list":
        return f"visitList(visitor, props[{i}], {p.name});"
    value = f"{p.name}()" if (p.get or p.readonly) else p.name
    if p.kind == "enum":
        return f"visitor.enumeration(props[{i}], static_cast<int>({value}));"
    return f"visitor.{SCALARS[p.kind][2]}(props[{i}], {value});"


def c_str(s):
    return "nullptr" if not s else '"' + s + '"'


def gen_source(unit, order, classes):
    out = ["// Generated from Model.def by gen_model.py: do not edit.",
           f'#include "fiscal/model/{unit}.h"',
           ""]
    for c in order:
        out.append(f"{c.name}::{c.name}()")
        out.append("{")
        for path, value in c.inits:
            out.append("    " + literal_init(path, value))
        out.append("}")
        out.append("")
        out.append(f"{c.name}::~{c.name}() = default;")
        out.append("")
        out.append(f"const ClassInfo& {c.name}::staticClassInfo()")
        out.append("{")
        if c.props:
            out.append("    static const PropertyInfo props[] = {")
            for p in c.props:
                kind = SCALARS[p.kind][1] if p.kind in SCALARS else p.kind.capitalize()
                enum_info = f"&enumInfo<{p.target}>()" if p.kind == "enum" else "nullptr"
                class_info = f"&{p.target}::staticClassInfo()" if p.kind in ("group", "list") else "nullptr"
                xml = None if p.xml == "-" else p.xml
                out.append(f'        {{"{p.name}", PropertyKind::{kind}, {c_str(xml)}, {enum_info}, {class_info}, '
                           f'{"true" if p.readonly else "false"}}},')
            out.append("    };")
            props = "props"
        else:
            props = "{}"
        item = f"&{c.item}::staticClassInfo()" if c.kind == "collection" else "nullptr"
        out.append(f'    static const ClassInfo info{{"{c.name}", {c_str(c.xsd)}, {props}, {item}, {c_str(c.items)}}};')
        out.append("    return info;")
        out.append("}")
        out.append("")
        out.append(f"void {c.name}::VisitProperties(ModelVisitor& visitor) const")
        out.append("{")
        if c.props:
            out.append("    const auto props = staticClassInfo().properties;")
            for i, p in enumerate(c.props):
                out.append("    " + visit_call(p, i))
        else:
            out.append("    (void)visitor;")
        out.append("}")
        out.append("")
    return "\n".join(out)


def main():
    src, outdir = sys.argv[1], sys.argv[2]
    units, classes, order = parse(src)
    for unit in units:
        mine = emission_order([c for c in order if c.unit == unit], classes)
        for name, text in ((f"{unit}.h", gen_header(unit, mine, classes, units)),
                           (f"{unit}.cpp", gen_source(unit, mine, classes))):
            with open(f"{outdir}/{name}", "w", encoding="utf-8") as f:
                f.write(text)


if __name__ == "__main__":
    main()
