#pragma once
#include "fiscal/model/qznNFe.h"
#include "fiscal/reader/TLeitor.h"

// Fills a document model from the text of one NF-e or NFC-e XML (layouts 2.00 to 4.00),
// bare ("NFe") or wrapped with its protocol ("nfeProc"), group by group in the layout's
// order. It checks no signature, schema or total.
class TNFeR {
public:
    // The model is the caller's; the reader only fills it.
    explicit TNFeR(TNFe& nfe);

    // The owner puts the XML text (8-bit, ANSI) into Leitor.Arquivo before LerXml.
    TLeitor Leitor;
    TNFe& NFe;

    // True when read; a document that cannot be read raises Exception (a missing Id or
    // versao) or EConvertError (a malformed number or date), keeping what was read before.
    bool LerXml();

private:
    void lerIdentificacao(double versao);
    void lerItens(double versao);
    void lerItem(TDetCollectionItem& det, double versao);
    void lerImposto(TDetCollectionItem& det);
    void lerTotaisEDemais(double versao);

    char aspas_ = '"';
};
