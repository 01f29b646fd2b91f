#pragma once
// The card-payment unit: numbered-field exchange files, requests and responses, the pending
// transactions of a sale, and the base of the payment-manager clients.
#include "fiscal/util/TulkComponent.h"
#include "fiscal/util/TulkInformacao.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <memory>
#include <vector>

// ---- Enumerations ---------------------------------------------------------------------

enum TTulkTEFDTipo {
    gpNenhum, gpTefDial, gpTefDisc, gpHiperTef, gpCliSiTef, gpTefGpu, gpVeSPague, gpBanese, gpTefAuttar,
    gpGoodCard, gpFoxWin, gpCliDTEF, gpPetrocard, gpCrediShop, gpTicketCar, gpConvCard
};
enum TTulkTEFDReqEstado {
    reqNenhum, reqIniciando, reqCriandoArquivo, reqAguardandoResposta, reqConferindoResposta, reqFinalizada
};
enum TTulkTEFDRespEstado { respNenhum, respAguardandoResposta, respProcessando, respConcluida };
enum TTulkTEFDOperacaoMensagem {
    opmOK, opmYesNo, opmExibirMsgOperador, opmRemoverMsgOperador, opmExibirMsgCliente, opmRemoverMsgCliente,
    opmDestaqueVia
};
enum TTulkTEFDOperacaoECF {
    opeAbreGerencial, opeFechaGerencial, opePulaLinhas, opeSubTotalizaCupom, opeFechaCupom, opeFechaVinculado,
    opeCancelaCupom, opeImprimePagamentos
};
enum TTulkTEFDTipoRelatorio { trGerencial, trVinculado };
enum TTulkTEFDInfoECF { ineSubTotal, ineEstadoECF, ineTotalAPagar };
enum TTulkTEFDRespParceladoPor { parcNenhum, parcADM, parcLoja };
enum TTulkTEFDRespTipoOperacao { opOutras, opAvista, opParcelado, opPreDatado };

// The identifiers as the log and the printer messages write them.
QString IdentificadorTipo(TTulkTEFDTipo value);
QString IdentificadorOperacaoMensagem(TTulkTEFDOperacaoMensagem value);
QString IdentificadorOperacaoECF(TTulkTEFDOperacaoECF value);
QString IdentificadorTipoRelatorio(TTulkTEFDTipoRelatorio value);
QString IdentificadorInfoECF(TTulkTEFDInfoECF value);

// ---- Exceptions -----------------------------------------------------------------------

PDV_DECLARE_EXCEPTION(ETulkTEFDErro, Exception)
PDV_DECLARE_EXCEPTION(ETulkTEFDGPNaoResponde, ETulkTEFDErro)
PDV_DECLARE_EXCEPTION(ETulkTEFDGPNaoInicializado, ETulkTEFDErro)
PDV_DECLARE_EXCEPTION(ETulkTEFDSTSInvalido, ETulkTEFDErro)
PDV_DECLARE_EXCEPTION(ETulkTEFDArquivo, ETulkTEFDErro)
PDV_DECLARE_EXCEPTION(ETulkTEFDECF, ETulkTEFDErro)

// Two-decimal rounding of this subsystem: an exact half goes to the even neighbour.
double ArredondarTEF(double valor);

// ---- Numbered-field files -------------------------------------------------------------

QString FormatarChaveCampo(int Identificacao, int Sequencia);
// A value as one line of a numbered-field or command file: a line break inside it would start
// another field, so carriage returns and line feeds become blanks.
QString ValorEmUmaLinha(QString valor);

class TTulkTEFDLinha {
public:
    virtual ~TTulkTEFDLinha() = default;
    int16_t Identificacao() const { return fIdentificacao; }
    int16_t Sequencia() const { return fSequencia; }
    QString Chave() const;
    virtual QByteArray Linha() const;
    virtual void setLinha(const QByteArray& value);
    TTulkInformacao& Informacao() { return fInformacao; }
    const TTulkInformacao& Informacao() const { return fInformacao; }

private:
    int16_t fIdentificacao = 0;
    int16_t fSequencia = 0;
    QByteArray fLinha;
    TTulkInformacao fInformacao;
};

