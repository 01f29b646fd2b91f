/*
 * Specialises the document component for NFe and NFCe: it owns the list of documents and the event
 * objects, and keeps a two-way link with a DANFE component. It also builds the consultation and QR
 * code addresses of an NFCe and the numeric contingency key of a document. Both addresses first
 * settle the QR code version from the configuration and the document version, then look up the
 * base address in the services table of the base class. The contingency key is computed from the
 * document alone.
 */
#include "fiscal/component/TulkNFe.h"

#include "fiscal/component/TulkNFeNotasFiscais.h"
#include "fiscal/model/qznEnvEventoNFe.h"
#include "fiscal/model/qznNFe.h"
#include "fiscal/util/TulkUtil.h"
#include "fiscal/util/qznAuxiliar.h"
#include "platform/Codec.h"

#include <QCryptographicHash>

// Inicializar runs here, not in the base constructor, because only now does the virtual call reach
// this class's CriarConfiguracoes. The list is created after it, as its items read the
// configuration.
TTulkNFe::TTulkNFe(QObject* AOwner) : TTulkDFe(AOwner, Adiado{}) {
    Inicializar();
    FNotasFiscais = std::make_unique<TNotasFiscais>(this);
    FEventoNFe = std::make_unique<TEventoNFe>();
    FInutNFe = std::make_unique<TInutNFe>();
}

TTulkNFe::~TTulkNFe() {
    // The list first: its items read the configuration.
    FNotasFiscais.reset();
}

TConfiguracoes* TTulkNFe::CriarConfiguracoes() { return new TConfiguracoesNFe(this); }

QString TTulkNFe::GetNomeModeloDFe() const { return ModeloDFParaPrefixo(Configuracoes().Geral().ModeloDF); }

// Keeps both ends of the link in agreement. The field changes before either component is told, so
// a call back into this setter with the same Value ends at the first test.
void TTulkNFe::setDANFE(TTulkNFeDANFELink* Value) {
    if (Value == FDANFE) return;
    if (FDANFE) FDANFE->RemoveFreeNotification(this);
    TTulkNFeDANFELink* antigo = FDANFE;
    FDANFE = Value;
    if (antigo && antigo->TulkNFe()) antigo->setTulkNFe(nullptr);
    if (Value) {
        Value->FreeNotification(this);
        Value->setTulkNFe(this);
    }
}

void TTulkNFe::Notification(TTulkComponent* AComponent, TOperation Operation) {
    TTulkDFe::Notification(AComponent, Operation);
    // Forgets a link that is being destroyed, so that FDANFE does not dangle.
    if (Operation == TOperation::opRemove && FDANFE && AComponent == FDANFE) FDANFE = nullptr;
}

// Relies on the declaration order of both enumerations. Documents up to ve310 get veqr000 whatever
// is configured; later ones get the configured version, raised to veqr200 if it is lower.
TqznVersaoQrCode TTulkNFe::AjustarVersaoQRCode(TqznVersaoQrCode AVersaoQRCode, TqznVersaoDF AVersaoXML) const {
    if (AVersaoXML <= ve310) return veqr000;
    return AVersaoQRCode > veqr200 ? AVersaoQRCode : veqr200;
}

namespace {

TqznVersaoQrCode versaoQRCode(const TTulkNFe& nfe, double versao) {
    bool ok = false;
    return nfe.AjustarVersaoQRCode(nfe.Configuracoes().Geral().VersaoQRCode, NumeroParaVersaoDF(ok, versao));
}

// Each character as one ANSI byte in two hexadecimal digits.
QString hexadecimal(const QString& texto, bool minusculas) {
    // The text "A=" gives "413D", or "413d" in lower case.
    const QString hex = QString::fromLatin1(codec::toAnsi(texto).toHex().toUpper());
    return minusculas ? hex.toLower() : hex;
}

// A four-decimal amount with two decimals (halves away from zero) and "." as separator.
QString valorComDuasCasas(Currency valor) {
    const int64_t escalado = valor.scaled();
    // 12.3450 is held as 123450; adding 50 and dividing by 100 gives 1235 cents, printed as
    // "12.35".
    const int64_t centavos = (escalado >= 0 ? escalado + 50 : escalado - 50) / 100;
    const int64_t absoluto = centavos < 0 ? -centavos : centavos;
    // The sign is written apart because the whole part can lose it: -0.05 has -5 cents, and -5 /
    // 100 is 0.
    return QStringLiteral("%1%2.%3")
        .arg(centavos < 0 ? QStringLiteral("-") : QString())
        .arg(absoluto / 100)
        .arg(absoluto % 100, 2, 10, QLatin1Char('0'));
}

}  // namespace

