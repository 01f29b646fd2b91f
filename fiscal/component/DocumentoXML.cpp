/*
 * Turns one slice of a loaded file into two renderings, ANSI text for the reader and the UTF-8
 * bytes of the same document. The declaration is scanned first because the encoding it names picks
 * the decoding path, and the UTF-8 side is settled before letter entities are replaced in the ANSI
 * side. Where the bytes already serve as UTF-8, the result shares the loaded array and marks a
 * window in it. A separate backward scan tells whether a text carries a signature tag.
 */
#include "fiscal/component/DocumentoXML.h"

#include <QString>
#include <cstring>
#include <optional>
#include <string_view>

#include "fiscal/util/TulkUtil.h"
#include "platform/Codec.h"
#include "platform/Exception.h"

namespace {

// Only ASCII letters change, so accented bytes compare as they are, whatever the locale.
char minuscula(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }

// The second text must already be in lower case, as only the document's side is folded. A start
// too near the end gives false before any byte is read.
bool comecaSemCaixa(QByteArrayView texto, qsizetype em, QByteArrayView minusculas) {
    if (em + minusculas.size() > texto.size()) return false;
    for (qsizetype k = 0; k < minusculas.size(); ++k)
        if (minuscula(texto[em + k]) != minusculas[k]) return false;
    return true;
}

// The cast matters where char is signed: an accented byte such as 0xE1 would be negative there and
// pass as a blank.
bool branco(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// The declaration at the start of a document, and the encoding it names.
struct Declaracao {
    qsizetype fim = 0;    // where the text after it begins; 0 without a declaration
    // This is a view into the document's bytes, valid only while they live.
    QByteArrayView nome;  // empty when it names none
};

// A declaration that is opened but never closed leaves fim at 0, so the caller handles the
// document as having none.
Declaracao declaracao(QByteArrayView doc) {
    qsizetype i = 0;
    while (i < doc.size() && branco(doc[i])) ++i;
    if (codec::detectBom(doc.sliced(i)) == codec::Bom::Utf8) i += 3;
    Declaracao d;
    if (!comecaSemCaixa(doc, i, "<?xml")) return d;
    const qsizetype fim = doc.indexOf("?>", i);
    if (fim < 0) return d;
    d.fim = fim + 2;
    // encoding = "name", either quote, blanks around "=".
    const QByteArrayView corpo = doc.sliced(i, fim - i);
    // A failed match moves on one byte and tries again. For encoding='UTF-8' v passes the equals
    // sign and stops at the quote, the next quote of the same kind ends the name, and nome becomes
    // UTF-8.
    for (qsizetype a = 0; a + 8 <= corpo.size(); ++a) {
        if (!comecaSemCaixa(corpo, a, "encoding")) continue;
        qsizetype v = a + 8;
        while (v < corpo.size() && QChar::isSpace(uchar(corpo[v]))) ++v;
        if (v >= corpo.size() || corpo[v] != '=') continue;
        ++v;
        while (v < corpo.size() && QChar::isSpace(uchar(corpo[v]))) ++v;
        if (v >= corpo.size() || (corpo[v] != '"' && corpo[v] != '\'')) continue;
        const qsizetype fimNome = corpo.indexOf(corpo[v], v + 1);
        if (fimNome < 0) continue;
        d.nome = corpo.sliced(v + 1, fimNome - v - 1);
        break;
    }
    return d;
}

}  // namespace

// Needs 0 <= inicio <= fim <= arquivo.size() and proprios no larger than fim - inicio, because
// sliced and first do not clamp their arguments.
DocumentoXML decodificarDocumento(const QByteArray& arquivo, qsizetype inicio, qsizetype fim, qsizetype proprios) {
    const QByteArrayView peca = QByteArrayView(arquivo).sliced(inicio, fim - inicio);
    const QByteArrayView doc = peca.first(proprios);
    const Declaracao d = declaracao(doc);
    // Whatever comes before the text (blanks, a byte-order mark, the declaration) goes once.
    qsizetype corpo = d.fim;
    // Without a declaration, leading blanks are dropped only when a byte-order mark follows them;
    // otherwise corpo goes back to 0 and they stay in the text.
    if (corpo == 0) {
        while (corpo < doc.size() && branco(doc[corpo])) ++corpo;
        if (codec::detectBom(doc.sliced(corpo)) == codec::Bom::Utf8) corpo += 3;
        else corpo = 0;
    }
    const QByteArrayView texto = peca.sliced(corpo);

    DocumentoXML r;
    bool exato = false;
    const bool declarada = !d.nome.isEmpty();
    const bool utf8Declarado = declarada && NomeDeCodificacaoUTF8(QString::fromLatin1(d.nome));
    // Other named encodings go through one Unicode string from which both outputs are made. inicio
    // stays 0 because utf8 is then an array of its own.
    if (declarada && !utf8Declarado && !codec::isAnsiName(d.nome)) {
        const std::optional<QString> decodificado = codec::decodeNamed(texto, d.nome);
        if (!decodificado)
            throw Exception(QStringLiteral("Codificação desconhecida: ") + QString::fromLatin1(d.nome));
        r.texto = codec::toAnsi(*decodificado);
        r.utf8 = codec::toUtf8(*decodificado);
        r.tamanho = r.utf8.size();
        decodificarEntidadesDeLetras(r.texto);
        return r;
    }
    std::optional<QByteArray> direto;
    // A document that declares ANSI skips this attempt, even if its bytes would pass as UTF-8.
    if (!declarada || utf8Declarado) direto = codec::wellFormedUtf8ToAnsi(texto, &exato);
    if (direto) r.texto = *std::move(direto);
    // Bytes that are no UTF-8 are ANSI, unless declared otherwise; only the document's own count.
    else if (utf8Declarado || (!declarada && codec::isUtf8(doc))) r.texto = codec::utf8ToAnsi(texto);
    else r.texto = texto.toByteArray();
    if (exato) {
        // Qt's implicit sharing makes this assignment cheap, but utf8 then holds the whole file:
        // only the tamanho bytes from inicio belong to this document.
        r.utf8 = arquivo;
        r.inicio = inicio + corpo;
        r.tamanho = texto.size();
    } else {
        r.utf8 = codec::ansiToUtf8(r.texto);
        r.tamanho = r.utf8.size();
    }
    // Runs after utf8 is filled, so the UTF-8 side keeps its entities as written.
    decodificarEntidadesDeLetras(r.texto);
    return r;
}

void decodificarEntidadesDeLetras(QByteArray& texto) {
    static constexpr struct {
        std::string_view nome;  // between "&" and ";"
        char letra;             // its ANSI byte
    } kEntidades[] = {
        {"aacute", '\xE1'}, {"Aacute", '\xC1'}, {"acirc", '\xE2'},  {"Acirc", '\xC2'},  {"atilde", '\xE3'},
        {"Atilde", '\xC3'}, {"agrave", '\xE0'}, {"Agrave", '\xC0'}, {"eacute", '\xE9'}, {"Eacute", '\xC9'},
        {"ecirc", '\xEA'},  {"Ecirc", '\xCA'},  {"iacute", '\xED'}, {"Iacute", '\xCD'}, {"oacute", '\xF3'},
        {"Oacute", '\xD3'}, {"otilde", '\xF5'}, {"Otilde", '\xD5'}, {"ocirc", '\xF4'},  {"Ocirc", '\xD4'},
        {"uacute", '\xFA'}, {"Uacute", '\xDA'}, {"uuml", '\xFC'},   {"Uuml", '\xDC'},   {"ccedil", '\xE7'},
        {"Ccedil", '\xC7'},
    };
    // Returning here spares a text without entities the call to data(), which would copy a shared
    // array.
    qsizetype l = texto.indexOf('&');
    if (l < 0) return;
    // One pass, writing over the text: no entity holds "&" or ";", so none can overlap another.
    char* t = texto.data();
    const qsizetype n = texto.size();
    // l reads and e writes, and e never passes l because a replacement is shorter than its entity.
    // In "a&ccedil;b" the letter goes to index 1, l jumps to 9, "b" lands at 2 and the text is cut
    // to 3 bytes.
    qsizetype e = l;
    while (l < n) {
        if (t[l] == '&') {
            // Seven bytes hold the longest name, six letters, and its semicolon, so a stray
            // ampersand does not search the rest of the text.
            const char* fim = static_cast<const char*>(std::memchr(t + l + 1, ';', size_t(std::min<qsizetype>(n - l - 1, 7))));
            bool trocou = false;
            if (fim) {
                const std::string_view nome(t + l + 1, size_t(fim - (t + l + 1)));
                for (const auto& entidade : kEntidades)
                    if (nome == entidade.nome) {
                        t[e++] = entidade.letra;
                        l = fim - t + 1;
                        trocou = true;
                        break;
                    }
            }
            if (trocou) continue;
        }
        t[e++] = t[l++];
    }
    texto.truncate(e);
}

bool contemAssinatura(QByteArrayView texto) {
    // From the end: the signature closes a signed document.
    static constexpr QByteArrayView kMarca = "<signature";
    // The index is signed, so a text shorter than the mark starts below 0 and skips the loop.
    for (qsizetype i = texto.size() - kMarca.size(); i >= 0; --i)
        if (texto[i] == '<' && comecaSemCaixa(texto, i, kMarca)) return true;
    return false;
}
