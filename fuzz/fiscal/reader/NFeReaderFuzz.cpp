// Feeds arbitrary bytes to the NF-e reader, as a file the document list cuts and as the
// reader's text itself: it may refuse them with an exception, but it must never crash,
// hang or read outside its text.
#include <cstddef>
#include <cstdint>

#include "fiscal/model/qznNFe.h"
#include "fiscal/reader/DocumentText.h"
#include "fiscal/reader/TNFeR.h"
#include "platform/Exception.h"

namespace {

void read(const QByteArray& text) {
    TNFe nfe;
    TNFeR reader(nfe);
    reader.Leitor.Arquivo = text;
    try {
        reader.LerXml();
    } catch (const Exception&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    read(bytes);
    for (const QByteArray& document : document_text::fromFile(bytes)) read(document);
    return 0;
}