class TTulkTEFDArquivo {
public:
    int Count() const { return static_cast<int>(fLines.size()); }
    // The line at a zero-based index, parsed into the shared line object.
    TTulkTEFDLinha& Linha(int Index);
    // The raw lines in file order.
    const QList<QByteArray>& Linhas() const { return fLines; }

    void Clear() { fLines.clear(); }
    void Assign(const TTulkTEFDArquivo& other) { fLines = other.fLines; }
    void GravaInformacao(const QString& Chave, const QString& Informacao);
    void GravaInformacao(const QString& Chave, const TTulkInformacao& Informacao);
    void GravaInformacao(int Identificacao, int Sequencia, const QString& Informacao);
    void GravaInformacao(int Identificacao, int Sequencia, const TTulkInformacao& Informacao);
    TTulkTEFDLinha& LeLinha(int Identificacao, int Sequencia);
    TTulkInformacao& LeInformacao(int Identificacao, int Sequencia);
    int AchaIndiceLinha(int Identificacao, int Sequencia) const;
    // Adds a raw line in its sorted place, unless an equal one (ignoring case) is there.
    void AdicionaLinha(const QByteArray& line);

    QByteArray Texto() const;
    void GravarArquivo(const QString& NomeArquivo, bool DoFlushToDisk = false) const;
    // Writes the file so that a crash leaves its old or its new content whole (backups).
    void SalvarArquivo(const QString& NomeArquivo) const;
    void LeArquivo(const QString& NomeArquivo);

private:
    int findKey(const QString& key) const;

    QList<QByteArray> fLines;
    TTulkTEFDLinha fLinha;
};

// ---- Requests -------------------------------------------------------------------------

class TTulkTEFDReq {
public:
    TTulkTEFDArquivo& Conteudo() { return fConteudo; }

    QString Header() const { return fHeader; }
    void setHeader(const QString& v);
    int ID() const { return fID; }
    void setID(int v);
    QString DocumentoVinculado() const { return fDocumentoVinculado; }
    void setDocumentoVinculado(const QString& v);
    double ValorTotal() const { return fValorTotal; }
    void setValorTotal(double v);
    int Moeda() const { return fMoeda; }
    void setMoeda(int v);
    QString CMC7() const { return fCMC7; }
    void setCMC7(const QString& v) { setText(5, fCMC7, v); }
    char TipoPessoa() const { return fTipoPessoa; }
    void setTipoPessoa(char v);
    QString DocumentoPessoa() const { return fDocumentoPessoa; }
    void setDocumentoPessoa(const QString& v) { setText(7, fDocumentoPessoa, v); }
    TDateTime DataCheque() const { return fDataCheque; }
    void setDataCheque(TDateTime v);
    QString Rede() const { return fRede; }
    void setRede(const QString& v) { setText(10, fRede, v); }
    QString NSU() const { return fNSU; }
    void setNSU(const QString& v);
    TDateTime DataHoraTransacaoComprovante() const { return fDataHoraTransacaoComprovante; }
    void setDataHoraTransacaoComprovante(TDateTime v);
    QString Finalizacao() const { return fFinalizacao; }
    void setFinalizacao(const QString& v) { setText(27, fFinalizacao, v); }
    QString Banco() const { return fBanco; }
    void setBanco(const QString& v) { setText(33, fBanco, v); }
    QString Agencia() const { return fAgencia; }
    void setAgencia(const QString& v) { setText(34, fAgencia, v); }
    QString AgenciaDC() const { return fAgenciaDC; }
    void setAgenciaDC(const QString& v) { setText(35, fAgenciaDC, v); }
    QString Conta() const { return fConta; }
    void setConta(const QString& v) { setText(36, fConta, v); }
    QString ContaDC() const { return fContaDC; }
    void setContaDC(const QString& v) { setText(37, fContaDC, v); }
    QString Cheque() const { return fCheque; }
    void setCheque(const QString& v) { setText(38, fCheque, v); }
    QString ChequeDC() const { return fChequeDC; }
    void setChequeDC(const QString& v) { setText(39, fChequeDC, v); }