QString TTulkNFe::GetURLConsultaNFCe(int CUF, TqznTipoAmbiente TipoAmbiente, double Versao) {
    const TqznVersaoQrCode qr = versaoQRCode(*this, Versao);
    return LerURLDeParams(QStringLiteral("NFCe"), CodigoUFParaSigla(CUF), TipoAmbiente,
                          QStringLiteral("URL-ConsultaNFCe"), VersaoQrCodeParaNumero(qr));
}

// Collects the parameters in the layout of the QR code version, hashes them with the token and the
// CSC, and appends parameters, token and hash to the base address. The CSC enters only the hash
// and does not appear in the address.
QString TTulkNFe::GetURLQRCode(int CUF, TqznTipoAmbiente TipoAmbiente, const QString& AChaveNFe,
                               const QString& Destinatario, TDateTime DataHoraEmissao, Currency ValorTotalNF,
                               Currency ValorTotalICMS, const QString& DigestValue, double Versao) {
    const TqznVersaoQrCode qr = versaoQRCode(*this, Versao);
    const QString uf = CodigoUFParaSigla(CUF);
    const QString base = LerURLDeParams(QStringLiteral("NFCe"), uf, TipoAmbiente, QStringLiteral("URL-QRCode"),
                                        VersaoQrCodeParaNumero(qr));

    const QString chave = ApenasDigitos(AChaveNFe);
    const QString destinatario = trimBlanksAndControls(Destinatario);
    // These state codes take the date and digest in lower-case hexadecimal. The final hash is in
    // upper case for every state.
    const bool minusculas = CUF == 35 || CUF == 41 || CUF == 50;
    const QString emissaoHex =
        hexadecimal(DataHoraParaTextoXML(DataHoraEmissao) + FusoHorarioUTC(uf, DataHoraEmissao), minusculas);
    const QString digestHex = hexadecimal(DigestValue, minusculas);

    const TGeralConfNFe& geral = Configuracoes().Geral();
    QString csc = geral.CSC;
    // Without a configured CSC, one is put together from characters 6 to 13 of the key, the
    // configured constant and characters 2 and 3.
    if (csc.isEmpty()) csc = chave.mid(6, 8) + geral.ConstanteCSCSubstituto + chave.mid(2, 2);

    bool numero = false;
    const int idToken = geral.IdCSC.toInt(&numero);
    // An IdCSC of "000001" stays "000001" in the older layout and becomes "1" in the newer one.
    // Text that is not a number counts as 0.
    const QString token = qr < veqr200 ? ZerosAEsquerda(numero ? idToken : 0, 6)
                                       : QString::number(numero ? idToken : 0);
    const QString ambiente = TipoAmbienteParaCodigo(TipoAmbiente);
    const QString total = valorComDuasCasas(ValorTotalNF);

    QString parametros;
    // Both layouts end just where the token goes, after "cIdToken=" or a bar, so the token can be
    // appended directly for the hash and for the address.
    if (qr < veqr200) {
        parametros = QStringLiteral("chNFe=") + chave + QStringLiteral("&nVersao=100&tpAmb=") + ambiente;
        if (!destinatario.isEmpty()) parametros += QStringLiteral("&cDest=") + destinatario;
        parametros += QStringLiteral("&dhEmi=") + emissaoHex + QStringLiteral("&vNF=") + total +
                      QStringLiteral("&vICMS=") + valorComDuasCasas(ValorTotalICMS) + QStringLiteral("&digVal=") +
                      digestHex + QStringLiteral("&cIdToken=");
    } else {
        parametros = chave + QStringLiteral("|2|") + ambiente + QLatin1Char('|');
        // The emission type is taken from the key itself. Only type 9 adds the day, total and
        // digest; other documents carry just key, version and environment.
        if (TipoEmissaoDaChave(chave) == 9) {
            int ano = 0, mes = 0, dia = 0;
            DecodeDate(DataHoraEmissao, ano, mes, dia);
            parametros += ZerosAEsquerda(dia, 2) + QLatin1Char('|') + total + QLatin1Char('|') + digestHex +
                          QLatin1Char('|');
        }
    }

    // The hash covers the parameters exactly as they are sent, so a change to them after this
    // point would make it disagree with the address.
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash(codec::toAnsi(parametros + token + csc), QCryptographicHash::Sha1).toHex().toUpper());

    // A base that already has a query is extended with "&", so the table may hold addresses with
    // or without one.
    if (qr < veqr200)
        return base + (base.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) + parametros + token +
               QStringLiteral("&cHashQRCode=") + hash;
    return base + (base.contains(QLatin1String("?p=")) ? QString() : QStringLiteral("?p=")) + parametros + token +
           QLatin1Char('|') + hash;
}

