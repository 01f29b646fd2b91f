#pragma once
#include "fiscal/component/TulkNFe.h"
#include "fiscal/component/TulkNFeNotasFiscais.h"

// A DANFE component that records what it was asked to print.
class FakeDanfe : public TTulkNFeDANFELink {
public:
    using TTulkNFeDANFELink::TTulkNFeDANFELink;
    TqznTipoImpressao TipoDANFE() const override { return tiNFCe; }
    void ImprimirDANFE(const TNFe* NFE) override {
        ++impressoes;
        ultimo = NFE;
        documentos = TulkNFe() ? TulkNFe()->NotasFiscais().Count() : -1;
    }
    int impressoes = 0;
    int documentos = 0;
    const TNFe* ultimo = reinterpret_cast<const TNFe*>(1);
};
