#pragma once
// The number-voiding request and its result, as the voiding printout reads them.
#include "fiscal/codes/qznConversao.h"
#include "platform/DateTime.h"

#include <QString>

struct TRetInutNFe {
    QString Id;
    QString CNPJ;
    QString nProt;
    int Modelo = 0;
    int Serie = 0;
    int ano = 0;
    int nNFIni = 0;
    int nNFFin = 0;
    QString xJust;
    QString versao;
    TqznTipoAmbiente tpAmb = taHomologacao;
    QString verAplic;
    int cStat = 0;
    QString xMotivo;
    int cUF = 0;
    TDateTime dhRecbto = 0;
};

struct TInutNFe {
    TRetInutNFe RetInutNFe;
};