    void Clear();
    void GravaInformacao(int Identificacao, int Sequencia, const QString& Informacao) {
        fConteudo.GravaInformacao(Identificacao, Sequencia, Informacao);
    }

private:
    void setText(int id, QString& field, const QString& v) {
        field = v;
        fConteudo.GravaInformacao(id, 0, v);
    }

    TTulkTEFDArquivo fConteudo;
    TTulkInformacao fInfo;
    QString fHeader;
    int fID = 0;
    QString fDocumentoVinculado;
    double fValorTotal = 0;
    int fMoeda = 0;
    QString fCMC7;
    char fTipoPessoa = ' ';
    QString fDocumentoPessoa;
    TDateTime fDataCheque = 0;
    QString fRede, fNSU;
    TDateTime fDataHoraTransacaoComprovante = 0;
    QString fFinalizacao, fBanco, fAgencia, fAgenciaDC, fConta, fContaDC, fCheque, fChequeDC;
};

// ---- Responses ------------------------------------------------------------------------

struct TTulkTEFDRespParcela {
    TDateTime Vencimento = 0;
    double Valor = 0;
    QString NSUParcela;
};
using TTulkTEFDRespParcelas = std::vector<TTulkTEFDRespParcela>;

struct TTulkTEFDRespCB {
    double Acrescimo = 0;
    TDateTime DataVencimento = 0;
    TDateTime DataPagamento = 0;
    double Desconto = 0;
    QString Documento;
    QString NSUCancelamento;
    QString NSUTransacaoCB;
    int TipoDocumento = 0;
    double ValorOriginal = 0;
    double ValorPago = 0;
};
// The bill payments of a response and the totals the manager gives for them; emptying the
// list drops the totals too.
struct TTulkTEFDRespListaCB : std::vector<TTulkTEFDRespCB> {
    double TotalTitulos = 0;
    double TotalTitulosNaoPago = 0;
    void clear() {
        std::vector<TTulkTEFDRespCB>::clear();
        TotalTitulos = TotalTitulosNaoPago = 0;
    }
};

struct TTulkTEFDRespNFCeSAT {
    QString CodCredenciadora, CNPJCredenciadora, Bandeira, Autorizacao, DonoCartao, DataExpiracao,
        UltimosQuatroDigitos;
    void Clear() { *this = TTulkTEFDRespNFCeSAT(); }
};

// The decoded values of a response; the file decoder and the other clients' decoders fill them.
struct TTulkTEFDRespDados {
    QString Header;
    int ID = 0;
    QString DocumentoVinculado;
    double ValorTotal = 0, ValorOriginal = 0, Saque = 0, Desconto = 0, TaxaServico = 0;
    int Moeda = 0;
    QString CMC7;
    char TipoPessoa = ' ';
    QString DocumentoPessoa;
    TDateTime DataCheque = 0;
    QString Rede, NSU, Finalizacao, StatusTransacao;
    int TipoTransacao = 0;
    QString CodigoAutorizacaoTransacao;
    int NumeroLoteTransacao = 0;
    TDateTime DataHoraTransacaoHost = 0, DataHoraTransacaoLocal = 0;
    int TipoParcelamento = 0, QtdParcelas = 0;
    TDateTime DataPreDatado = 0;
    QString NSUTransacaoCancelada;
    TDateTime DataHoraTransacaoCancelada = 0;
    int QtdLinhasComprovante = 0;
    QString TextoEspecialOperador, TextoEspecialCliente, Autenticacao;
    QString Banco, Agencia, AgenciaDC, Conta, ContaDC, Cheque, ChequeDC;
    QString NomeAdministradora;
    TDateTime DataHoraTransacaoComprovante = 0;
    QString Trailer, BIN, CodigoBandeiraPadrao;
    QString CodigoOperadoraCelular, NomeOperadoraCelular, NumeroRecargaCelular;
    double ValorRecargaCelular = 0;
    TDateTime DataVencimento = 0;
    QString Instituicao, ModalidadePagto, ModalidadePagtoDescrita, ModalidadeExtenso, CodigoRedeAutorizada;
    bool Debito = false, Credito = false, Digitado = false;
    TTulkTEFDRespParceladoPor ParceladoPor = parcNenhum;
    double ValorEntradaCDC = 0;
    TDateTime DataEntradaCDC = 0;
    TTulkTEFDRespTipoOperacao TipoOperacao = opOutras;
    int IdPagamento = 0, IdRespostaFiscal = 0;
    QString SerialPOS, Estabelecimento;
};

