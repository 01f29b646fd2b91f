#pragma once
#include <QByteArray>
#include <QList>

// Until the document list reads files itself: the documents of an NF-e file, each as the
// 8-bit text the reader is given, decoded and cut exactly as the document list does
// (bytes as ANSI, a UTF-8 prolog honoured, one piece per "</nfeProc>", "</procNFe>" or
// "</NFe>", named XML entities decoded).
namespace document_text {

QList<QByteArray> fromFile(const QByteArray& bytes);

}  // namespace document_text
