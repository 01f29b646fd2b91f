// Reading an NFC-e into the model against parsing the same text into a libxml2 DOM.
// Goals: our reader no slower than the DOM parse, and linear in the number of items
// (compare the /10, /100 and /1000 runs).
#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <QFile>
#include <stdexcept>

#include "fiscal/model/qznNFe.h"
#include "fiscal/reader/TNFeR.h"

namespace {

QByteArray sharedNfce() {
    QFile f(QStringLiteral(PDV_TEST_DATA_DIR "/nfe/documents/nfce-4.00-production.xml"));
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("missing shared NFC-e");
    return f.readAll();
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

QByteArray input(const benchmark::State& state) {
    return state.range(0) == 0 ? sharedNfce() : nfceWithItems(int(state.range(0)));
}

void BM_LibXml2Dom(benchmark::State& state) {
    const QByteArray text = input(state);
    for (auto _ : state) {
        xmlDocPtr doc = xmlReadMemory(text.constData(), int(text.size()), "nfe.xml", nullptr, XML_PARSE_NONET);
        benchmark::DoNotOptimize(doc);
        xmlFreeDoc(doc);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

void BM_LerXml(benchmark::State& state) {
    const QByteArray text = input(state);
    for (auto _ : state) {
        TNFe nfe;
        TNFeR reader(nfe);
        reader.Leitor.Arquivo = text;
        benchmark::DoNotOptimize(reader.LerXml());
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

}  // namespace

// 0 is the shared NFC-e as it is; the others carry that many items.
BENCHMARK(BM_LibXml2Dom)->Arg(0)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(BM_LerXml)->Arg(0)->Arg(10)->Arg(100)->Arg(1000);