class TTulkTEFDResp : public TTulkTEFDRespDados {
public:
    virtual ~TTulkTEFDResp() = default;

    TTulkTEFDArquivo& Conteudo() { return fConteudo; }
    const TTulkTEFDArquivo& Conteudo() const { return fConteudo; }
    TTulkTEFDRespParcelas Parcelas;
    TTulkTEFDRespListaCB CorrespBancarios;
    QStringList ImagemComprovante1aVia;
    QStringList ImagemComprovante2aVia;
    TTulkTEFDRespNFCeSAT NFCeSAT;
    TTulkTEFDTipo TipoGP = gpNenhum;
    bool ViaClienteReduzida = false;
    QString ArqRespPendente;

    QString ArqBackup() const { return fArqBackup; }
    void setArqBackup(const QString& v);
    QString IndiceFPG_ECF() const { return fIndiceFPG_ECF; }
    void setIndiceFPG_ECF(const QString& v);
    bool CNFEnviado() const { return fCNFEnviado; }
    void setCNFEnviado(bool v);
    int OrdemPagamento() const { return fOrdemPagamento; }
    void setOrdemPagamento(int v);
    // 899-004, a field of the automation's own that no manager writes: the confirmation of this
    // transaction is on its way, "F" as the sale's final one, "A" as an earlier card's before a
    // new one, "R" as that of a printed report (administration, pre-authorisation,
    // cancellation). Empty when none was started. A crash after it may have reached the manager
    // finds it here, so the transaction is confirmed again rather than undone.
    QString ConfirmacaoEmCurso() const;
    void setConfirmacaoEmCurso(const QString& v) { fConteudo.GravaInformacao(899, 4, v); }
    // 899-005 = "S": an answer that came after its wait ended, kept only to be undone.
    bool RespostaTardia() const { return campoProprio(5) == QLatin1String("S"); }
    void setRespostaTardia() { fConteudo.GravaInformacao(899, 5, QStringLiteral("S")); }
    // 899-006 and 899-007: the backup and NSU of the transaction that this cancellation cancels,
    // written with its mark, so that confirming the cancellation also settles that backup.
    QString BackupCancelado() const { return campoProprio(6); }
    QString NSUCancelado() const { return campoProprio(7); }
    void setCancelado(const QString& backup, const QString& nsu) {
        fConteudo.GravaInformacao(899, 6, backup);
        fConteudo.GravaInformacao(899, 7, nsu);
    }
    bool TransacaoAprovada() const { return GetTransacaoAprovada(); }

    void Clear();
    void LeArquivo(const QString& NomeArquivo);
    TTulkInformacao& LeInformacao(int Identificacao, int Sequencia) {
        return fConteudo.LeInformacao(Identificacao, Sequencia);
    }
    void Assign(const TTulkTEFDResp& Source);

    virtual bool GetTransacaoAprovada() const { return true; }
    virtual void ConteudoToProperty() {}

protected:
    QString campoProprio(int sequencia) const;
    // The decoder's own setters of the three backup fields, which do not write them back.
    void lerIndiceFPG_ECF(const QString& v) { fIndiceFPG_ECF = v; }
    void lerCNFEnviado(bool v) { fCNFEnviado = v; }
    void lerOrdemPagamento(int v) { fOrdemPagamento = v; }

private:
    TTulkTEFDArquivo fConteudo;
    QString fArqBackup, fIndiceFPG_ECF;
    bool fCNFEnviado = false;
    int fOrdemPagamento = 0;
};

class TTulkTEFDRespTXT : public TTulkTEFDResp {
public:
    bool TrailerOk() const { return !Trailer.isEmpty(); }
    bool GetTransacaoAprovada() const override;
    void ConteudoToProperty() override;
};

