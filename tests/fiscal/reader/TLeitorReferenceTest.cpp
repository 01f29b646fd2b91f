// The reader answers its searches from an index; a plain transcription of the search
// rules, run on the same texts, must give the same fragments and fields.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <random>

#include "fiscal/reader/TLeitor.h"
#include "platform/Codec.h"
#include "tests/support/TempDir.h"

namespace {

QByteArray trimmed(QByteArray s, bool left = true) {
    qsizetype b = 0, e = s.size();
    while (left && b < e && static_cast<unsigned char>(s[b]) <= 0x20) ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 0x20) --e;
    return s.mid(b, e - b);
}

qsizetype pos(const QByteArray& needle, const QByteArray& hay) { return hay.indexOf(needle) + 1; }  // 1-based

// The fragment search, step by step on copies, 1-based like the rules.
QByteArray refExtrai(const QByteArray& parent, QByteArray inicio, QByteArray fim, int item) {
    inicio = trimmed(inicio);
    fim = trimmed(fim);
    if (fim.isEmpty()) fim = inicio;
    const qsizetype len = fim.size();
    QByteArray text = parent;
    for (int i = 1; i < item; ++i) text = text.mid(pos("</" + fim + ">", text) + len + 3 - 1);
    qsizetype a = pos("</" + fim + ">", text);
    if (a == 0) a = pos("</" + fim + ":", text);
    text = text.left(a + len + 3);
    qsizetype s = pos("<" + inicio + ">", text);
    if (s == 0) s = pos("<" + inicio + " ", text);
    if (s == 0) s = pos("<" + inicio + ":", text);
    if (s == 0) return QByteArray();
    text = text.mid(s - 1);
    qsizetype b = pos("</" + fim + ">", text);
    if (b == 0) b = pos("</" + fim + ":", text);
    return trimmed(text.left(b + len + 2), false);
}

QByteArray refCampo(const QByteArray& grupo, QByteArray tag, const QByteArray& parada) {
    tag = trimmed(tag).toUpper();
    const QByteArray upper = grupo.toUpper();
    const qsizetype b = pos("<" + tag + ">", upper);
    qsizetype c = b;
    if (!trimmed(parada).isEmpty()) {
        c = pos("<" + trimmed(parada).toUpper() + ">", upper);
        if (c == 0) c = b;
    }
    if (!(b > 0 && c >= b)) return QByteArray();
    const qsizetype start = b + tag.size() + 2;
    const qsizetype e = pos("</" + tag + ">", upper);
    if (e < start) return QByteArray();
    return trimmed(grupo.mid(start - 1, e - start));
}

QList<QByteArray> texts() {
    QList<QByteArray> all;
    for (const QString& dir : {QStringLiteral(PDV_TEST_DIR "/documents"), testsupport::testDataPath(QStringLiteral("nfe/documents"))})
        for (const QFileInfo& f : QDir(dir).entryInfoList({"*.xml"}, QDir::Files, QDir::Name)) {
            QFile file(f.filePath());
            if (file.open(QIODevice::ReadOnly)) all.append(file.readAll());
        }
    // Damaged copies: cut, and with tag characters dropped or moved.
    std::mt19937 random(7);
    const QList<QByteArray> originals = all;
    for (const QByteArray& t : originals) {
        all.append(t.left(qsizetype(random() % t.size())));
        QByteArray damaged = t;
        for (int k = 0; k < 200; ++k) {
            const qsizetype at = qsizetype(random() % damaged.size());
            const char pick[] = {'<', '>', '/', ':', ' ', 'x', 'E'};
            damaged[at] = pick[random() % sizeof pick];
        }
        all.append(damaged);
    }
    return all;
}

const QByteArray kTags[] = {"infNFe", "ide", "emit", "enderEmit", "dest", "det", "prod", "imposto", "ICMS", "PIS",
                            "COFINS", "IPI", "total", "ICMSTot", "transp", "vol", "pag", "detPag", "card",
                            "infAdic", "obsCont", "infNFeSupl", "protNFe", "Signature", "NFref", "refNF", "x",
                            "det nItem=\"2\"", "infNFe Id", "x:y", " ICMS "};
const QByteArray kFields[] = {"cUF", "cnf", "xNome", "CNPJ", "CPF", "vProd", "qCom", "CST", "CSOSN", "orig", "vBC",
                              "tPag", "vPag", "nItem", "DigestValue", "qrCode", "UF", "mod", "vNF", "infCpl", ""};

}  // namespace

