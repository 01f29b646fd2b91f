#pragma once
// The Banese card manager: one-line command files in, a status file and a plain-text answer out.
#include "tef/core/TulkTEFD.h"

#include <functional>

// The operator's choice in the administrative menu (1 reprint, 2 and 3 the manager's reports).
using TTulkTEFDBaneseObtemInformacao = std::function<void(int& ItemSelecionado)>;

class TTulkTEFDRespBanese : public TTulkTEFDResp {
public:
    bool GetTransacaoAprovada() const override { return true; }
    void ConteudoToProperty() override;

protected:
    // The TicketCar answers carry neither instalment count, pre-dated date nor operator text.
    virtual bool decodificaParcelamento() const { return true; }
};

class TTulkTEFDBanese : public TTulkTEFDClass {
public:
    explicit TTulkTEFDBanese(QObject* AOwner);

    QString ArqReq() const { return fArqReq; }
    void setArqReq(const QString& v);
    QString ArqTemp() const { return fArqTemp; }
    void setArqTemp(const QString& v);
    QString ArqSTS() const { return fArqSTS; }
    void setArqSTS(const QString& v);
    QString ArqResp() const { return fArqResp; }
    void setArqResp(const QString& v);
    QString ArqRespBkp() const { return fArqRespBkp; }
    void setArqRespBkp(const QString& v);
    QString ArqRespMovBkp() const { return fArqRespMovBkp; }
    void setArqRespMovBkp(const QString& v) { fArqRespMovBkp = v; }
    TTulkTEFDBaneseObtemInformacao OnObtemInformacao;

    // The base's flag is not reachable from here; this one guards this client's waits.
    bool AguardandoResposta() const { return fAguardando; }

    using TTulkTEFDClass::CNC;
    using TTulkTEFDClass::CNF;
    using TTulkTEFDClass::NCN;
    bool ProcessarRespostaPagamento(const QString& IndiceFPG_ECF, double Valor) override;
    void AtivarGP() override;
    void VerificaAtivo() override {}
    bool ADM() override;
    bool CRT(double Valor, const QString& IndiceFPG_ECF, const QString& DocumentoVinculado = QString(),
             int Moeda = 0) override;
    bool CHQ(double, const QString&, const QString&, const QString&, char, const QString&, TDateTime,
             const QString&, const QString&, const QString&, const QString&, const QString&, const QString&,
             const QString&, const QString&) override {
        return false;
    }
    void NCN(const QString&, const QString&, const QString&, double = 0, const QString& = QString()) override {}
    void CNF(const QString& Rede, const QString& NSU, const QString& Finalizacao,
             const QString& DocumentoVinculado = QString()) override;
    bool CNC(const QString&, const QString&, TDateTime, double) override { return true; }

private:
    QByteArray comando(int opcao, double valor) const;
    bool enviarComando(int opcao, double valor);
    bool transacao(const QString& header, double valor);
    QStringList comprovante(const QString& arquivo) const;
    void imprimirComprovante(const QStringList& linhas);

    QString fArqReq, fArqTemp, fArqSTS, fArqResp, fArqRespBkp, fArqRespMovBkp;
    bool fAguardando = false;
};

// Makes the TEF component create this client for gpBanese and decode its pending responses.
void RegistrarTEFDBanese();

// Shared by the command-file clients of this folder.
namespace tefclients {
// The whole seconds between two instants.
int segundosDesde(TDateTime inicio);
// Reads a file's lines; ETulkTEFDArquivo when it is missing.
QList<QByteArray> lerLinhas(const QString& arquivo);
// Writes the bytes to the temporary name, then moves them to the final one.
void gravarEMover(const QString& temp, const QString& final, const QByteArray& bytes);
// Sleeps and polls the application until the file exists or it interrupts; the flag (when
// given) is set meanwhile, aoChegar runs before it is cleared.
void esperarArquivo(TTulkTEFD& tefd, const QString& arquivo, const QString& nomeComponente, bool* aguardando,
                    const std::function<void()>& aoChegar);
// The current time as "HHNNSS".
QString horaNSU();
// The value in cents, half away from zero.
QString centavos(double valor);
// Frees the printer by its state letter before a retry.
void liberarECF(TTulkTEFD& tefd);
}  // namespace tefclients

namespace tefclients {
// Keeps an approved payment as pending (with the given decoder's copy) and registers it on the
// printer when the component does that itself.
void processarPagamento(TTulkTEFDClass& cliente, std::unique_ptr<TTulkTEFDResp> copia,
                        const QString& IndiceFPG_ECF, double Valor);
extern const QString kImpressoraNaoResponde;
}  // namespace tefclients