// A new, empty response of the class that decodes the given manager's responses.
std::unique_ptr<TTulkTEFDResp> CriarResposta(TTulkTEFDTipo Tipo);
// The clients of other units register the response class of their manager here.
void RegistrarClasseResposta(TTulkTEFDTipo Tipo, std::function<std::unique_ptr<TTulkTEFDResp>()> fabrica);

// ---- Pending transactions -------------------------------------------------------------

class TTulkTEFDRespostasPendentes {
public:
    int Count() const { return static_cast<int>(fItems.size()); }
    bool isEmpty() const { return fItems.empty(); }
    TTulkTEFDResp* Objects(int Index) const { return fItems.at(Index).get(); }
    int Add(std::unique_ptr<TTulkTEFDResp> item);
    void Insert(int Index, std::unique_ptr<TTulkTEFDResp> item);
    void Delete(int Index) { fItems.erase(fItems.begin() + Index); }
    void Clear() { fItems.clear(); }
    // Takes every item out (the balance stays).
    std::vector<std::unique_ptr<TTulkTEFDResp>> Retirar() { return std::exchange(fItems, {}); }

    double SaldoAPagar() const { return fSaldoAPagar; }
    void setSaldoAPagar(double v) { fSaldoAPagar = ArredondarTEF(v); }
    double SaldoRestante() const;
    double TotalPago() const;
    double TotalDesconto() const;

private:
    std::vector<std::unique_ptr<TTulkTEFDResp>> fItems;
    double fSaldoAPagar = 0;
};

// ---- Payment-manager clients ----------------------------------------------------------

class TTulkTEFD;

class TTulkTEFDClass : public TTulkComponent {
public:
    explicit TTulkTEFDClass(QObject* AOwner);
    ~TTulkTEFDClass() override;

    TTulkTEFD& TEFD() const { return *fTEFD; }

    QString ArqLOG;
    bool LogDebug = false;
    bool Habilitado = false;

    QString ArqReq() const { return fArqReq; }
    void setArqReq(const QString& v);
    QString ArqResp() const { return fArqResp; }
    void setArqResp(const QString& v);
    QString ArqSTS() const { return fArqSTS; }
    void setArqSTS(const QString& v);
    QString ArqTemp() const { return fArqTemp; }
    void setArqTemp(const QString& v);
    QString GPExeName() const { return fGPExeName; }
    void setGPExeName(const QString& v);
    bool AutoAtivarGP = true;
    int EsperaSTS = 7;
    int NumVias() const { return fNumVias; }
    virtual void SetNumVias(int Value) { fNumVias = Value; }

    TTulkTEFDTipo Tipo() const { return fTipo; }
    TTulkTEFDReq& Req() { return fReq; }
    TTulkTEFDResp& Resp() { return *fResp; }
    bool AguardandoResposta() const { return fAguardandoResposta; }
    bool Inicializado() const { return fInicializado; }
    void setInicializado(bool v);
    bool SalvarBackups = true;
    // Whether this client speaks through the exchange files.
    virtual bool TrocaArquivos() const { return false; }

    void VerificaInicializado() const;
    void GravaLog(const QString& AString, bool Traduz = false);
    static bool HeaderEhPagamento(const QString& Header);
    // "Rede: ..", "NSU: .." and "Valor: .." lines of a transaction's notices, each when known.
    static QString DetalheTransacao(const QString& Rede, const QString& NSU, double Valor);
    // Saves in the response's backup that its confirmation (kind "F" or "A") is on its way;
    // raises when it cannot, and then the confirmation must not go out.
    static void MarcarConfirmacaoEmCurso(TTulkTEFDResp& r, const QString& tipo);
    // Tells the operator at once that a confirmation may not have reached the manager.
    void AvisarConfirmacaoNaoRecebida(const TTulkTEFDResp& r);
    // Whether the response approves a transaction that the manager keeps open until it is
    // confirmed or undone (or may, when it was read unfinished).
    static bool PrecisaAcerto(const TTulkTEFDResp& r);
    // Deletes a confirmed transaction's response file; ETulkTEFDArquivo when it cannot. When it
    // is this client's, what the manager may have written there since is settled first.
    void ApagarRespostaPendente(const QString& arquivo);

