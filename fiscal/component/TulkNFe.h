#pragma once
// The NF-e/NFC-e document component: configuration, document list, DANFE link, and the NFC-e
// QR-code text, consult URL and contingency key that a receipt needs when a document lacks them.
#include "fiscal/component/TulkDFe.h"
#include "fiscal/component/TulkNFeConfiguracoes.h"
#include "fiscal/component/TulkNFeDANFELink.h"
#include "fiscal/component/TulkNFeInutilizacao.h"
#include "fiscal/util/TulkDFeException.h"
#include "platform/Currency.h"

#include <memory>

class TNFe;
class TEventoNFe;
class TNotasFiscais;

class TTulkNFe : public TTulkDFe {
    Q_OBJECT
public:
    explicit TTulkNFe(QObject* AOwner = nullptr);
    ~TTulkNFe() override;

    QString About() const override { return QStringLiteral("TulkNFe Ver: 2.0.0a"); }
    QString GetNomeModeloDFe() const override;

    TConfiguracoesNFe& Configuracoes() const { return static_cast<TConfiguracoesNFe&>(TTulkDFe::Configuracoes()); }
    TNotasFiscais& NotasFiscais() const { return *FNotasFiscais; }
    TEventoNFe& EventoNFe() const { return *FEventoNFe; }
    TInutNFe& InutNFe() const { return *FInutNFe; }

    TTulkNFeDANFELink* DANFE() const { return FDANFE; }
    // Links both ways; the previously linked component is unlinked first.
    void setDANFE(TTulkNFeDANFELink* Value);

    QString GetURLConsultaNFCe(int CUF, TqznTipoAmbiente TipoAmbiente, double Versao);
    QString GetURLQRCode(int CUF, TqznTipoAmbiente TipoAmbiente, const QString& AChaveNFe,
                         const QString& Destinatario, TDateTime DataHoraEmissao, Currency ValorTotalNF,
                         Currency ValorTotalICMS, const QString& DigestValue, double Versao);
    TqznVersaoQrCode AjustarVersaoQRCode(TqznVersaoQrCode AVersaoQRCode, TqznVersaoDF AVersaoXML) const;
    QString GerarChaveContingencia(const TNFe& FNFe) const;

protected:
    TConfiguracoes* CriarConfiguracoes() override;
    void Notification(TTulkComponent* AComponent, TOperation Operation) override;

private:
    TTulkNFeDANFELink* FDANFE = nullptr;
    std::unique_ptr<TNotasFiscais> FNotasFiscais;
    std::unique_ptr<TEventoNFe> FEventoNFe;
    std::unique_ptr<TInutNFe> FInutNFe;
};
