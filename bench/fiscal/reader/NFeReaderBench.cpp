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
//   5 a file of `count` compact NFC-e, one after the other.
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

// The compact NFC-e with `count` occurrences of a repeated group put in.
QByteArray withGroups(int shape, int count) {
    QByteArray doc = compact(sharedNfce());
    QByteArray groups;
    for (int i = 1; i <= count; ++i) {
        const QByteArray n = QByteArray::number(i);
        if (shape == 2)
            groups += "<vol><qVol>" + n + "</qVol><esp>CAIXA</esp><marca>M</marca><nVol>" + n +
                      "</nVol><pesoL>1.500</pesoL><pesoB>1.750</pesoB></vol>";
        else if (shape == 3)
            groups += "<obsCont xCampo=\"c" + n + "\"><xTexto>texto " + n + "</xTexto></obsCont>";
        else
            groups += "<detPag><indPag>0</indPag><tPag>01</tPag><vPag>1.00</vPag></detPag>";
    }
    if (shape == 2) doc.replace("<modFrete>9</modFrete></transp>", "<modFrete>9</modFrete>" + groups + "</transp>");
    else if (shape == 3) doc.replace("</infCpl>", "</infCpl>" + groups);
    else doc.replace("<pag>", "<pag>" + groups);
    return doc;
}

// The documents of the shape, each as its own bytes.
std::vector<QByteArray> documents(const benchmark::State& state) {
    const int shape = int(state.range(0));
    const int count = int(state.range(1));
    switch (shape) {
    case 0: return {count == 0 ? sharedNfce() : nfceWithItems(count)};
    case 1: return {compact(count == 0 ? sharedNfce() : nfceWithItems(count))};
    case 5: return std::vector<QByteArray>(size_t(count), compact(sharedNfce()));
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