    virtual void IniciarRequisicao(const QString& AHeader, int AID = 0);
    virtual void IncluirIdentificacaoAutomacao();
    virtual void FinalizarRequisicao();
    virtual bool RespostaConfere();
    virtual void LerRespostaRequisicao();
    virtual void FinalizarResposta(bool ApagarArqResp);
    bool EnviarEProcessarResposta();
    virtual QString CopiarResposta();
    // CopiarResposta for an approved transaction: when its backup cannot be saved it is undone
    // at once (NCN) and the failure passes on.
    void CopiarRespostaOuDesfazer();
    virtual void ProcessarResposta();
    virtual bool ProcessarRespostaPagamento(const QString& IndiceFPG_ECF, double Valor);
    virtual void ExigirRequisicaoIniciada();
    virtual void ImprimirRelatorio();
    virtual void ConfirmarEReimprimirTransacoesPendentes();
    virtual void ValidarValorPagamento(double Valor);
    virtual void Inicializar();
    virtual void DesInicializar();
    virtual void AtivarGP();
    virtual void VerificaAtivo();
    virtual void VerificarTransacoesPendentesClass(bool aVerificarCupom);
    virtual void CancelarTransacoesPendentesClass();
    virtual void ConfirmarTransacoesAnteriores();
    virtual void ATV();
    virtual bool ADM();
    virtual bool CRT(double Valor, const QString& IndiceFPG_ECF, const QString& DocumentoVinculado = QString(),
                     int Moeda = 0);
    virtual bool CHQ(double Valor, const QString& IndiceFPG_ECF, const QString& DocumentoVinculado,
                     const QString& CMC7, char TipoPessoa, const QString& DocumentoPessoa, TDateTime DataCheque,
                     const QString& Banco, const QString& Agencia, const QString& AgenciaDC, const QString& Conta,
                     const QString& ContaDC, const QString& Cheque, const QString& ChequeDC,
                     const QString& Compensacao);
    virtual void NCN();
    virtual void NCN(const QString& Rede, const QString& NSU, const QString& Finalizacao, double Valor = 0,
                     const QString& DocumentoVinculado = QString());
    virtual void CNF();
    virtual void CNF(const QString& Rede, const QString& NSU, const QString& Finalizacao,
                     const QString& DocumentoVinculado = QString());
    virtual bool CNC();
    virtual bool CNC(const QString& Rede, const QString& NSU, TDateTime DataHoraTransacao, double Valor);
    virtual bool PRE(double Valor, const QString& DocumentoVinculado = QString(), int Moeda = 0);

protected:
    void setTipo(TTulkTEFDTipo v);
    // The clients that wait in a loop of their own mark it here, where the component reads it.
    void setAguardandoResposta(bool v) { fAguardandoResposta = v; }
    void replaceResp(std::unique_ptr<TTulkTEFDResp> resp);
    // The backups of this client, as the folder lists them.
    QStringList listarBackups() const;
    // Deletes a file; ETulkTEFDArquivo when it exists and cannot be deleted.
    static void apagarArquivo(const QString& name);
    // The message of an NCN; the Auttar client shows none.
    virtual bool mostrarMensagemNCN() const { return true; }
    virtual bool avisoCancelamentoAuttar() const { return false; }
    // Names a card that a recovery cancelled (CNC) at the manager, and tells the operator that
    // a recovery gave up undoing or cancelling one, which the next start tries again; the
    // command clients have told him already, when they asked him.
    virtual void avisarCancelada(const TTulkTEFDResp& r);
    // The text, then the network, NSU and amount of the transaction, in an OK box.
    void avisarTransacao(const QString& texto, const TTulkTEFDResp& r);
    virtual void avisarDesistencia(const TTulkTEFDResp& r);
    // Confirms one backup found at start (again, when its confirmation was on its way) and
    // deletes it; true, with the copy in the list and its NSU in the text, when confirmed.
    // A cancellation's backup first settles the one it cancelled (into `cancelados`, when given).
    bool confirmarBackup(const QString& arquivo, TTulkTEFDRespostasPendentes& confirmados, QString& nsus,
                         TTulkTEFDRespostasPendentes* cancelados = nullptr);
    // Whether two responses read from backups (or the leftover response file) are one
    // transaction, so that a cancellation run settles it once.
    bool MesmaTransacao(const TTulkTEFDResp& a, const TTulkTEFDResp& b) const;
    // The reprint notice for the confirmed backups, after OnDepoisConfirmarTransacoes; clears the list.
    void avisarReimpressao(TTulkTEFDRespostasPendentes& confirmados, const QString& nsus);
    // The first free backup name of this client.
    QString novoNomeBackup() const;
    // Saves the component's current response as the backup `nome` (replacing a file of that
    // name in one step) and returns the name.
    QString salvarBackup(const QString& nome);
    // An answer found in the response file outside its wait: when it approves a transaction that
    // neither the sale nor a backup holds, it is kept as a backup to undo; then the file goes.
    // The transaction whose CNF or NCN starts now (emAcerto) is settled by that request instead.
    // Returns the backup it saved, if any; `lida` is the answer already read from the file.
    QString guardarRespostaTardia(const QString& emAcerto = QString(), TTulkTEFDResp* lida = nullptr);
    // Keeps a late answer as above and undoes it (during a recovery only that one).
    void acertarRespostaFora(const QString& emAcerto = QString(), TTulkTEFDResp* lida = nullptr);
    // Undoes (NCN) the late answers kept as backups, and deletes them; the one of `arquivo`
    // alone, below. One that cannot be undone stays.
    void desfazerRespostasTardias();
    void desfazerRespostaTardia(const QString& arquivo);
    // NCN of a response, telling the operator what was undone.
    void desfazer(const TTulkTEFDResp& r);
    // Whether a response repeats a transaction of the sale or of a backup of this client.
    // A backup read, or null when it cannot be.
    std::unique_ptr<TTulkTEFDResp> lerBackup(const QString& arquivo);
    bool respostaConhecida(const TTulkTEFDResp& r);
    // The response file's text, read into the response once whole, or the last read after the
    // short limit.
    void lerRespostaInteira(TTulkTEFDResp& resposta, const QString& arquivo);
    // Settles the backup that a confirmed cancellation cancelled, named in its mark.
    void acertarCancelado(const TTulkTEFDResp& cancelamento, TTulkTEFDRespostasPendentes* cancelados);

private:
    void esperarSTS();
    TTulkTEFD* fTEFD = nullptr;
    // Set while late answers are being settled or backups recovered, when the requests on the
    // way must not settle them again.
    bool fAcertando = false;
    // The backup (and its NSU) that the recovery is cancelling now, for the mark of the
    // cancellation's confirmation.
    QString fCancelandoBackup, fCancelandoNSU;
    // The header of the transaction the NCN on its way undoes, for its message.
    QString fCabecalhoDesfeito;
    // The transaction whose CNF or NCN is on its way: its response file is settled by it.
    QString fEmAcerto;
    QString fArqReq, fArqResp, fArqSTS, fArqTemp, fGPExeName;
    int fNumVias = 2;
    TTulkTEFDTipo fTipo = gpNenhum;
    TTulkTEFDReq fReq;
    std::unique_ptr<TTulkTEFDResp> fResp;
    int fSequencia = 0;
    bool fAguardandoResposta = false;
    // The operator stopped the wait for a status that came in the same moment: the request's
    // wait for its response starts stopped, so his Esc is not lost.
    bool fInterrompidoNoSTS = false;
    bool fInicializado = false;
};

// The clients that exchange numbered-field files with their manager in fixed folders.
class TTulkTEFDClassTXT : public TTulkTEFDClass {
public:
    explicit TTulkTEFDClassTXT(QObject* AOwner);
    bool TrocaArquivos() const override { return true; }
};

using TTulkTEFDClassList = std::vector<TTulkTEFDClass*>;
