// Reading NF-e documents against parsing the same bytes into a libxml2 DOM (xmlReadMemory and
// xmlFreeDoc of each document).
// Goals: the reader alone, and the whole load of the document list (LoadFromString and
// LoadFromFile: cutting, encoding, decoding, the reader, the kept original), cost no more
// than the DOM parse on every shape and size; and both are linear in the number of items,
// of occurrences of a repeated group and of documents in a file (compare the runs: 4,000 cost
// about 4 times 1,000).
// The first argument is the shape, the second the count:
//   0 the shared NFC-e, indented, with `count` items (0: as it is);
//   1 the same, compact, without the blanks between tags, as the tax authorities give it out;
//   2 the compact NFC-e with `count` volumes, 3 with `count` observations, 4 with `count` payments;
//   5 a file of `count` compact NFC-e, one after the other;
//   6 to 24 the compact NFC-e with `count` occurrences of each other repeated group of the
//     layout (see Groups), nested ones too: vol with ten lacres each, DI with ten adi each;
//     23 and 24 volumes and observations each on a line of its own; 25 NVE;
//   90 a file of `count` documents, some without a declaration, some with a byte order mark;
//   91 the compact NFC-e whose infCpl holds `count` kilobytes, half of them entities;
//   92 to 95 the compact NFC-e with `count` attributes, nested elements, characters of a tag
//     name or namespaces (see withDimension);
//   102 to 125 the shapes 2 to 25 with each occurrence padded to more than 17 KB;
//   130 to 133 groups holding many groups each: vol with 480 lacres, DI with 160 adi (17 KB each),
//     vol with 100 lacres (under 4 KB), `count` items with 100 NVE each.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <stdexcept>
#include <vector>

#include "fiscal/component/TulkNFe.h"
#include "fiscal/component/TulkNFeNotasFiscais.h"
#include "fiscal/model/qznNFe.h"
#include "fiscal/reader/TNFeR.h"
#include "fiscal/util/qznAuxiliar.h"
#include "platform/Codec.h"

