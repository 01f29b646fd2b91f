/*
 * Cuts a file's bytes into one text per fiscal document: the whole file is decoded first, then
 * pieces are taken from the front until no "</NFe>" is left, and each piece has its entities
 * decoded by itself.
 */
#include "fiscal/reader/DocumentText.h"

#include <QString>

#include "fiscal/reader/ReaderText.h"
#include "fiscal/util/TulkUtil.h"
#include "platform/Codec.h"

namespace document_text {

namespace {

QByteArray readerText(const QByteArray& piece) {
    const bool utf8 = XMLDeclaraUTF8(codec::fromAnsi(piece));
    return codec::toAnsi(ConverterEntidadesXML(piece, TDirecaoEntidades::Decodificar, utf8));
}

}  // namespace

QList<QByteArray> fromFile(const QByteArray& bytes) {
    QByteArray rest = codec::toAnsi(DecodificarXMLUTF8(codec::fromAnsi(bytes)));

    QList<QByteArray> documents;
    while (rest.contains("</NFe>")) {
        qsizetype p = rest.indexOf("</nfeProc>");
        if (p < 0) p = rest.indexOf("</procNFe>");
        // Both wrapper tags are 10 characters long, so one length serves for either.
        qsizetype end = p + 10;  // the closing tag; the piece keeps one more character
        if (p < 0) {
            p = rest.indexOf("</NFe>");
            end = p + 6;
        }
        documents.append(readerText(rest.left(end + 1)));
        // Cutting at end takes a closing tag away each round, so rest shrinks and the loop ends.
        rest = reader_text::trimBytes(QByteArrayView(rest).sliced(end)).toByteArray();
    }
    return documents;
}

}  // namespace document_text
