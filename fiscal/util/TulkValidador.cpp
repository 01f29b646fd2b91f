#include "fiscal/util/TulkValidador.h"

#include "fiscal/util/TulkUtil.h"
#include "platform/Exception.h"

// ---- Check digit ---------------------------------------------------------------------

void TTulkCalcDigito::CalculoPadrao() {
    MultiplicadorInicial = 2;
    MultiplicadorFinal = 9;
    MultiplicadorAtual = 0;
    FormulaDigito = frModulo11;
}

void TTulkCalcDigito::Calcular() {
    fSomaDigitos = 0;
    fDigitoFinal = 0;
    fModuloFinal = 0;
    const bool rising = MultiplicadorInicial <= MultiplicadorFinal;
    const bool atualInRange = MultiplicadorAtual >= MultiplicadorInicial && MultiplicadorAtual <= MultiplicadorFinal;
    int64_t weight = atualInRange ? MultiplicadorAtual : MultiplicadorInicial;
    int64_t sum = 0;
    for (qsizetype i = Documento.size() - 1; i >= 0; --i) {
        const QChar c = Documento.at(i);
        const int digit = EhDigito(c) ? c.unicode() - '0' : 0;
        int64_t product = digit * weight;
        if (FormulaDigito == frModulo10 && product > 9) {
            const QString p = QString::number(product);
            product = (p.at(0).unicode() - '0') + (p.at(1).unicode() - '0');
        }
        sum += product;
        if (rising) {
            if (++weight > MultiplicadorFinal) weight = MultiplicadorInicial;
        } else {
            if (--weight < MultiplicadorFinal) weight = MultiplicadorInicial;
        }
    }
    fSomaDigitos = static_cast<int>(sum);
    switch (FormulaDigito) {
    case frModulo11:
        fModuloFinal = static_cast<int>(sum % 11);
        fDigitoFinal = fModuloFinal >= 2 ? 11 - fModuloFinal : 0;
        break;
    case frModulo10PIS:
        fModuloFinal = static_cast<int>(sum % 11);
        fDigitoFinal = 11 - fModuloFinal;
        if (fDigitoFinal >= 10) fDigitoFinal = 0;
        break;
    case frModulo10:
        fModuloFinal = static_cast<int>(sum % 10);
        fDigitoFinal = 10 - fModuloFinal;
        if (fDigitoFinal >= 10) fDigitoFinal = 0;
        break;
    }
}

// ---- Validator -----------------------------------------------------------------------

QString RotuloTipoDocto(TTulkValTipoDocto tipo) {
    switch (tipo) {
    case docCPF: return QStringLiteral("CPF");
    case docCNPJ: return QStringLiteral("CNPJ");
    case docUF: return QStringLiteral("UF");
    case docInscEst: return QStringLiteral("Inscrição Estadual");
    case docNumCheque: return QStringLiteral("Número de Cheque");
    case docPIS: return QStringLiteral("PIS");
    case docCEP: return QStringLiteral("CEP");
    case docCartaoCredito: return QStringLiteral("Número de Cartão");
    case docSuframa: return QStringLiteral("SUFRAMA");
    case docGTIN: return QStringLiteral("GTIN");
    case docRenavam: return QStringLiteral("Renavam");
    case docEmail: return QStringLiteral("E-Mail");
    case docCNH: return QStringLiteral("Carteira Nacional de Habilitação");
    case docPrefixoGTIN: return QStringLiteral("Prefixo do Código GTIN");
    }
    return QStringLiteral("Documento");
}

TTulkValidador::TTulkValidador(QObject* AOwner) : TTulkComponent(AOwner), fModulo(std::make_unique<TTulkCalcDigito>()) {}

TTulkValidador::~TTulkValidador() = default;

QString TTulkValidador::normalizado() const {
    if (fTipoDocto == docEmail) return trimBlanksAndControls(fDocumento);
    QString r;
    for (QChar c : fDocumento)
        if (!fIgnorarChar.contains(c)) r += c;
    return trimBlanksAndControls(r.toUpper());
}

void TTulkValidador::setDocumento(const QString& value) {
    if (value == fDocumento) return;
    fDocumento = value;
    fMsgErro = QStringLiteral("Função Validar não foi chamada");
    fDigitoCalculado.clear();
    fDoctoValidado = normalizado();
}

bool TTulkValidador::Validar() {
    fMsgErro.clear();
    fDoctoValidado = normalizado();
    fDigitoCalculado.clear();

    if (fDoctoValidado.isEmpty()) {
        if (fPermiteVazio) return true;
        fMsgErro = RotuloTipoDocto(fTipoDocto) + QStringLiteral(" não pode ser vazio.");
    }
    if (fMsgErro.isEmpty()) {
        if (fTipoDocto == docCNPJ) validarCNPJ();
        else throw Exception(QStringLiteral("Tipo de documento informado inválido!"));
    }
    if (fMsgErro.isEmpty()) return true;

    if (OnMsgErro) OnMsgErro(fMsgErro);
    if (fRaiseExcept) throw Exception(fMsgErro);
    return false;
}