namespace {

QByteArray sharedNfce() {
    QFile f(QStringLiteral(PDV_TEST_DATA_DIR "/nfe/documents/nfce-4.00-production.xml"));
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("missing shared NFC-e");
    return f.readAll().trimmed();
}

// The shared NFC-e with its items replaced by `count` copies of its first item.
QByteArray nfceWithItems(int count) {
    const QByteArray doc = sharedNfce();
    const qsizetype first = doc.indexOf("<det nItem=");
    const qsizetype lastEnd = doc.lastIndexOf("</det>") + 6;
    const qsizetype firstEnd = doc.indexOf("</det>", first) + 6;
    QByteArray item = doc.mid(first, firstEnd - first);
    item = item.mid(item.indexOf('>') + 1);
    QByteArray items;
    for (int i = 1; i <= count; ++i)
        items += "<det nItem=\"" + QByteArray::number(i) + "\">" + item + "\n            ";
    return doc.left(first) + items + doc.mid(lastEnd);
}

// The document without the blanks and line breaks between its tags.
QByteArray compact(const QByteArray& doc) {
    QByteArray out;
    out.reserve(doc.size());
    for (qsizetype i = 0; i < doc.size(); ++i) {
        if (doc[i] == '>') {
            qsizetype j = i + 1;
            while (j < doc.size() && (doc[j] == ' ' || doc[j] == '\n' || doc[j] == '\r' || doc[j] == '\t')) ++j;
            if (j < doc.size() && doc[j] == '<') {
                out += '>';
                i = j - 1;
                continue;
            }
        }
        out += doc[i];
    }
    return out;
}

// A repeated group of the layout: where its occurrences go in the compact NFC-e, and the
// text of occurrence n. An anchor of "%" puts them in place of the anchor's "%".
struct Group {
    const char* anchor;
    const char* around;  // the anchor's replacement, "%" standing for the occurrences
    QByteArray (*occurrence)(const QByteArray& n);
};

constexpr const char* Key = "41170410422724000187650010000000071000012588";

const Group Groups[] = {
    // 2 vol, 3 obsCont, 4 detPag: as the first benchmarks named them
    {"<modFrete>9</modFrete></transp>", "<modFrete>9</modFrete>%</transp>",
     [](const QByteArray& n) -> QByteArray {
         return "<vol><qVol>" + n + "</qVol><esp>CAIXA</esp><marca>M</marca><nVol>" + n +
                "</nVol><pesoL>1.500</pesoL><pesoB>1.750</pesoB></vol>";
     }},
    {"</infCpl>", "</infCpl>%",
     [](const QByteArray& n) -> QByteArray {
         return "<obsCont xCampo=\"c" + n + "\"><xTexto>texto " + n + "</xTexto></obsCont>";
     }},
    {"<pag>", "<pag>%",
     [](const QByteArray&) -> QByteArray {
         return "<detPag><indPag>0</indPag><tPag>01</tPag><vPag>1.00</vPag></detPag>";
     }},
    // 5 is the file of many documents
    {"", "", nullptr},
    // 6 NFref
    {"</verProc>", "</verProc>%",
     [](const QByteArray&) -> QByteArray { return QByteArray("<NFref><refNFe>") + Key + "</refNFe></NFref>"; }},
    // 7 autXML
    {"</dest>", "</dest>%",
     [](const QByteArray&) -> QByteArray { return "<autXML><CNPJ>10422724000187</CNPJ></autXML>"; }},
    // 8 DI, one addition each
    {"<indTot>1</indTot></prod>", "<indTot>1</indTot>%</prod>",
     [](const QByteArray& n) -> QByteArray {
         return "<DI><nDI>" + n + "</nDI><dDI>2017-04-01</dDI><xLocDesemb>Santos</xLocDesemb><UFDesemb>SP</UFDesemb>"
                "<dDesemb>2017-04-02</dDesemb><tpViaTransp>1</tpViaTransp><tpIntermedio>1</tpIntermedio>"
                "<cExportador>X</cExportador><adi><nAdicao>1</nAdicao><nSeqAdic>1</nSeqAdic>"
                "<cFabricante>F</cFabricante></adi></DI>";
     }},
    // 9 adi, all in one DI
    {"<indTot>1</indTot></prod>",
     "<indTot>1</indTot><DI><nDI>1</nDI><dDI>2017-04-01</dDI><cExportador>X</cExportador>%</DI></prod>",
     [](const QByteArray& n) -> QByteArray {
         return "<adi><nAdicao>" + n + "</nAdicao><nSeqAdic>" + n + "</nSeqAdic><cFabricante>F</cFabricante></adi>";
     }},
    // 10 detExport
    {"<indTot>1</indTot></prod>", "<indTot>1</indTot>%</prod>",
     [](const QByteArray& n) -> QByteArray {
         return "<detExport><nDraw>" + n + "</nDraw><exportInd><nRE>" + n + "</nRE><chNFe>" + Key +
                "</chNFe><qExport>1.0000</qExport></exportInd></detExport>";
     }},
    // 11 rastro
    {"<indTot>1</indTot></prod>", "<indTot>1</indTot>%</prod>",
     [](const QByteArray& n) -> QByteArray {
         return "<rastro><nLote>L" + n + "</nLote><qLote>1.000</qLote><dFab>2017-01-01</dFab>"
                "<dVal>2018-01-01</dVal></rastro>";
     }},
    // 12 med
    {"<indTot>1</indTot></prod>", "<indTot>1</indTot>%</prod>",
     [](const QByteArray& n) -> QByteArray {
         return "<med><cProdANVISA>" + n + "</cProdANVISA><nLote>L</nLote><qLote>1.000</qLote>"
                "<dFab>2017-01-01</dFab><dVal>2018-01-01</dVal><vPMC>1.00</vPMC></med>";
     }},
    // 13 arma
    {"<indTot>1</indTot></prod>", "<indTot>1</indTot>%</prod>",
     [](const QByteArray& n) -> QByteArray {
         return "<arma><tpArma>0</tpArma><nSerie>" + n + "</nSerie><nCano>" + n + "</nCano><descr>Arma</descr></arma>";
     }},
    // 14 lacres, all in one vol
    {"<modFrete>9</modFrete></transp>", "<modFrete>9</modFrete><vol><qVol>1</qVol>%</vol></transp>",
     [](const QByteArray& n) -> QByteArray { return "<lacres><nLacre>" + n + "</nLacre></lacres>"; }},
    // 15 reboque
    {"<modFrete>9</modFrete></transp>", "<modFrete>9</modFrete>%</transp>",
     [](const QByteArray&) -> QByteArray { return "<reboque><placa>AAA1234</placa><UF>PR</UF></reboque>"; }},
    // 16 dup
    {"</transp>", "</transp><cobr><fat><nFat>1</nFat><vOrig>1.00</vOrig></fat>%</cobr>",
     [](const QByteArray& n) -> QByteArray {
         return "<dup><nDup>" + n + "</nDup><dVenc>2017-05-01</dVenc><vDup>1.00</vDup></dup>";
     }},
    // 17 obsFisco
    {"</infCpl>", "</infCpl>%",
     [](const QByteArray& n) -> QByteArray {
         return "<obsFisco xCampo=\"f" + n + "\"><xTexto>texto " + n + "</xTexto></obsFisco>";
     }},
    // 18 procRef
    {"</infCpl>", "</infCpl>%",
     [](const QByteArray& n) -> QByteArray { return "<procRef><nProc>" + n + "</nProc><indProc>0</indProc></procRef>"; }},
    // 19 forDia
    {"</infAdic>", "</infAdic><cana><safra>2017</safra><ref>04/2017</ref>%<qTotMes>1</qTotMes></cana>",
     [](const QByteArray& n) -> QByteArray { return "<forDia dia=\"" + n + "\"><qtde>1.0</qtde></forDia>"; }},
    // 20 deduc
    {"</infAdic>", "</infAdic><cana><safra>2017</safra><ref>04/2017</ref>%<vFor>1.00</vFor></cana>",
     [](const QByteArray& n) -> QByteArray { return "<deduc><xDed>D" + n + "</xDed><vDed>1.00</vDed></deduc>"; }},
    // 21 vol, ten seals each: linear in the seals in all
    {"<modFrete>9</modFrete></transp>", "<modFrete>9</modFrete>%</transp>",
     [](const QByteArray& n) -> QByteArray {
         QByteArray v = "<vol><qVol>" + n + "</qVol>";
         for (int i = 0; i < 10; ++i) v += "<lacres><nLacre>" + n + "</nLacre></lacres>";
         return v + "</vol>";
     }},
    // 22 DI, ten additions each
    {"<indTot>1</indTot></prod>", "<indTot>1</indTot>%</prod>",
     [](const QByteArray& n) -> QByteArray {
         QByteArray d = "<DI><nDI>" + n + "</nDI><dDI>2017-04-01</dDI><cExportador>X</cExportador>";
         for (int i = 0; i < 10; ++i) d += "<adi><nAdicao>" + n + "</nAdicao><cFabricante>F</cFabricante></adi>";
         return d + "</DI>";
     }},
    // 23 vol and 24 obsCont, each on a line of its own, as an indented document writes them
    {"<modFrete>9</modFrete></transp>", "<modFrete>9</modFrete>%\n</transp>",
     [](const QByteArray& n) -> QByteArray { return "\n    <vol><qVol>" + n + "</qVol><esp>CAIXA</esp></vol>"; }},
    {"</infCpl>", "</infCpl>%\n",
     [](const QByteArray& n) -> QByteArray {
         return "\n    <obsCont xCampo=\"c" + n + "\"><xTexto>texto " + n + "</xTexto></obsCont>";
     }},
    // 25 NVE
    {"<NCM>", "%<NCM>", [](const QByteArray&) -> QByteArray { return "<NVE>AA0001</NVE>"; }},
};

// Elements of no group the reader knows, of about 17 KB: put into each occurrence of a group,
// they make it larger than any piece of text the reader might treat apart.
const QByteArray& padding() {
    static const QByteArray p = [] {
        QByteArray t = "<xPad>";
        for (int i = 0; i < 2176; ++i) t += "<x>1</x>";
        return t + "</xPad>";
    }();
    return p;
}

// Groups inside the occurrences of a group, many of them in each: 130 vol with 480 lacres
// (17 KB each), 131 DI with 160 adi (17 KB each), 132 vol with 100 lacres (under 4 KB each),
// 133 items with 100 NVE each.
QByteArray nestedOccurrence(int shape, const QByteArray& n) {
    QByteArray t;
    switch (shape) {
    case 130:
    case 132:
        t = "<vol><qVol>" + n + "</qVol><esp>CAIXA</esp>";
        for (int i = 0, inner = shape == 130 ? 480 : 100; i < inner; ++i)
            t += "<lacres><nLacre>" + n + "</nLacre></lacres>";
        return t + "</vol>";
    case 131:
        t = "<DI><nDI>" + n + "</nDI><dDI>2017-04-01</dDI><cExportador>X</cExportador>";
        for (int i = 0; i < 160; ++i)
            t += "<adi><nAdicao>" + n + "</nAdicao><nSeqAdic>1</nSeqAdic><cFabricante>F</cFabricante></adi>";
        return t + "</DI>";
    default:
        for (int i = 0; i < 100; ++i) t += "<NVE>AA" + QByteArray::number(1000 + i) + "</NVE>";
        return t;
    }
}

// The compact NFC-e with `count` occurrences of a repeated group put in (in its first item,
// for an item's group); from shape 102 on the group of shape - 100, each occurrence padded to
// more than 17 KB.
QByteArray withGroups(int shape, int count) {
    QByteArray doc = compact(sharedNfce());
    const bool padded = shape > 100;
    const Group& g = Groups[(padded ? shape - 100 : shape) - 2];
    QByteArray groups;
    for (int i = 1; i <= count; ++i) {
        QByteArray o = g.occurrence(QByteArray::number(i));
        if (padded) o.insert(o.lastIndexOf("</"), padding());
        groups += o;
    }
    QByteArray around(g.around);
    around.replace("%", groups);
    const qsizetype at = doc.indexOf(g.anchor);
    if (at < 0) throw std::runtime_error("anchor missing");
    return doc.replace(at, qsizetype(qstrlen(g.anchor)), around);
}

// A file of `count` documents of which every second is without a declaration and every
// third starts with a byte order mark: the cutting stays linear in every form.
std::vector<QByteArray> mixedDocuments(int count) {
    const QByteArray doc = compact(sharedNfce());
    const QByteArray body = doc.mid(doc.indexOf("?>") + 2);
    std::vector<QByteArray> docs;
    for (int i = 0; i < count; ++i)
        docs.push_back((i % 3 == 0 ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + (i % 2 ? body : doc));
    return docs;
}

// The compact NFC-e whose additional information is one text of `count` kilobytes, half of it
// entities.
QByteArray withLongText(int count) {
    QByteArray doc = compact(sharedNfce());
    QByteArray text;
    for (int i = 0; i < count * 1024 / 16; ++i) text += "A&amp;B&lt;C&#231;";
    return doc.replace("Fonte IBPT</infCpl>", "Fonte IBPT" + text + "</infCpl>");
}

// The compact NFC-e with `count` of one of the other dimensions of a text put in: 92 attributes
// on the document's element, 93 unknown elements nested inside one another, 94 characters of
// one unknown tag name, 95 namespace prefixes declared and used.
QByteArray withDimension(int shape, int count) {
    QByteArray doc = compact(sharedNfce());
    QByteArray text;
    switch (shape) {
    case 92:
        for (int i = 0; i < count; ++i) text += " a" + QByteArray::number(i) + "=\"v&amp;" + QByteArray::number(i) + "\"";
        return doc.replace("<infNFe ", "<infNFe" + text + " ");
    case 93:
        for (int i = 0; i < count; ++i) text += "<g>";
        for (int i = 0; i < count; ++i) text += "</g>";
        break;
    case 94: {
        const QByteArray name(count, 'x');
        text = "<" + name + ">t</" + name + ">";
        break;
    }
    default:
        for (int i = 0; i < count; ++i) {
            const QByteArray p = "p" + QByteArray::number(i);
            text += "<" + p + ":x xmlns:" + p + "=\"urn:" + p + "\">t</" + p + ":x>";
        }
    }
    return doc.replace("</infCpl>", "</infCpl>" + text);
}

// The documents of the shape, each as its own bytes.
std::vector<QByteArray> documents(const benchmark::State& state) {
    const int shape = int(state.range(0));
    const int count = int(state.range(1));
    switch (shape) {
    case 0: return {count == 0 ? sharedNfce() : nfceWithItems(count)};
    case 1: return {compact(count == 0 ? sharedNfce() : nfceWithItems(count))};
    case 5: return std::vector<QByteArray>(size_t(count), compact(sharedNfce()));
    case 90: return mixedDocuments(count);
    case 91: return {withLongText(count)};
    case 92:
    case 93:
    case 94:
    case 95: return {withDimension(shape, count)};
    case 130:
    case 131:
    case 132: {
        // In place of the occurrences of the plain shapes 21 (vol) and 22 (DI).
        QByteArray doc = compact(sharedNfce());
        QByteArray groups;
        for (int i = 1; i <= count; ++i) groups += nestedOccurrence(shape, QByteArray::number(i));
        if (shape == 131) return {doc.replace("<indTot>1</indTot></prod>", "<indTot>1</indTot>" + groups + "</prod>")};
        return {doc.replace("<modFrete>9</modFrete></transp>", "<modFrete>9</modFrete>" + groups + "</transp>")};
    }
    case 133: {
        QByteArray doc = nfceWithItems(count);
        doc.replace("<NCM>", nestedOccurrence(shape, {}) + "<NCM>");
        return {compact(doc)};
    }
    default: return {withGroups(shape, count)};
    }
}

// The documents as one file's bytes, a line break after each.
QByteArray file(const std::vector<QByteArray>& docs) {
    QByteArray all;
    for (const QByteArray& d : docs) all += d + "\n";
    return all;
}

qsizetype bytes(const std::vector<QByteArray>& docs) {
    qsizetype n = 0;
    for (const QByteArray& d : docs) n += d.size();
    return n;
}

void BM_LibXml2Dom(benchmark::State& state) {
    const std::vector<QByteArray> docs = documents(state);
    for (auto _ : state) {
        for (const QByteArray& text : docs) {
            xmlDocPtr doc = xmlReadMemory(text.constData(), int(text.size()), "nfe.xml", nullptr, XML_PARSE_NONET);
            if (!doc) state.SkipWithError("libxml2 refused the document");
            xmlFreeDoc(doc);
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes(docs));
}

// The reader alone, on a document's bytes as the document list gives them to it.
void BM_LerXml(benchmark::State& state) {
    const std::vector<QByteArray> docs = documents(state);
    for (auto _ : state) {
        for (const QByteArray& text : docs) {
            TNFe nfe;
            TNFeR reader(nfe);
            reader.Leitor.Arquivo = text;
            benchmark::DoNotOptimize(reader.LerXml());
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes(docs));
}

// The whole load from a text, as a caller holding the file's text calls it.
void BM_LoadFromString(benchmark::State& state) {
    const std::vector<QByteArray> docs = documents(state);
    const QString text = codec::fromAnsi(docs.size() == 1 ? docs.front() : file(docs));
    TTulkNFe component;
    for (auto _ : state) {
        component.NotasFiscais().Clear();
        benchmark::DoNotOptimize(component.NotasFiscais().LoadFromString(text));
    }
    if (component.NotasFiscais().Count() != int(docs.size())) state.SkipWithError("documents missing");
    state.SetBytesProcessed(state.iterations() * bytes(docs));
}

// The whole load from a file, as the print routine does it.
void BM_LoadFromFile(benchmark::State& state) {
    const std::vector<QByteArray> docs = documents(state);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("nfe.xml"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(docs.size() == 1 ? docs.front() : file(docs)) < 0) {
        state.SkipWithError("cannot write the file");
        return;
    }
    f.close();
    TTulkNFe component;
    for (auto _ : state) {
        component.NotasFiscais().Clear();
        benchmark::DoNotOptimize(component.NotasFiscais().LoadFromFile(path));
    }
    if (component.NotasFiscais().Count() != int(docs.size())) state.SkipWithError("documents missing");
    state.SetBytesProcessed(state.iterations() * bytes(docs));
}

// A field of the given size whose every decoded reference starts the next one: decoding
// must stay linear in the text (compare the runs).
void BM_DecodificarEntidades(benchmark::State& state) {
    QString text = QStringLiteral("&#x26;");
    while (text.size() < state.range(0)) text += QStringLiteral("#x26;");
    for (auto _ : state) benchmark::DoNotOptimize(DecodificarEntidadesXML(text));
    state.SetBytesProcessed(state.iterations() * text.size());
}

}  // namespace

BENCHMARK(BM_DecodificarEntidades)->Arg(64 * 1024)->Arg(512 * 1024);

#define SHAPES ArgNames({"shape", "count"}) \
    ->Args({0, 0})->Args({0, 10})->Args({0, 100})->Args({0, 1000}) \
    ->Args({1, 0})->Args({1, 30})->Args({1, 300})->Args({1, 1000}) \
    ->Args({2, 1000})->Args({2, 4000})->Args({2, 5000}) \
    ->Args({3, 1000})->Args({3, 4000}) \
    ->Args({4, 1000})->Args({4, 4000}) \
    ->Args({5, 100})->Args({5, 1000})
BENCHMARK(BM_LibXml2Dom)->SHAPES;
BENCHMARK(BM_LerXml)->SHAPES;
BENCHMARK(BM_LoadFromString)->SHAPES;
BENCHMARK(BM_LoadFromFile)->SHAPES;

// Every other repeated group and input dimension, at two sizes four times apart.
static void otherShapes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"shape", "count"});
    for (int shape = 6; shape <= 25; ++shape) b->Args({shape, 1000})->Args({shape, 4000});
    b->Args({90, 250})->Args({90, 1000})->Args({91, 100})->Args({91, 400});
    for (int shape = 92; shape <= 95; ++shape) b->Args({shape, 5000})->Args({shape, 20000});
    // Files of 5 and 20 MB.
    b->Args({5, 3300})->Args({5, 13200})->Args({91, 5000})->Args({91, 20000});
}
BENCHMARK(BM_LibXml2Dom)->Apply(otherShapes);
BENCHMARK(BM_LerXml)->Apply(otherShapes);
BENCHMARK(BM_LoadFromString)->Apply(otherShapes);

// Occurrences larger than any piece of text the reader might treat apart, and groups inside
// groups, under parents below and above that size, at two sizes four times apart.
static void largeShapes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"shape", "count"});
    for (int shape = 102; shape <= 125; ++shape)
        if (shape != 105) b->Args({shape, 25})->Args({shape, 100});
    b->Args({130, 25})->Args({130, 100})->Args({131, 10})->Args({131, 40})->Args({132, 250})->Args({132, 1000});
    b->Args({133, 100})->Args({133, 400});
}
BENCHMARK(BM_LibXml2Dom)->Apply(largeShapes);
BENCHMARK(BM_LerXml)->Apply(largeShapes);
BENCHMARK(BM_LoadFromString)->Apply(largeShapes);
