#pragma once
// The file-exchange payment managers that differ only in where their files and program lie.
#include "tef/core/TulkTEFDClass.h"

struct TTulkTEFDPreset {
    TTulkTEFDTipo Tipo;
    const char* Name;
    const char* ArqReq;
    const char* ArqResp;
    const char* ArqSTS;
    const char* ArqTemp;
    const char* GPExeName;
};

class TTulkTEFDPresetTXT : public TTulkTEFDClassTXT {
public:
    TTulkTEFDPresetTXT(QObject* AOwner, const TTulkTEFDPreset& preset);
};

#define PDV_TEF_PRESET(Class)                                  \
    class Class : public TTulkTEFDPresetTXT {                  \
    public:                                                    \
        explicit Class(QObject* AOwner);                       \
    };
PDV_TEF_PRESET(TTulkTEFDDial)
PDV_TEF_PRESET(TTulkTEFDDisc)
PDV_TEF_PRESET(TTulkTEFDHiper)
PDV_TEF_PRESET(TTulkTEFDGpu)
PDV_TEF_PRESET(TTulkTEFDGoodCard)
PDV_TEF_PRESET(TTulkTEFDFoxWin)
PDV_TEF_PRESET(TTulkTEFDPetroCard)
PDV_TEF_PRESET(TTulkTEFDCrediShop)
PDV_TEF_PRESET(TTulkTEFDConvCard)
#undef PDV_TEF_PRESET

class TTulkTEFDAuttar : public TTulkTEFDPresetTXT {
public:
    explicit TTulkTEFDAuttar(QObject* AOwner);
    void FinalizarRequisicao() override;

protected:
    bool mostrarMensagemNCN() const override { return false; }
    bool avisoCancelamentoAuttar() const override { return true; }
};

// A place in the client order for a manager this system does not drive: initialising it fails.
class TTulkTEFDNaoSuportado : public TTulkTEFDClass {
public:
    TTulkTEFDNaoSuportado(QObject* AOwner, TTulkTEFDTipo tipo);
    void Inicializar() override;
};
