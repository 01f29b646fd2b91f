#!/usr/bin/env python3
"""Writes TulkNFeServicos.ini, the services table carried by the document component, from the
list of public tax-authority addresses (addresses.tsv beside this script).

The list gives one address per model, place, environment and service; the table's NFC-e
sections carry the QR-code and consult keys that each state's receipts look up (bare and
versioned), so every such key of a place gets that place's one address. Consult addresses
written without a scheme get "http://". Santa Catarina's NFC-e addresses stay out: its
sections only name the shared authority."""
import csv
import sys

STATES = "AC AL AP AM BA CE DF ES GO MA MG MS MT PA PB PE PI PR RJ RN RO RS RR SC SE SP TO".split()
NFE_SHARED = ["SVAN", "SVRS", "SVC-AN", "SVC-RS", "AN"]
NFCE_SHARED = ["SVAN", "SVRS"]
NFE_USAR = {s: "SVRS" for s in "AC AL AP DF ES PB PI RJ RN RO RR SC SE TO".split()}
NFE_USAR.update({"MA": "SVAN", "PA": "SVAN"})
NFCE_USAR = {s: "SVRS" for s in "AC AL AP BA DF ES MA PA PB PE PI RJ RN RO RR SC SE TO".split()}

# Versions of the QR-code and consult keys per place ("" is the bare key).
QR_KEYS = {"BA": ["", "1.00"], "GO": [""], "MG": ["2.00"], "PR": ["", "1.00", "2.00"], "SC": [],
           "SP": ["", "1.00"], "SVAN": [], "SVRS": []}
CONSULT_KEYS = {"BA": ["", "1.00", "2.00"], "GO": ["", "1.00", "2.00"], "MG": ["2.00"],
                "PR": ["", "1.00", "2.00"], "SC": [], "SP": ["", "1.00"], "SVAN": [], "SVRS": []}
DEFAULT_QR, DEFAULT_CONSULT = [""], ["", "2.00"]
# The table writes the registry consult's version with one decimal.
KEY_VERSIONS = {("NfeConsultaCadastro", "2.00"): "2.0"}

WSDL4 = ["NFeAutorizacao4", "NFeRetAutorizacao4", "NFeInutilizacao4", "NFeConsultaProtocolo4",
         "NFeStatusServico4", "NFeRecepcaoEvento4"]
SOAP4 = {"NFeAutorizacao4": "nfeAutorizacaoLote", "NFeRetAutorizacao4": "nfeRetAutorizacaoLote",
         "NFeInutilizacao4": "nfeInutilizacaoNF", "NFeConsultaProtocolo4": "nfeConsultaNF",
         "NFeStatusServico4": "nfeStatusServicoNF", "NFeRecepcaoEvento4": "nfeRecepcaoEvento"}


def key(service, version):
    return service + ("_" + version if version else "")


def main(tsv, out):
    rows = {}
    with open(tsv, newline="", encoding="utf-8") as f:
        for r in csv.DictReader(f, delimiter="\t"):
            rows.setdefault((r["model"], r["place"], r["environment"]), []).append(r)

    lines = ["; Services of the tax authorities per document model, place and environment.",
             "; A section's \"Usar\" names the section that holds the services it lacks."]

    def section(name, entries):
        lines.append("")
        lines.append("[%s]" % name)
        lines.extend("%s=%s" % e for e in entries)

    for model, places, usar in (("NFe", STATES + NFE_SHARED, NFE_USAR), ("NFCe", STATES + NFCE_SHARED, NFCE_USAR)):
        for place in places:
            for env in ("P", "H"):
                entries = []
                if place in usar:
                    entries.append(("Usar", "%s_%s_%s" % (model, usar[place], env)))
                address = {}
                for r in rows.get((model, place, env), []):
                    service, url = r["service"], r["address"]
                    if service.startswith("URL-"):
                        if not url.startswith(("http://", "https://")):
                            url = "http://" + url
                        address[service] = url
                    elif place not in usar:
                        version = KEY_VERSIONS.get((service, r["version"]), r["version"])
                        entries.append((key(service, version), url))
                if model == "NFCe":
                    for service, versions in (("URL-QRCode", QR_KEYS.get(place, DEFAULT_QR)),
                                              ("URL-ConsultaNFCe", CONSULT_KEYS.get(place, DEFAULT_CONSULT))):
                        if versions and service not in address:
                            sys.exit("no %s address for %s %s" % (service, place, env))
                        entries.extend((key(service, v), address[service]) for v in versions)
                section("%s_%s_%s" % (model, place, env), entries)

    ns = "http://www.portalfiscal.inf.br/nfe/wsdl/"
    for suffix in ("", "_SP"):
        section("WSDL_V4" + suffix, [(s, ns + s) for s in WSDL4])
        section("SOAP_V4" + suffix, [(s, ns + s + "/" + SOAP4[s]) for s in WSDL4])

    with open(out, "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode("cp1252"))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: make_services_table.py ADDRESSES.tsv OUTPUT.ini")
    main(sys.argv[1], sys.argv[2])