void TTulkValidador::validarCNPJ() {
    if (fAjustarTamanho) fDoctoValidado = CompletarEsquerda(fDoctoValidado, 14, QLatin1Char('0'));
    if (fDoctoValidado.size() != 14 || !EhNumerico(fDoctoValidado)) {
        fMsgErro = QStringLiteral("CNPJ deve ter 14 dígitos. (Apenas números)");
        return;
    }
    if (fDoctoValidado == QString(14, QLatin1Char('0'))) {
        fMsgErro = QStringLiteral("CNPJ inválido.");
        return;
    }
    TTulkCalcDigito& m = *fModulo;
    m.CalculoPadrao();
    m.Documento = fDoctoValidado.left(12);
    m.Calcular();
    const QString d1 = QString::number(m.DigitoFinal());
    m.Documento = fDoctoValidado.left(12) + d1;
    m.Calcular();
    const QString d2 = QString::number(m.DigitoFinal());
    fDigitoCalculado = d1 + d2;
    if (d1 != fDoctoValidado.mid(12, 1) || d2 != fDoctoValidado.mid(13, 1)) {
        fMsgErro = QStringLiteral("CNPJ inválido.");
        if (fExibeDigitoCorreto) fMsgErro += QStringLiteral(".. Digito calculado: ") + fDigitoCalculado;
    }
}

QString ValidarDocumento(TTulkValTipoDocto ATipo, const QString& ADocumento, const QString& AComplemento) {
    TTulkValidador v;
    v.setRaiseExcept(false);
    v.setPermiteVazio(false);
    v.setTipoDocto(ATipo);
    v.setDocumento(ADocumento);
    v.setComplemento(AComplemento);
    return v.Validar() ? QString() : v.MsgErro();
}

QString ValidarCNPJ(const QString& ADocumento) { return ValidarDocumento(docCNPJ, ADocumento, QString()); }

// ---- Masks ---------------------------------------------------------------------------

QString AplicarMascara(const QString& AValue, const QString& Mascara) {
    const QString value = trimBlanksAndControls(AValue);
    QString result;
    qsizetype k = 0;  // "*" places taken so far, from the right
    for (qsizetype i = Mascara.size() - 1; i >= 0; --i) {
        const QChar c = Mascara.at(i);
        if (c != QLatin1Char('*')) {
            result.prepend(c);
            continue;
        }
        const qsizetype from = value.size() - 1 - k;
        result.prepend(from >= 0 ? value.at(from) : QLatin1Char('0'));
        ++k;
    }
    return result;
}

QString MascararCPF(const QString& ACPF) {
    const QString d = CompletarEsquerda(ApenasDigitos(ACPF), 11, QLatin1Char('0'));
    return d.mid(0, 3) + QLatin1Char('.') + d.mid(3, 3) + QLatin1Char('.') + d.mid(6, 3) + QLatin1Char('-') + d.mid(9, 2);
}

QString MascararCNPJ(const QString& ACNPJ) {
    const QString d = CompletarEsquerda(ApenasDigitos(ACNPJ), 14, QLatin1Char('0'));
    return d.mid(0, 2) + QLatin1Char('.') + d.mid(2, 3) + QLatin1Char('.') + d.mid(5, 3) + QLatin1Char('/') +
           d.mid(8, 4) + QLatin1Char('-') + d.mid(12, 2);
}

QString MascararCNPJouCPF(const QString& AValue) {
    const QString d = ApenasDigitos(AValue);
    if (d.isEmpty()) return {};
    return d.size() == 14 ? MascararCNPJ(d) : MascararCPF(d);
}

QString MascararCEP(const QString& ACEP) {
    QString d = ApenasDigitos(ACEP);
    if (d.size() < 5) d = CompletarEsquerda(d, 5, QLatin1Char('0'));
    d = d.size() == 5 ? CompletarDireita(d, 8, QLatin1Char('0')) : CompletarEsquerda(d, 8, QLatin1Char('0'));
    return d.left(5) + QLatin1Char('-') + d.mid(5, 3);
}

QString MascararCEPInteiro(int ACEP) { return MascararCEP(QString::number(ACEP)); }

QString MascararTelefone(const QString& AFone, const QString& ACodigoAreaPadrao) {
    QString d = ApenasDigitos(AFone);
    const bool beganWithZero = d.startsWith(QLatin1Char('0'));
    d = RemoverZerosEsquerda(d);
    if (d.isEmpty() || d == QLatin1String("0")) return {};
    if (d.size() <= 9 && !ACodigoAreaPadrao.isEmpty()) d = ACodigoAreaPadrao.left(2) + d;
    if (d.size() > 12) d = d.left(2) + RemoverZerosEsquerda(d.mid(2));

    QString mask;
    switch (d.size()) {
    case 9: mask = QStringLiteral("*****-****"); break;
    case 10:
        mask = beganWithZero && d.mid(1, 2) == QLatin1String("00") ? QStringLiteral("****-***-****")
                                                                   : QStringLiteral("(**)****-****");
        break;
    case 11: mask = QStringLiteral("(**)*****-****"); break;
    case 12: mask = QStringLiteral("+**(**)****-****"); break;
    default: mask = d.size() < 9 ? QStringLiteral("****-****") : QStringLiteral("+**(**)*****-****"); break;
    }
    return AplicarMascara(d, mask);
}
