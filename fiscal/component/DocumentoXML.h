#pragma once
// One document cut from a loaded text, decoded by its own bytes: its declaration names its
// encoding; without one it is UTF-8 when its bytes are well-formed UTF-8, and ANSI otherwise.
#include <QByteArray>
#include <QByteArrayView>

struct DocumentoXML {
    // The text for the reader: ANSI bytes without the declaration, entities of accented
    // letters decoded.
    QByteArray texto;
    // The document's UTF-8 bytes after its declaration: `utf8` is the loaded text itself, from
    // `inicio` on, when the document's bytes are those already; else its own copy.
    QByteArray utf8;
    qsizetype inicio = 0;
    qsizetype tamanho = 0;
};

// The document held by `arquivo` in [inicio, fim), of which the first `proprios` bytes are
// its own: the rest (the character after its closing tag, which its piece keeps) does not count
// when the encoding is judged.
DocumentoXML decodificarDocumento(const QByteArray& arquivo, qsizetype inicio, qsizetype fim, qsizetype proprios);

// The entities of accented letters (&aacute; and the like) as their ANSI bytes. The ones that can
// form markup are left to the reader, which decodes each field on its own.
void decodificarEntidadesDeLetras(QByteArray& texto);

// Whether the text holds "<signature" in any case.
bool contemAssinatura(QByteArrayView texto);