// Joins 35 digits and a check digit: state 2, emission type 1, taxpayer 14, total 14, ICMS flag 1,
// ST flag 1, day 2. The check digit depends on these widths and on their order.
QString TTulkNFe::GerarChaveContingencia(const TNFe& FNFe) const {
    const bool exterior = FNFe.Dest.EnderDest.UF == QLatin1String("EX");

    QString chave;
    // A foreign recipient has no state code and gets 99. Otherwise the first two digits of the
    // municipality code are the state, so 3550308 gives 35; the recipient's is used for outgoing
    // documents and the issuer's for the rest.
    if (exterior)
        chave = QStringLiteral("99");
    else
        chave = QString::number(FNFe.Ide.tpNF == tnSaida ? FNFe.Dest.EnderDest.cMun : FNFe.Emit.EnderEmit.cMun)
                    .left(2);

    const TqznTipoEmissao tpEmis = FNFe.Ide.tpEmis;
    chave += tpEmis == teContingencia || tpEmis == teFSDA || tpEmis == teSVCAN || tpEmis == teSVCRS
                 ? TipoEmissaoParaCodigo(tpEmis)
                 : QStringLiteral("0");

    // A CPF has 11 digits and gets three zeros in front, so that it fills the same width as a
    // CNPJ.
    chave += exterior ? QStringLiteral("00000000000000")
                      : CompletarEsquerda(trimBlanksAndControls(FNFe.Dest.CNPJCPF), 14, QLatin1Char('0'));

    // Cents of the total, a tie going to the even cent.
    const int64_t escalado = FNFe.Total.ICMSTot.vNF.scaled();
    int64_t centavos = escalado / 100;
    // 12.3450 leaves 1234 with remainder 50 and stays at 1234, while 12.3550 goes from 1235 to
    // 1236. valorComDuasCasas rounds the first one up to 12.35, so the two are not
    // interchangeable.
    const int64_t resto = escalado % 100;
    if (resto > 50 || (resto == 50 && centavos % 2 != 0)) ++centavos;
    else if (resto < -50 || (resto == -50 && centavos % 2 != 0)) --centavos;
    chave += QString::number(centavos).rightJustified(14, QLatin1Char('0')).right(14);

    // The digit is 1 when the document has the tax and 2 when its amount is zero.
    chave += FNFe.Total.ICMSTot.vICMS.scaled() != 0 ? QLatin1Char('1') : QLatin1Char('2');
    chave += FNFe.Total.ICMSTot.vST.scaled() != 0 ? QLatin1Char('1') : QLatin1Char('2');

    int ano = 0, mes = 0, dia = 0;
    DecodeDate(FNFe.Ide.dEmi, ano, mes, dia);
    chave += ZerosAEsquerda(dia, 2);

    // Check digit: modulo 11 over the 35 digits.
    static const char kPesos[] = "43298765432987654329876543298765432";
    const QString digitos = ApenasDigitos(chave);
    int digito = 0;
    // The loop reads 35 positions, so a shorter key skips it and gets the digit 0.
    if (digitos.size() >= 35) {
        int soma = 0;
        // From the right the weights run from 2 to 9 and start again.
        for (int n = 0; n < 35; ++n) soma += (digitos.at(n).unicode() - u'0') * (kPesos[n] - '0');
        const int r = soma % 11;
        // A sum of 260 leaves 7 and gives 4. Remainders 0 and 1 would give 11 and 10, which do not
        // fit in one digit, so they become 0.
        digito = r <= 1 ? 0 : 11 - r;
    }
    return chave + QString::number(digito);
}