TEST(TLeitorReference, FragmentsAndFieldsMatchThePlainSearch) {
    int compared = 0;
    for (const QByteArray& text : texts()) {
        TLeitor l;
        l.Arquivo = text;
        // The item search: a start tag with its attribute, the plain end tag.
        for (int n = 1; n <= 3; ++n) {
            const QByteArray start = "det nItem=\"" + QByteArray::number(n) + "\"";
            ASSERT_EQ(l.rExtrai(1, start, "det"), refExtrai(text, start, "det", 1)) << n;
        }
        for (const QByteArray& tag : kTags) {
            for (int item = 1; item <= 3; ++item) {
                const QByteArray parent = l.Nivel[0].isNull() ? text : l.Arquivo;
                const QByteArray expected = refExtrai(parent, tag, QByteArray(), item);
                const QByteArray before = l.Nivel[1];
                ASSERT_EQ(l.rExtrai(1, tag, {}, item), expected) << tag.constData() << " " << item;
                EXPECT_EQ(l.Nivel[1], expected.isEmpty() ? before : expected);
                if (expected.isEmpty()) continue;
                for (const QByteArray& inner : kTags) {
                    const QByteArray level1 = l.Nivel[1];
                    const QByteArray expectedInner = refExtrai(level1, inner, QByteArray(), 1);
                    ASSERT_EQ(l.rExtrai(2, inner), expectedInner) << tag.constData() << "/" << inner.constData();
                    if (!expectedInner.isEmpty()) {
                        for (const QByteArray& field : kFields)
                            ASSERT_EQ(codec::toAnsi(l.rCampo(tcEsp, field, "vol").toString()),
                                      refCampo(expectedInner, field, "vol"))
                                << inner.constData() << "." << field.constData();
                    }
                    l.Grupo = level1;
                }
                for (const QByteArray& field : kFields) {
                    ASSERT_EQ(codec::toAnsi(l.rCampo(tcEsp, field).toString()), refCampo(l.Grupo, field, {}))
                        << tag.constData() << "." << field.constData();
                    ++compared;
                }
            }
        }
    }
    EXPECT_GT(compared, 1000);
}

TEST(TLeitorReference, OccurrencesAskedInAnyOrderMatchThePlainSearch) {
    // Many occurrences of a group, some written with attributes, a colon or another case,
    // inside a larger text, so that the skips run through the index of a large fragment.
    QByteArray groups;
    std::mt19937 random(11);
    for (int i = 1; i <= 400; ++i) {
        const char* starts[] = {"<vol>", "<vol a=\"1\">", "<vol:x>", "<VOL>"};
        const char* ends[] = {"</vol>", "</vol>", "</vol:x>", "</VOL>"};
        const size_t k = random() % 4;
        groups += starts[k] + ("<qVol>" + QByteArray::number(i) + "</qVol>") + ends[k] + "\n";
    }
    const QByteArray text = "<NFe><transp><modFrete>9</modFrete>" + groups + "</transp></NFe>";
    std::vector<int> order;
    for (int i = 1; i <= 402; ++i) order.push_back(i);
    for (int i = 402; i >= 1; i -= 7) order.push_back(i);
    for (int k = 0; k < 200; ++k) order.push_back(int(random() % 402) + 1);
    TLeitor l;
    l.Arquivo = text;
    for (int level = 1; level <= 2; ++level) {
        const QByteArray parent = level == 1 ? text : l.rExtrai(1, "transp");
        for (int item : order) {
            const QByteArray expected = refExtrai(parent, "vol", {}, item);
            ASSERT_EQ(l.rExtrai(level, "vol", {}, item), expected) << level << " " << item;
            if (!expected.isEmpty()) {
                ASSERT_EQ(codec::toAnsi(l.rCampo(tcStr, "qVol").toString()), refCampo(expected, "qVol", {}));
            }
            // Another group ending the same way, and a field, between two occurrences.
            ASSERT_EQ(l.rExtrai(level, "modFrete", "vol", item % 5 + 1), refExtrai(parent, "modFrete", "vol", item % 5 + 1));
        }
    }
    // A new text of the same size is searched afresh, never from where the old one stopped.
    QByteArray other = text;
    other.replace("<qVol>1</qVol>", "<qVol>9</qVol>");
    l.rExtrai(1, "vol", {}, 3);
    l.Arquivo = other;
    EXPECT_EQ(l.rExtrai(1, "vol", {}, 4), refExtrai(other, "vol", {}, 4));
}

