// Feeds arbitrary bytes to the NF-e reader: it may refuse them with an exception, but it
// must never crash, hang or read outside its text.
#include <cstddef>
#include <cstdint>

#include "fiscal/reader/TLeitor.h"
#include "platform/Exception.h"

namespace {

const QByteArray kGroups[] = {"infNFe", "ide", "emit", "det", "prod", "imposto", "ICMS", "pag", "detPag", "card",
                              "total", "infNFeSupl", "protNFe", "NFref", "vol", "lacres"};
const QByteArray kFields[] = {"cUF", "cNF", "dhEmi", "dEmi", "hSaiEnt", "vProd", "qCom", "xNome", "CNPJ", "tPag"};

void readAll(TLeitor& l) {
    l.Grupo = l.Arquivo;
    l.rAtributo("Id=", "infNFe");
    l.rAtributo("versao=", "infNFe");
    int level = 1;
    for (const QByteArray& group : kGroups) {
        for (int item = 1; item <= 3; ++item) {
            if (l.rExtrai(level, group, "", item).isEmpty()) break;
            int kind = item;
            for (const QByteArray& field : kFields) {
                kind = (kind + 7) % (tcNumStr + 1);
                try {
                    l.rCampo(static_cast<TqznTipoCampo>(kind), field, "vol").toString();
                } catch (const Exception&) {
                }
            }
            l.rCampoCNPJCPF();
            l.rAtributo("nItem=");
        }
        level = level % TLeitor::MaxNivel + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TLeitor leitor;
    leitor.Arquivo = QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        readAll(leitor);
    } catch (const Exception&) {
    }
    return 0;
}
