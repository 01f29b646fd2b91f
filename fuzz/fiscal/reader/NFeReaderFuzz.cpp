// Feeds arbitrary bytes to the NF-e reader, as the reader's text itself and as a file the
// document list cuts into documents: it may refuse them with an exception, but it must never crash,
// hang or read outside its text.
#include <cstddef>
#include <cstdint>

#include "fiscal/component/TulkNFe.h"
#include "fiscal/component/TulkNFeNotasFiscais.h"
#include "fiscal/model/qznNFe.h"
#include "fiscal/reader/TNFeR.h"
#include "platform/Codec.h"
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
    TTulkNFe component;
    try {
        component.NotasFiscais().LoadFromString(codec::fromAnsi(bytes));
    } catch (const Exception&) {
    }
    return 0;
}