TEST(TLeitorReference, NestedOccurrencesReadInLoopsMatchThePlainSearch) {
    // Groups inside the occurrences of a group, read as the document's loops read them: text
    // and stray end tags before a start tag, end tags with a colon, a start named apart from
    // its end, and a search of an earlier occurrence between two of the loop.
    QByteArray vols;
    std::mt19937 random(5);
    for (int i = 1; i <= 300; ++i) {
        vols += "<vol><qVol>" + QByteArray::number(i) + "</qVol>";
        for (int j = 0; j < int(random() % 5); ++j) {
            const char* forms[] = {"<lacres><nLacre>N</nLacre></lacres>", " \n <lacres>x</lacres>",
                                   "</lacres> <lacres>y</lacres>", "<lacres>z</lacres:w>",
                                   "<lac>a</lacres>", "t<lacres a=\"1\">b</lacres>"};
            vols += forms[random() % 6];
        }
        vols += "</vol>\n";
    }
    const QByteArray text = "<NFe><transp><modFrete>9</modFrete>" + vols + "</transp></NFe>";
    TLeitor l;
    l.Arquivo = text;
    l.rExtrai(1, "transp");
    const QByteArray transp = l.Nivel[1];
    for (int i = 1;; ++i) {
        const QByteArray vol = refExtrai(transp, "vol", {}, i);
        ASSERT_EQ(l.rExtrai(2, "vol", {}, i), vol) << i;
        if (vol.isEmpty()) break;
        for (const char* inicio : {"lacres", "lac"}) {
            for (int j = 1;; ++j) {
                const QByteArray expected = refExtrai(vol, inicio, "lacres", j);
                ASSERT_EQ(l.rExtrai(3, inicio, "lacres", j), expected) << i << " " << inicio << " " << j;
                if (j % 3 == 0) {
                    ASSERT_EQ(l.rExtrai(3, inicio, "lacres", j - 1), refExtrai(vol, inicio, "lacres", j - 1));
                }
                if (expected.isEmpty()) break;
            }
        }
    }
}

TEST(TLeitorReference, LargeOccurrencesAndGroupsInsideThemMatchThePlainSearch) {
    // Occurrences of more than 16 KB under a parent that is not the whole text, groups read
    // inside each, and the parent's own fields read again between two of its occurrences.
    std::mt19937 random(3);
    QByteArray vols;
    for (int i = 1; i <= 6; ++i) {
        vols += "<vol><qVol>" + QByteArray::number(i) + "</qVol>";
        const int lacres = i % 2 ? 700 : int(random() % 40);
        for (int j = 0; j < lacres; ++j) {
            const char* forms[] = {"<lacres><nLacre>N</nLacre></lacres>", "<lacres a=\"1\"><nLacre>A</nLacre></lacres>",
                                   "<LACRES>x</LACRES>", "</lacres><lacres>y</lacres>", "<lacres:z>w</lacres:z>"};
            vols += forms[random() % 5];
        }
        vols += "</vol>";
    }
    const QByteArray text = "<NFe><transp><modFrete>9</modFrete>" + vols + "<esp>E</esp></transp><x/></NFe>";
    ASSERT_GT(text.size(), 3 * 16 * 1024);
    for (bool again : {false, true}) {
        TLeitor l;
        l.Arquivo = text;
        ASSERT_EQ(l.rExtrai(1, "transp"), refExtrai(text, "transp", {}, 1));
        const QByteArray transp = l.Nivel[1];
        for (int i = 1;; ++i) {
            const QByteArray vol = refExtrai(transp, "vol", {}, i);
            ASSERT_EQ(l.rExtrai(2, "vol", {}, i), vol) << i;
            if (vol.isEmpty()) break;
            for (int j = 1;; ++j) {
                const QByteArray lacre = refExtrai(vol, "lacres", {}, j);
                ASSERT_EQ(l.rExtrai(3, "lacres", {}, j), lacre) << i << " " << j;
                if (lacre.isEmpty()) break;
                ASSERT_EQ(codec::toAnsi(l.rCampo(tcStr, "nLacre").toString()), refCampo(lacre, "nLacre", {}));
                if (again && j % 50 == 0) {
                    // A field of the parents, and an earlier occurrence, between two reads of the loop.
                    l.Grupo = transp;
                    ASSERT_EQ(codec::toAnsi(l.rCampo(tcStr, "esp").toString()), refCampo(transp, "esp", {}));
                    l.Grupo = vol;
                    ASSERT_EQ(codec::toAnsi(l.rCampo(tcStr, "qVol").toString()), refCampo(vol, "qVol", {}));
                    ASSERT_EQ(l.rExtrai(3, "lacres", {}, j / 2), refExtrai(vol, "lacres", {}, j / 2));
                }
            }
        }
        // A text of its own between two reads of the document, then the document again.
        l.Grupo = "<g><esp>F</esp></g>";
        EXPECT_EQ(l.rCampo(tcStr, "esp").toString(), "F");
        l.Grupo = transp;
        EXPECT_EQ(codec::toAnsi(l.rCampo(tcStr, "modFrete").toString()), "9");
        EXPECT_EQ(l.rExtrai(2, "vol", {}, 5), refExtrai(transp, "vol", {}, 5));
    }
}
