#pragma once
// The point of sale's adapter over the TEF component. The component was made for automations
// that drive a fiscal printer; the point of sale has none (the NFC-e is issued by the DFe
// service), so the adapter answers the printer's requests itself and hands the component's
// texts to the sale screen.
#include "app/backend/Jobs.h"
#include "app/plugin/module/ModuleState.h"
#include "app/screens/TEFAdapter.h"
#include "platform/ui/WidgetInputLock.h"
#include "tef/clients/TulkTEFDCliSiTef.h"
#include "tef/core/TulkTEFD.h"

#include <memory>

class QObject;

class THandleTEF : public TefAdapterSlot, public TEFAdapter {
public:
    THandleTEF();
    ~THandleTEF() override;

    void PrepareTEFConp(const QString& enterprise) override;
    void Payment(const QString& enterprise, const QString& band, TAutorization& autorization, const QString& cupom,
                 double value) override;
    void Administration(const QString& enterprise) override;
    void EndTEF(const QString& enterprise) override;
    void SaleEnded() override;

    // Confirms every pending transaction to its payment manager and clears the list.
    void ConfirmTransation();
    void PrintTransation();
    TJobs* GetTEFConfig();
    void InitializeTEF(const QString& enterprise);

    TTulkTEFD& CompTEF() { return *FCompTEF; }
    const TJobs* Jobs() const { return FJobs.get(); }
    // 1 once initialised, 0 after the end.
    int Tag() const { return FTag; }
    int IndiceTransacaoTef() const { return FIndiceTransacaoTef; }

    TTulkTEFDComandaECFImprimeVia OnComandaECFImprimeVia;

    // The handlers the adapter connects to the TEF component.
    void DoComandaECF(TTulkTEFDOperacaoECF operacao, TTulkTEFDResp& resp, int& retornoECF);
    void DoComandaECFAbreVinculado(const QString& coo, const QString& indiceECF, double valor, int& retornoECF);
    void DoComandaECFImprimeVia(TTulkTEFDTipoRelatorio tipoRelatorio, int via, const QStringList& imagemComprovante,
                                int& retornoECF);
    void DoComandaECFSubtotaliza(double descAcre, int& retornoECF);
    void DoExibeMensagem(TTulkTEFDOperacaoMensagem operacao, const QString& mensagem, int& modalResult);
    void DoInfoECF(TTulkTEFDInfoECF operacao, QString& retornoECF);
    // Keeps the screen alive; Esc interrupts the wait.
    void DoAguardaResp(const QString& arquivo, int segundosTimeOut, bool& interromper);
    // What a wait shows: the operator learns that Esc stops it, except in the one wait the
    // component does not let him stop (a message's minimum display time).
    static QString WaitText() { return QStringLiteral("Aguardar Resposta - Esc interrompe a espera"); }
    // The library client's menu and field requests go unanswered: a menu is cancelled, a field
    // keeps the answer the client prepared (empty when none).
    void DoExibeMenu(const QString& titulo, const QStringList& opcoes, int& itemSelecionado, bool& voltarMenu);
    void DoObtemCampo(const QString& titulo, int tamanhoMinimo, int tamanhoMaximo, int tipoCampo,
                      TTulkTEFDCliSiTefOperacaoCampo operacao, QString& resposta, bool& digitado, bool& voltarMenu);

private:
    // The payment manager the tenant's settings name (gpNenhum for no identifier).
    TTulkTEFDTipo GP(const QString& enterprise) const;
    const TTEF& Settings(const QString& enterprise) const;
    void Response(const QString& text);
    void MessageOp(const QString& text);
    void MessageCli(const QString& text);

    // The printer letter that tells a start's recovery whether the sale its leftovers belong to
    // was completed, taken from what lasts rather than from this process's emulated printer:
    // "L" when the NFC-e journal holds the sale's NFC-e as authorised, else "P".
    QString EstadoGravadoDaVenda(const QString& enterprise, TTulkTEFDTipo gp) const;

    int32_t FIndiceTransacaoTef = -1;
    // While the start recovers, the letter it answers, freed by the recovery's own reports.
    bool FRecuperando = false;
    QString FEstadoRecuperacao;
    std::unique_ptr<TTulkTEFD> FCompTEF;
    double FValue = 0;
    std::unique_ptr<TJobs> FJobs;
    QString sEStadoECF;
    int FTag = 0;
    // Keeps the operator out of the screens while the component has a transaction running.
    std::unique_ptr<ui::WidgetInputLock> FInputLock;
    // The last wait (what is awaited, and whether it is under way), the adapter's operation
    // under way, and the operator's Esc meanwhile, which the application-wide filter takes.
    QString FWaitFor;
    bool FWaiting = false;
    bool FBusy = false;
    bool FEscPressed = false;
    std::unique_ptr<QObject> FEscFilter;
};

// The process's adapter, for the library's load code.
std::unique_ptr<TefAdapterSlot> CreateHandleTEF();
