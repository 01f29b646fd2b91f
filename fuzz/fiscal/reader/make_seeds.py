#!/usr/bin/env python3
"""Writes the fuzz target's seeds of repeated groups: the shared NFC-e, compact, with one of
its repeated groups (or its items, or its documents) written over and over up to the input size
the fuzzer takes. Inputs like these are the ones that show a search growing faster than its text.
Usage: make_seeds.py <shared NFC-e> <output folder> [maximum size, default 65536]"""
import pathlib
import re
import sys

source, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
limit = int(sys.argv[3]) if len(sys.argv) > 3 else 65536
doc = re.sub(rb">\s+<", b"><", source.read_bytes().strip())
out.mkdir(parents=True, exist_ok=True)


def fill(name, anchor, group, after=True, head=b"", tail=b""):
    """The document with `group` (a format of the occurrence number) repeated at `anchor`,
    between `head` and `tail`."""
    at = doc.index(anchor) + (len(anchor) if after else 0)
    groups = head
    i = 1
    while len(doc) + len(groups) + len(group % i) + len(tail) <= limit:
        groups += group % i
        i += 1
    (out / ("repeated-" + name + ".xml")).write_bytes(doc[:at] + groups + tail + doc[at:])


fill("vol", b"<modFrete>9</modFrete>",
     b"<vol><qVol>%d</qVol><esp>CX</esp><pesoL>1.5</pesoL><lacres><nLacre>1</nLacre></lacres></vol>")
fill("reboque", b"<modFrete>9</modFrete>", b"<reboque><placa>AAA%04d</placa><UF>PR</UF></reboque>")
fill("obsCont", b"</infCpl>", b"<obsCont xCampo=\"c%d\"><xTexto>t</xTexto></obsCont>")
fill("obsFisco", b"</infCpl>", b"<obsFisco xCampo=\"f%d\"><xTexto>t</xTexto></obsFisco>")
fill("procRef", b"</infCpl>", b"<procRef><nProc>%d</nProc><indProc>0</indProc></procRef>")
fill("detPag", b"<pag>", b"<detPag><tPag>01</tPag><vPag>%d.00</vPag><card><tBand>01</tBand></card></detPag>")
fill("dup", b"</transp>", b"<dup><nDup>%03d</nDup><vDup>1.00</vDup></dup>", head=b"<cobr><fat><nFat>1</nFat></fat>",
     tail=b"</cobr>")
fill("autXML", b"</dest>" if b"</dest>" in doc else b"</emit>", b"<autXML><CPF>%011d</CPF></autXML>")
fill("NFref", b"</ide>", b"<NFref><refNFe>%044d</refNFe></NFref>", after=False)
fill("det", b"</det>", b"<det nItem=\"%d\"><prod><cProd>1</cProd><NVE>AA0001</NVE></prod>"
     b"<imposto><ICMS><ICMS00><orig>0</orig></ICMS00></ICMS></imposto></det>")
fill("rastro", b"</cProd>", b"<rastro><nLote>%d</nLote><qLote>1</qLote></rastro>")
# Groups inside the occurrences of a group: their reading must be linear in all of them.
fill("vol-lacres", b"<modFrete>9</modFrete>",
     b"<vol><qVol>%d</qVol>" + b"<lacres><nLacre>1</nLacre></lacres>" * 5 + b"</vol>")
fill("DI-adi", b"</cProd>", b"<DI><nDI>%d</nDI><cExportador>X</cExportador>" +
     b"<adi><nAdicao>1</nAdicao><cFabricante>F</cFabricante></adi>" * 5 + b"</DI>")
fill("det-rastro", b"</det>", b"<det nItem=\"%d\"><prod><cProd>1</cProd>" +
     b"<rastro><nLote>L</nLote><qLote>1</qLote></rastro>" * 5 + b"</prod></det>")
# A file of documents, one after the other.
(out / "repeated-documents.xml").write_bytes((doc + b"\n") * max(1, limit // (len(doc) + 1)))
