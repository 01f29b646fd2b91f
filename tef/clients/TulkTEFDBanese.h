#pragma once
// The Banese card manager: one-line command files in, a status file and a plain-text answer out.
#include "tef/clients/TulkTEFDClienteComando.h"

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

class TTulkTEFDBanese : public TTulkTEFDClienteComando {
public:
    explicit TTulkTEFDBanese(QObject* AOwner);

    QString ArqRespBkp() const { return fArqRespBkp; }
    void setArqRespBkp(const QString& v);
    QString ArqRespMovBkp() const { return fArqRespMovBkp; }
    void setArqRespMovBkp(const QString& v) { fArqRespMovBkp = v; }
    TTulkTEFDBaneseObtemInformacao OnObtemInformacao;

    using TTulkTEFDClass::CNF;
    bool ADM() override;
    bool CRT(double Valor, const QString& IndiceFPG_ECF, const QString& DocumentoVinculado = QString(),
             int Moeda = 0) override;
    void CNF(const QString& Rede, const QString& NSU, const QString& Finalizacao,
             const QString& DocumentoVinculado = QString()) override;

protected:
    std::unique_ptr<TTulkTEFDResp> novaResposta() const override { return std::make_unique<TTulkTEFDRespBanese>(); }
    bool montarRespostaTardia(const QString& nsu, double valor) override;
    // The response file's lines, once whole (see lerRespostaInteira).
    QList<QByteArray> lerResposta();
    static bool inteira(const QByteArray& resposta);
    // A payment's confirmation goes out only once its backup is on the disk: a crash right
    // after it then still finds the payment.
    void depoisDoBackup() override { CNF(QString(), QString(), QString()); }

private:
    QByteArray comando(int opcao, double valor) const;
    // The payment's NSU goes with the command (option 0), for an answer that comes late.
    bool enviarComando(int opcao, double valor, const QString& nsu = QString());
    bool transacao(const QString& header, double valor);
    QStringList comprovante(const QString& arquivo) const;
    // The payment's response, from the voucher of the answer kept in `arquivo`.
    void montarResposta(const QString& header, double valor, const QString& nsu, const QString& arquivo);

    QString fArqRespBkp, fArqRespMovBkp;
};

// Makes the TEF component create this client for gpBanese and decode its pending responses.
void RegistrarTEFDBanese();
