#pragma once
#include <QString>
#include <QStringList>
#include <functional>

// The result of one card payment through the TEF adapter. Payment fills Success, Code (the
// NSU), Rede (the network) and Parcela (the number of installments).
struct TAutorization {
    bool Success = false;
    QString CorporateCode;
    QString Code;
    QString Rede;
    int32_t Parcela = 0;
    int32_t Parcela2 = 0;
    QStringList Via1;
    QStringList Via2;
    QString ModPagamento;
    QString DH;
    QString header;
    QString Instituicao;
    QString NomeAdministradora;
    QString ModalidadeExtenso;
    QString TipoOperacao;
    QString ParceladoPor;
    QString ModalidadePagtoDescrita;
    QString DebCred;
};

// What the sale screen needs of the process's TEF adapter (THandleTEF). The adapter derives
// from this and from the module state's adapter slot, so the screen finds it there.
class TEFAdapter {
public:
    // Sender and text.
    using TTextEvent = std::function<void(TEFAdapter& sender, const QString& message)>;

    virtual ~TEFAdapter();

    // The DFe service that hands out the TEF settings.
    QString ServiceHost;
    int32_t ServicePort = 0;

    TTextEvent OnResponse;    // status texts
    TTextEvent OnMessageOp;   // operator messages
    TTextEvent OnMessageCli;  // customer messages

    // Reads the settings of the enterprise and starts its payment manager.
    virtual void PrepareTEFConp(const QString& enterprise) = 0;
    // One card payment of `value`, confirmed to the payment manager at once when approved.
    virtual void Payment(const QString& enterprise, const QString& band, TAutorization& autorization,
                         const QString& cupom, double value) = 0;
    // The payment manager's administrative function.
    virtual void Administration(const QString& enterprise) = 0;
    virtual void EndTEF(const QString& enterprise) = 0;
    // The sale ended (issued, abandoned or cancelled): the emulated printer is free again.
    virtual void SaleEnded() {}
};

// The adapter of the process, or nullptr while none is installed.
TEFAdapter* CurrentTEFAdapter();
