#pragma once
// What the command-file card clients share: exchange-file names of their own (the base's stay
// empty), the waits, the pending-payment handling and the management-report printing.
#include "tef/core/TulkTEFD.h"

#include <functional>

class TTulkTEFDClienteComando : public TTulkTEFDClass {
public:
    TTulkTEFDClienteComando(QObject* AOwner, const QString& mensagemAtivarGP);

    QString ArqReq() const { return fArqReq; }
    void setArqReq(const QString& v);
    QString ArqTemp() const { return fArqTemp; }
    void setArqTemp(const QString& v);
    QString ArqSTS() const { return fArqSTS; }
    void setArqSTS(const QString& v);
    QString ArqResp() const { return fArqResp; }
    void setArqResp(const QString& v);

    using TTulkTEFDClass::CNC;
    using TTulkTEFDClass::CNF;
    using TTulkTEFDClass::NCN;
    bool ProcessarRespostaPagamento(const QString& IndiceFPG_ECF, double Valor) override;
    void AtivarGP() override;
    void VerificaAtivo() override {}
    bool CHQ(double, const QString&, const QString&, const QString&, char, const QString&, TDateTime,
             const QString&, const QString&, const QString&, const QString&, const QString&, const QString&,
             const QString&, const QString&) override {
        return false;
    }
    // Neither manager takes an undo or a cancellation from the automation: the operator is told
    // to cancel the payment at the manager, and it is not reported as cancelled (NCN raises, CNC
    // answers false), so its backup stays, until the operator says it was cancelled there.
    void NCN() override;
    void NCN(const QString& Rede, const QString& NSU, const QString& Finalizacao, double Valor = 0,
             const QString& DocumentoVinculado = QString()) override;
    void CNF(const QString&, const QString&, const QString&, const QString& = QString()) override {}
    bool CNC() override;
    bool CNC(const QString& Rede, const QString& NSU, TDateTime DataHoraTransacao, double Valor) override;
    void CancelarTransacoesPendentesClass() override;
    void ConfirmarEReimprimirTransacoesPendentes() override;
    void Inicializar() override;

protected:
    void avisarCancelada(const TTulkTEFDResp&) override {}
    void avisarDesistencia(const TTulkTEFDResp&) override {}
    // A new, empty response of this manager's decoder, for the pending copy.
    virtual std::unique_ptr<TTulkTEFDResp> novaResposta() const = 0;
    // Deletes the exchange files and refuses a second transaction while one waits; an answer
    // left in them after its wait ended is settled first.
    void iniciarTransacao();
    // Builds in Resp the payment that an answer left in the exchange files approves, when it
    // approves one, with the NSU and amount of the payment whose wait ended unanswered (only a
    // payment's answer is asked for).
    virtual bool montarRespostaTardia(const QString& nsu, double valor) = 0;
    // What the manager takes once a payment's backup is on the disk (Banese: its confirmation).
    virtual void depoisDoBackup() {}
    // The payment sent and not answered yet, until its answer has been read: kept on the disk
    // too, so that an answer found after a crash is told with its NSU and amount.
    void guardarEmEspera(const QString& nsu, double valor);
    void limparEmEspera();
    // Deletes the payment's answer files and its waiting record: called once its backup is on
    // the disk, as until then they are all that holds the approval.
    void descartarResposta();
    // Sleeps and polls the application until the file exists, it interrupts, or the component's
    // longest wait for a response has passed; with marcar the waiting flag is set meanwhile,
    // and aoChegar runs before it is cleared. False when the wait was stopped.
    // A limit in seconds replaces that longest wait when above 0.
    bool esperarArquivo(const QString& arquivo, const QString& nomeComponente, bool marcar,
                        const std::function<void()>& aoChegar = {}, int segundos = 0);
    // The answer file's bytes, read again until `inteira` holds (or they stay unchanged for a
    // second) within the component's EsperaRespostaIncompleta: a manager may create the file
    // empty and fill it, or write it in parts. The last read after the limit. Missing: raises.
    QByteArray lerRespostaInteira(const QString& arquivo, const std::function<bool(const QByteArray&)>& inteira);
    // The manager may write its status before its response, and the response in parts: the
    // response is awaited for EsperaRespostaIncompleta and read whole. False when it did not come.
    bool esperarRespostaDoStatus(const std::function<bool(const QByteArray&)>& inteira);
    static QList<QByteArray> dividirLinhas(const QByteArray& bytes);
    // Writes the bytes to ArqTemp and moves them to ArqReq, both on the disk before the manager
    // can read them.
    void gravarRequisicao(const QByteArray& bytes);
    // Prints the lines as a management report until printed or the operator gives up; with
    // mensagem the operator sees "IMPRIMINDO..." for at least 5 seconds.
    void imprimirGerencial(const QStringList& linhas, bool mensagem);

    static QList<QByteArray> lerLinhas(const QString& arquivo);
    static QString horaNSU();
    static QString centavos(double valor);

    QString fArqReq, fArqTemp, fArqSTS, fArqResp;

private:
    // Tells the operator to cancel the payment at the manager; in a run over the backups at a
    // start he is asked whether he did, and true means he said so.
    bool avisarCancelamentoNoGerenciador(const QString& NSU, double Valor);
    // Runs a settling of the backups in which the operator is asked (see above).
    void perguntandoAoOperador(const std::function<void()>& acerto);
    // The current response (a backup being recovered) read by this manager's decoder.
    std::unique_ptr<TTulkTEFDResp> respostaAtual();
    // A late approval is kept as a backup to undo, and the operator is told to cancel it.
    // With avisar the operator is told to cancel it at once.
    void acertarRespostaTardia(bool avisar = true);
    QString arqEmEspera();
    // Whether a backup of this client already holds the payment (its own, saved before a crash
    // let the answer files go): same NSU, amount and voucher.
    bool pagamentoGuardado(const TTulkTEFDResp& pagamento);

    // The payment awaiting its answer (see guardarEmEspera).
    QString fNSUEmEspera;
    double fValorEmEspera = 0;

    QString fMensagemAtivarGP;
    // The transaction last told about in a run over the backups, whose retries are not told again.
    QString fAvisado;
    bool fPerguntando = false;
};
