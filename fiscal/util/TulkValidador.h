#pragma once
// The document-number validator, its check-digit calculator, and the masks of CPF, CNPJ,
// CEP and telephone numbers.
#include "fiscal/util/TulkComponent.h"

#include <QString>
#include <functional>
#include <memory>

enum TTulkCalcDigFormula : int { frModulo11, frModulo10PIS, frModulo10 };

// Weighted modulus check digit; with the defaults the weights run 2..9 from the rightmost digit.
class TTulkCalcDigito {
public:
    TTulkCalcDigito() = default;

    QString Documento;
    int MultiplicadorInicial = 2;
    int MultiplicadorFinal = 9;
    int MultiplicadorAtual = 0;
    TTulkCalcDigFormula FormulaDigito = frModulo11;

    int DigitoFinal() const { return fDigitoFinal; }
    int SomaDigitos() const { return fSomaDigitos; }
    int ModuloFinal() const { return fModuloFinal; }

    void CalculoPadrao();
    void Calcular();

private:
    int fDigitoFinal = 0;
    int fSomaDigitos = 0;
    int fModuloFinal = 0;
};

enum TTulkValTipoDocto : int {
    docCPF, docCNPJ, docUF, docInscEst, docNumCheque, docPIS, docCEP, docCartaoCredito,
    docSuframa, docGTIN, docRenavam, docEmail, docCNH, docPrefixoGTIN
};

// The label of a kind in the empty-document message ("Documento" for an unknown kind).
QString RotuloTipoDocto(TTulkValTipoDocto tipo);

using TTulkValidadorMsg = std::function<void(const QString& Mensagem)>;

// Checks one document number at a time. Of the kinds, only the CNPJ has a check here: the
// others raise "Tipo de documento informado inválido!" unless they are empty.
class TTulkValidador : public TTulkComponent {
    Q_OBJECT
public:
    explicit TTulkValidador(QObject* AOwner = nullptr);
    ~TTulkValidador() override;

    TTulkValTipoDocto TipoDocto() const { return fTipoDocto; }
    void setTipoDocto(TTulkValTipoDocto value) { fTipoDocto = value; }
    QString Documento() const { return fDocumento; }
    void setDocumento(const QString& value);
    QString Complemento() const { return fComplemento; }
    void setComplemento(const QString& value) { fComplemento = value; }
    bool ExibeDigitoCorreto() const { return fExibeDigitoCorreto; }
    void setExibeDigitoCorreto(bool value) { fExibeDigitoCorreto = value; }
    QString IgnorarChar() const { return fIgnorarChar; }
    void setIgnorarChar(const QString& value) { fIgnorarChar = value; }
    bool AjustarTamanho() const { return fAjustarTamanho; }
    void setAjustarTamanho(bool value) { fAjustarTamanho = value; }
    bool PermiteVazio() const { return fPermiteVazio; }
    void setPermiteVazio(bool value) { fPermiteVazio = value; }
    bool RaiseExcept() const { return fRaiseExcept; }
    void setRaiseExcept(bool value) { fRaiseExcept = value; }
    TTulkValidadorMsg OnMsgErro;

    QString DoctoValidado() const { return fDoctoValidado; }
    QString MsgErro() const { return fMsgErro; }
    QString DigitoCalculado() const { return fDigitoCalculado; }
    TTulkCalcDigito& Modulo() { return *fModulo; }

    // True when the document is valid; otherwise MsgErro tells why.
    bool Validar();

private:
    QString normalizado() const;
    void validarCNPJ();

    TTulkValTipoDocto fTipoDocto = docCPF;
    QString fDocumento;
    QString fComplemento;
    bool fExibeDigitoCorreto = false;
    QString fIgnorarChar = QStringLiteral("./-");
    bool fAjustarTamanho = false;
    bool fPermiteVazio = false;
    bool fRaiseExcept = false;
    QString fDoctoValidado;
    QString fMsgErro;
    QString fDigitoCalculado;
    std::unique_ptr<TTulkCalcDigito> fModulo;
};

// Empty text when the document is valid, else the validator's message.
QString ValidarDocumento(TTulkValTipoDocto ATipo, const QString& ADocumento, const QString& AComplemento = QString());
QString ValidarCNPJ(const QString& ADocumento);

// ---- Masks (never raise) -------------------------------------------------------------

// Lays the value into the mask's "*" places from the right; missing characters are "0".
QString AplicarMascara(const QString& AValue, const QString& Mascara);
QString MascararCPF(const QString& ACPF);
QString MascararCNPJ(const QString& ACNPJ);
QString MascararCNPJouCPF(const QString& AValue);
QString MascararCEP(const QString& ACEP);
QString MascararCEPInteiro(int ACEP);
QString MascararTelefone(const QString& AFone, const QString& ACodigoAreaPadrao);
