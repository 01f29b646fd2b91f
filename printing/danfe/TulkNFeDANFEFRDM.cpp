/*
 * Turns a fiscal document, an event batch or a number voiding into the in-memory tables a report
 * template reads, and adjusts the template's objects while it prints. The constructor builds the
 * tables from the field lists, SetDataSetsToFrxReport hands them to the report, and the
 * CarregaDados methods refill them from the model that NFe, Evento or Inutilizacao points to.
 * Those objects are not owned and must outlive the preparation, since the before-print handler
 * reads NFe as well. Most values are stored as finished text, so masks and number formats are
 * settled here and not in the template.
 */
#include "printing/danfe/TulkNFeDANFEFRDM.h"

#include <QFile>
#include <QHash>
#include <QImage>
#include <QLoggingCategory>
#include <cmath>

#include "fiscal/codes/qznConversaoNFe.h"
#include "fiscal/component/TulkNFe.h"
#include "fiscal/component/TulkNFeInutilizacao.h"
#include "fiscal/danfe/TulkNFeDANFEClass.h"
#include "fiscal/model/qznEnvEventoNFe.h"
#include "fiscal/model/qznNFe.h"
#include "fiscal/util/TulkDFeUtil.h"
#include "fiscal/util/TulkUtil.h"
#include "fiscal/util/TulkValidador.h"
#include "platform/Codec.h"
#include "platform/Paths.h"
#include "platform/RegionalSettings.h"
#include "printing/qrcode/QRCodeSymbol.h"
#include "printing/report/Picture.h"

namespace {

Q_LOGGING_CATEGORY(lcDanfe, "pdv.danfe")

const QString CR = QStringLiteral("\r");
const QString LF = QStringLiteral("\n");
const QString CRLF = QStringLiteral("\r\n");
const QString kMascaraValor = QStringLiteral("###,###,##0.00");

// One column of a table. The length matters to text alone; the numeric, date and blob columns in
// the lists below carry 0.
struct Campo {
    const char* nome;
    FieldType tipo;
    int tamanho;
};

constexpr FieldType S = FieldType::String;
constexpr FieldType F = FieldType::Float;
constexpr FieldType I = FieldType::Integer;
constexpr FieldType D = FieldType::DateTime;
constexpr FieldType B = FieldType::Blob;

// The fills below look columns up by these names, written again as literals, and a template refers
// to them by name too. A column that is renamed or dropped has to change in its list, in its fill
// and in the templates together.
const Campo kIdentificacao[] = {
    {"Id", S, 44}, {"Chave", S, 60}, {"cUF", S, 2}, {"cNF", S, 9}, {"NatOp", S, 60}, {"IndPag", S, 1},
    {"Mod_", S, 2}, {"Serie", S, 3}, {"NNF", S, 11}, {"DEmi", S, 19}, {"DSaiEnt", S, 10}, {"TpNF", S, 1},
    {"CMunFG", S, 7}, {"TpImp", S, 1}, {"TpEmis", S, 1}, {"CDV", S, 1}, {"TpAmb", S, 1}, {"FinNFe", S, 1},
    {"ProcEmi", S, 1}, {"VerProc", S, 20}, {"HoraSaida", S, 10}, {"MensagemFiscal", S, 200}, {"URL", S, 1000}};
const Campo kEmitente[] = {
    {"CNPJ", S, 18}, {"XNome", S, 60}, {"XFant", S, 60}, {"XLgr", S, 60}, {"Nro", S, 60}, {"XCpl", S, 60},
    {"XBairro", S, 60}, {"CMun", S, 7}, {"XMun", S, 60}, {"UF", S, 2}, {"CEP", S, 9}, {"CPais", S, 4},
    {"XPais", S, 60}, {"Fone", S, 17}, {"IE", S, 15}, {"IM", S, 15}, {"IEST", S, 15}, {"CRT", S, 1},
    {"DESCR_CST", S, 30}, {"DADOS_ENDERECO", S, 0}};
const Campo kDestinatario[] = {
    {"CNPJCPF", S, 20}, {"XNome", S, 60}, {"XLgr", S, 60}, {"Nro", S, 60}, {"XCpl", S, 60}, {"XBairro", S, 60},
    {"CMun", S, 7}, {"XMun", S, 60}, {"UF", S, 2}, {"CEP", S, 9}, {"CPais", S, 4}, {"XPais", S, 60},
    {"Fone", S, 17}, {"IE", S, 18}, {"Consumidor", S, 405}};
// Money columns are text, already masked by the fill. Quantities and unit prices appear twice: as
// plain numbers (QCom, VUnCom, QTrib, vUnTrib) and as text in Quantidade and ValorUnitario,
// formatted with the decimals or masks the component is set to.
const Campo kDadosProdutos[] = {
    {"CProd", S, 60}, {"cEAN", S, 60}, {"XProd", S, 120}, {"infAdProd", S, 0}, {"NCM", S, 9},
    {"EXTIPI", S, 8}, {"genero", S, 8}, {"CFOP", S, 4}, {"UCom", S, 6}, {"QCom", F, 0}, {"VUnCom", F, 0},
    {"VProd", S, 20}, {"cEANTrib", S, 60}, {"UTrib", S, 6}, {"QTrib", F, 0}, {"vUnTrib", F, 0},
    {"vFrete", S, 20}, {"vOutro", S, 20}, {"vSeg", S, 20}, {"vDesc", S, 20}, {"ORIGEM", S, 1}, {"CST", S, 3},
    {"vBC", S, 20}, {"pICMS", S, 20}, {"vICMS", S, 20}, {"vIPI", S, 20}, {"pIPI", S, 20}, {"VTotTrib", S, 20},
    {"ChaveNFe", S, 50}, {"vISSQN", S, 20}, {"vBcISSQN", S, 20}, {"vBcST", S, 20}, {"vICMSST", S, 20},
    {"nLote", S, 20}, {"qLote", F, 0}, {"dFab", D, 0}, {"dVal", D, 0}, {"DescricaoProduto", S, 0},
    {"Unidade", S, 14}, {"Quantidade", S, 0}, {"ValorUnitario", S, 0}, {"Valorliquido", S, 20},
    {"ValorAcrescimos", S, 21}};
const Campo kParametros[] = {
    {"poscanhoto", S, 1}, {"ResumoCanhoto", S, 0}, {"Mensagem0", S, 0}, {"Imagem", S, 0},
    {"Sistema", S, 0}, {"Usuario", S, 0}, {"Fax", S, 0}, {"Site", S, 0}, {"Email", S, 0},
    {"Desconto", S, 60}, {"TotalLiquido", S, 60}, {"ChaveAcesso_Descricao", S, 90}, {"Contingencia_ID", S, 36},
    {"Contingencia_Descricao", S, 60}, {"Contingencia_Valor", S, 0}, {"LinhasPorPagina", I, 0},
    {"LogoExpandido", S, 1}, {"DESCR_CST", S, 30}, {"ConsultaAutenticidade", S, 300}, {"sDisplayFormat", S, 25},
    {"iFormato", I, 0}, {"Casas_qCom", I, 0}, {"Casas_vUnCom", I, 0}, {"Mask_qCom", S, 30},
    {"Mask_vUnCom", S, 30}, {"LogoCarregado", B, 0}, {"QrCodeCarregado", B, 0}, {"DescricaoViaEstabelec", S, 30},
    {"QtdeItens", I, 0}, {"ExpandirDadosAdicionaisAuto", S, 1}, {"ImprimeDescAcrescItem", I, 0},
    {"nProt", S, 0}, {"dhRecbto", D, 0}};
const Campo kDuplicatas[] = {{"NDup", S, 60}, {"DVenc", S, 10}, {"VDup", F, 0}, {"ChaveNFe", S, 50}};
const Campo kCalculoImposto[] = {
    {"VBC", F, 0}, {"VICMS", F, 0}, {"VBCST", F, 0}, {"VST", F, 0}, {"VProd", F, 0}, {"VFrete", F, 0},
    {"VSeg", F, 0}, {"VDesc", F, 0}, {"VII", F, 0}, {"VIPI", F, 0}, {"VPIS", F, 0}, {"VCOFINS", F, 0},
    {"VOutro", F, 0}, {"VNF", F, 0}, {"VTotTrib", F, 0}, {"VTribPerc", F, 0}, {"VTribFonte", S, 100},
    {"vTotPago", F, 0}, {"vTroco", F, 0}, {"ValorApagar", F, 0}};
const Campo kTransportador[] = {{"ModFrete", S, 20}, {"CNPJCPF", S, 18}, {"XNome", S, 60}, {"IE", S, 15},
                                {"XEnder", S, 60}, {"XMun", S, 60}, {"UF", S, 2}};
const Campo kVeiculo[] = {{"PLACA", S, 8}, {"UF", S, 2}, {"RNTC", S, 20}};
const Campo kVolumes[] = {{"QVol", F, 0}, {"Esp", S, 60}, {"Marca", S, 60}, {"NVol", S, 60}, {"PesoL", F, 0}, {"PesoB", F, 0}};
// The justification, the conditions of use and the correction text are blobs, not text fields, so
// their fill writes bytes and converts them to the ANSI code page itself.
const Campo kEventos[] = {
    {"DescricaoTipoEvento", S, 150}, {"Modelo", S, 2}, {"Serie", S, 3}, {"Numero", S, 9}, {"MesAno", S, 5},
    {"Barras", S, 44}, {"ChaveAcesso", S, 60}, {"cOrgao", I, 0}, {"tpAmb", S, 100}, {"dhEvento", D, 0},
    {"TipoEvento", S, 6}, {"DescEvento", S, 100}, {"nSeqEvento", I, 0}, {"versaoEvento", S, 10}, {"cStat", I, 0},
    {"xMotivo", S, 255}, {"nProt", S, 20}, {"dhRegEvento", D, 0}, {"xJust", B, 0}, {"xCondUso", B, 0},
    {"xCorrecao", B, 0}};
const Campo kISSQN[] = {{"vSERV", F, 0}, {"vBC", F, 0}, {"vISS", F, 0}, {"vDescIncond", F, 0}, {"vISSRet", F, 0}};
const Campo kFatura[] = {{"iForma", I, 0}, {"Pagamento", S, 20}, {"nFat", S, 60}, {"vOrig", F, 0}, {"vDesc", F, 0}, {"vLiq", F, 0}};
const Campo kLocal[] = {{"CNPJ", S, 18}, {"XLgr", S, 60}, {"Nro", S, 60}, {"XCpl", S, 60}, {"XBairro", S, 60},
                        {"CMun", S, 7}, {"XMun", S, 60}, {"UF", S, 2}};
const Campo kInformacoesAdicionais[] = {{"OBS", S, 0}, {"LinhasOBS", I, 0}};
const Campo kPagamento[] = {{"tPag", S, 50}, {"vPag", F, 0}, {"vTroco", F, 0}, {"CNPJ", S, 50}, {"tBand", S, 50}, {"cAut", S, 20}};
const Campo kInutilizacao[] = {
    {"ID", S, 44}, {"CNPJ", S, 20}, {"nProt", S, 20}, {"Modelo", I, 0}, {"Serie", I, 0}, {"Ano", I, 0},
    {"nNFIni", I, 0}, {"nNFFin", I, 0}, {"xJust", S, 255}, {"versao", S, 20}, {"TpAmb", S, 32},
    {"verAplic", S, 20}, {"cStat", I, 0}, {"xMotivo", S, 255}, {"cUF", S, 2}, {"dhRecbto", D, 0}};

// Text fields are as long as the longest value their fill writes: the layout's longest value,
// or its longest masked form (a 13-digit phone is "+55(11)99999-9999"); fields that take the
// component's settings or texts joined without bound have no limit (0).
template <size_t N>
void definir(MemTable& t, const Campo (&campos)[N]) {
    // The table is closed before its columns change and stays closed: the caller has to run
    // createDataSet before it appends a row. The array's size comes from its type, so a list can
    // grow without a count to keep in step.
    t.close();
    t.clearFields();
    for (const Campo& c : campos) t.addField(QLatin1String(c.nome), c.tipo, c.tamanho);
}

// Text fields are 8-bit ANSI fields: what the code page cannot hold is lost on the way in
// (plain ASCII, most of what is written, passes as it is).
QString ansi(const QString& valor) {
    // One character from 0x80 up sends the whole text through the filter; below that, Unicode and
    // the ANSI code pages agree.
    for (const QChar c : valor)
        if (c.unicode() >= 0x80) return FiltrarParaAnsi(valor);
    return valor;
}
void txt(MemTable& t, const char* campo, const QString& valor) { t.field(QLatin1String(campo)).setString(ansi(valor)); }
void num(MemTable& t, const char* campo, double valor) { t.field(QLatin1String(campo)).setFloat(valor); }
void num(MemTable& t, const char* campo, Currency valor) { num(t, campo, valor.toDouble()); }
void inteiro(MemTable& t, const char* campo, int valor) { t.field(QLatin1String(campo)).setInteger(valor); }
void dataHora(MemTable& t, const char* campo, TDateTime valor) { t.field(QLatin1String(campo)).setDateTime(valor); }
QString lido(MemTable& t, const char* campo) { return t.field(QLatin1String(campo)).asString(); }

// One table's fields by name, each looked up once: the item rows write every field of every row.
class Colunas {
public:
    explicit Colunas(MemTable& t) : t_(t) {}
    MemField operator()(const char* nome) {
        // The key is the address of the name, not its text. The callers pass string literals,
        // whose addresses stay put for the life of the process; the same name written in two
        // places may take two entries, which costs one more lookup and no error. A name built at
        // run time must not be passed here.
        auto it = indices_.constFind(nome);
        if (it == indices_.cend()) it = indices_.insert(nome, t_.field(QLatin1String(nome)).index());
        return t_.field(*it);
    }

private:
    // The table has to outlive this object, and its columns must not be redefined meanwhile, or
    // the remembered indexes would point to other fields.
    MemTable& t_;
    QHash<const char*, int> indices_;
};

void txt(Colunas& c, const char* campo, const QString& valor) { c(campo).setString(ansi(valor)); }
void num(Colunas& c, const char* campo, double valor) { c(campo).setFloat(valor); }
void num(Colunas& c, const char* campo, Currency valor) { num(c, campo, valor.toDouble()); }
QString lido(Colunas& c, const char* campo) { return c(campo).asString(); }

// A number of `casas` decimals given as an integer count of its last decimal, written with ","
// and "." between thousands, as FormatarNumeroBR writes it with ",0.00" (or "0").
QString agrupado(int64_t unidades, int casas) {
    const bool negativo = unidades < 0;
    uint64_t resto = uint64_t(negativo ? -unidades : unidades);
    // Digits are written backwards from the end of the buffer. For 1234567 with two decimals, the
    // first loop writes 67, then comes the comma, and the second loop writes 12.345 from the
    // right, giving 12.345,67. The longest 64-bit number with its points, comma and sign stays
    // well under 48 characters.
    char buf[48];
    int i = sizeof buf;
    for (int k = 0; k < casas; ++k) {
        buf[--i] = char('0' + resto % 10);
        resto /= 10;
    }
    if (casas > 0) buf[--i] = ',';
    int digitos = 0;
    // Runs at least once, so a value below one keeps its leading zero: 5 with two decimals becomes
    // 0,05.
    do {
        if (digitos > 0 && digitos % 3 == 0) buf[--i] = '.';
        buf[--i] = char('0' + resto % 10);
        resto /= 10;
        ++digitos;
    } while (resto > 0);
    if (negativo) buf[--i] = '-';
    return QString::fromLatin1(buf + i, int(sizeof buf) - i);
}

// Money text ("###,###,##0.00"). Whole cents, which is what documents carry, need no rounding
// and are written directly; the general formatter takes the rest.
QString dinheiro(Currency v) {
    // scaled() counts ten-thousandths. 12.34 is 123400, which divides by 100 and is written from
    // its 1234 cents; 12.345 is 123450, leaves 50, and goes to the formatter to be rounded.
    if (v.scaled() % 100 != 0) return FormatarNumeroBR(v.toDouble(), kMascaraValor);
    return agrupado(v.scaled() / 100, 2);
}

// A quantity or unit price with `casas` decimals and thousands grouping: values that already
// have no more decimals need no rounding and are written directly.
QString comCasas(double v, int casas, const QString& mascara) {
    static constexpr double kPotencias[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10};
    // Outside 1 to 10 decimals the mask decides. Callers that format by mask pass -1 to get there
    // directly.
    if (casas >= 1 && casas <= 10) {
        const double escalado = v * kPotencias[casas];
        const double inteiro = std::round(escalado);
        // The tolerance of 1e-6 absorbs the binary error of the multiplication: 1.5 with three
        // decimals scales to 1500 and is written as 1,500, while 0.12345 scales to 123.45 and
        // needs the formatter. Below 1e15 a double still holds each integer exactly and the cast
        // to int64_t cannot overflow. NaN and infinity fail the comparison and go to the formatter
        // as well.
        if (std::abs(inteiro) < 1e15 && std::abs(escalado - inteiro) < 1e-6) return agrupado(int64_t(inteiro), casas);
    }
    return FormatarNumeroBR(v, mascara);
}

QString dinheiro(double v) { return FormatarNumeroBR(v, kMascaraValor); }
QString trim(const QString& s) { return trimBlanksAndControls(s); }

// The parts that hold something, trimmed and joined: an empty part takes its separator with it.
QString juntarPreenchidos(const QStringList& partes, const QString& separador) {
    QStringList r;
    for (const QString& p : partes)
        if (!trim(p).isEmpty()) r << trim(p);
    return r.join(separador);
}

// A label with its value, or nothing when there is no value: no label stands alone.
QString rotulado(const QString& rotulo, const QString& valor) { return trim(valor).isEmpty() ? QString() : rotulo + trim(valor); }

// A CEP as printed: an address without one (0 in the model) prints none, not 00000-000.
QString cepImpresso(int cep) { return cep == 0 ? QString() : MascararCEPInteiro(cep); }

// The process's short date and long time formats; the time is left out at midnight.
QString dataHoraLocal(TDateTime v) {
    const RegionalSettings& rs = regionalSettings();
    QString mascara = rs.shortDateFormat;
    // A value outside the range of dates prints as nothing instead of reaching the formatter.
    if (!IsDateTimeInRange(v)) return QString();
    if (TimeOf(v) != 0) mascara += QLatin1Char(' ') + rs.longTimeFormat;
    return formatDateTimeMask(v, mascara, rs.dateSeparator, rs.timeSeparator);
}
QString horaLocal(TDateTime v) {
    const RegionalSettings& rs = regionalSettings();
    return formatDateTimeMask(v, rs.longTimeFormat, rs.dateSeparator, rs.timeSeparator);
}
QString numeroLocal(double v, const QString& mascara) {
    const RegionalSettings& rs = regionalSettings();
    return formatNumberMask(v, mascara, rs.decimalSeparator, rs.thousandSeparator);
}

bool entre(int v, std::initializer_list<int> lista) {
    for (int x : lista)
        if (v == x) return true;
    return false;
}

// Layout versions such as 3.10 are held as doubles, which need not equal the literal bit for bit.
// The margin lets equal versions compare as equal and is far smaller than the distance between two
// versions.
constexpr double kEps = 1e-9;
bool versaoAte(double versao, double limite) { return versao <= limite + kEps; }
bool versaoDesde(double versao, double limite) { return versao >= limite - kEps; }

}  // namespace

// City names as the receipt prints them: upper case, accents dropped.
QString NormalizarNomeMunicipio(const QString& nome) {
    // Each character gives exactly one character, so the length stays. Accented letters are
    // recognised by their Latin-1 ranges, in both cases: São becomes SAO and Guaçu becomes GUACU.
    // Apostrophes, hyphens, digits and blanks pass as they are, while letters outside these ranges
    // become a blank like the other punctuation.
    QString r;
    r.reserve(nome.size());
    for (QChar ch : nome) {
        const char16_t c = ch.unicode();
        QChar o;
        if (c == u'Y' || c == u'y' || c == 0xDD || c == 0xFD || c == 0xFF) o = u'Y';
        else if ((c >= 0xC0 && c <= 0xC5) || (c >= 0xE0 && c <= 0xE5)) o = u'A';
        else if (c == 0xC7 || c == 0xE7) o = u'C';
        else if ((c >= 0xC8 && c <= 0xCB) || (c >= 0xE8 && c <= 0xEB)) o = u'E';
        else if ((c >= 0xCC && c <= 0xCF) || (c >= 0xEC && c <= 0xEF)) o = u'I';
        else if (c == 0xD1 || c == 0xF1) o = u'N';
        else if ((c >= 0xD2 && c <= 0xD6) || (c >= 0xF2 && c <= 0xF6)) o = u'O';
        else if ((c >= 0xD9 && c <= 0xDC) || (c >= 0xF9 && c <= 0xFC)) o = u'U';
        else if (c == u' ' || c == u'\'' || c == u'-' || (c >= u'0' && c <= u'9')) o = ch;
        else if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) o = ch.toUpper();
        else o = u' ';  // punctuation and other letters
        r += o;
    }
    return r;
}

TTulkNFeFRClass::TTulkNFeFRClass(TTulkNFeDANFEClass* AOwner)
    : FDANFEClassOwner(AOwner), FfrxReport(std::make_unique<Report>()) {
    FfrxReport->doublePass = true;
    // The handler captures this object. That holds because the report is owned here and is not
    // handed over to anyone who could keep it longer.
    FfrxReport->onBeforePrint = [this](const ReportComponent& c) { TratarAntesImprimirRelatorio(c); };
    FfrxPDFExport.Info.subject = QStringLiteral("Exportando DANFE para PDF");
    auto criar = [this](const char* nome, auto& campos) {
        auto t = std::make_unique<MemTable>();
        t->setObjectName(QLatin1String(nome));
        definir(*t, campos);
        t->createDataSet();
        // Each table lives on the heap behind its own pointer, so references to it, such as
        // FParametros below, survive when the list grows. The name is both the key for the lookup
        // and the name under which the report sees the table.
        FDataSets.emplace_back(QLatin1String(nome), std::move(t));
    };
    criar("Identificacao", kIdentificacao);
    criar("Emitente", kEmitente);
    criar("Destinatario", kDestinatario);
    criar("DadosProdutos", kDadosProdutos);
    criar("Parametros", kParametros);
    criar("Duplicatas", kDuplicatas);
    criar("CalculoImposto", kCalculoImposto);
    criar("Transportador", kTransportador);
    criar("Veiculo", kVeiculo);
    criar("Volumes", kVolumes);
    // Eventos and Inutilizacao get their fields when they are filled.
    for (const char* nome : {"Eventos", "ISSQN", "Fatura", "LocalRetirada", "LocalEntrega", "InformacoesAdicionais",
                             "Pagamento", "Inutilizacao"}) {
        const QString n = QLatin1String(nome);
        if (n == QLatin1String("ISSQN")) criar(nome, kISSQN);
        else if (n == QLatin1String("Fatura")) criar(nome, kFatura);
        else if (n == QLatin1String("LocalRetirada") || n == QLatin1String("LocalEntrega")) criar(nome, kLocal);
        else if (n == QLatin1String("InformacoesAdicionais")) criar(nome, kInformacoesAdicionais);
        else if (n == QLatin1String("Pagamento")) criar(nome, kPagamento);
        else {
            // Left without columns and closed: CarregaDadosEventos and CarregaDadosInutilizacao
            // define the columns and open the table at each fill.
            auto t = std::make_unique<MemTable>();
            t->setObjectName(n);
            FDataSets.emplace_back(n, std::move(t));
        }
    }
    // These tables keep their fields for good; the before-print handler reads them on every object.
    FParametros = &tabela("Parametros");
    // The pointers and column indexes taken here hold because a refill goes through recriar, which
    // empties a table but keeps its columns. Calling definir on either table later would require
    // taking the indexes again.
    FCalculoImposto = &tabela("CalculoImposto");
    FCampoImagem = FParametros->fieldIndex(QStringLiteral("Imagem"));
    FCampoContingenciaValor = FParametros->fieldIndex(QStringLiteral("Contingencia_Valor"));
    FCampoVTotTrib = FCalculoImposto->fieldIndex(QStringLiteral("VTotTrib"));
}

TTulkNFeFRClass::~TTulkNFeFRClass() = default;

MemTable* TTulkNFeFRClass::DataSet(const QString& userName) const {
    for (const auto& [nome, t] : FDataSets)
        if (nome.compare(userName, Qt::CaseInsensitive) == 0) return t.get();
    return nullptr;
}

// For names the constructor has created only: the result of DataSet is followed without a check,
// so a misspelt name would be a null dereference. Outside callers with a name of their own use
// DataSet, which answers nullptr.
MemTable& TTulkNFeFRClass::tabela(const char* nome) const { return *DataSet(QLatin1String(nome)); }

void TTulkNFeFRClass::SetDataSetsToFrxReport() {
    // The list is cleared first because each preparation registers the tables again. A table added
    // in the constructor has to be added to the names below too, or the templates cannot see it.
    FfrxReport->clearDatasets();
    for (const char* nome : {"Identificacao", "Emitente", "Destinatario", "DadosProdutos", "CalculoImposto",
                             "Transportador", "Veiculo", "Volumes", "Eventos", "ISSQN", "Fatura", "LocalRetirada",
                             "LocalEntrega", "InformacoesAdicionais", "Pagamento", "Parametros", "Duplicatas",
                             "Inutilizacao"})
        FfrxReport->addDataset(QLatin1String(nome), &tabela(nome));
}

void TTulkNFeFRClass::CarregaDadosNFe() {
    // The cached QR text is recognised by the document's address alone. The same object may have
    // been changed since the last fill, or another document may now live at that address, so each
    // fill drops the cache.
    FQRCodeNFe = nullptr;
    // Runs first because PreencherDadosProdutos reads its decimals and masks from the Parametros
    // row. From the next step on NFe must not be null; only the parameters can be filled without a
    // document.
    PreencherParametros();
    PreencherIdentificacao();
    PreencherEmitente();
    PreencherDestinatario();
    PreencherDadosProdutos();
    PreencherCalculoImposto();
    PreencherTransportador();
    PreencherVeiculo();
    PreencherVolumes();
    PreencherDuplicatas();
    PreencherISSQN();
    PreencherLocalRetirada();
    PreencherLocalEntrega();
    PreencherFatura();
    PreencherPagamento();
    PreencherInformacoesAdicionais();
}

namespace {
// Closes the dataset and opens it empty, so that nothing of an earlier fill survives.
MemTable& recriar(MemTable& t) {
    t.close();
    t.createDataSet();
    return t;
}
}  // namespace

// Fills the single row of general settings. It also serves number voidings, which may have no
// document: then the block under NFe is skipped, and the row holds just the component's settings,
// the watermark and the logo.
void TTulkNFeFRClass::PreencherParametros() {
    const TTulkNFeDANFEClass& d = *FDANFEClassOwner;
    MemTable& t = recriar(tabela("Parametros"));
    t.append();
    txt(t, "poscanhoto", QString::number(static_cast<int>(d.PosCanhoto)));
    txt(t, "ResumoCanhoto", QString());
    txt(t, "Mensagem0", QString());
    txt(t, "Contingencia_ID", QString());
    txt(t, "ConsultaAutenticidade", QStringLiteral("Consulta de autenticidade no portal nacional da NF-e") + CR +
                                        QStringLiteral("www.nfe.fazenda.gov.br/portal ou no site da Sefaz autorizadora"));
    QString mensagem0;
    if (NFe) {
        const TNFe& n = *NFe;
        // The text set on the component wins over the summary made here. In that summary the
        // recipient's label disappears together with an empty name.
        if (d.ExibirResumoCanhoto) {
            if (!d.ExibirResumoCanhoto_Texto.isEmpty()) txt(t, "ResumoCanhoto", d.ExibirResumoCanhoto_Texto);
            else
                txt(t, "ResumoCanhoto", QStringLiteral("Emissão: ") + FormatarDataBR(n.Ide.dEmi) +
                                            rotulado(QStringLiteral("  Dest/Reme: "), n.Dest.xNome) +
                                            QStringLiteral("  Valor Total: ") +
                                            FormatarNumeroBR(n.Total.ICMSTot.vNF.toDouble()));
        }
        // The status code stored with the document sets both flags. A code in neither list leaves
        // the decision to the component's cancelled flag and to whether there is a protocol
        // number.
        const int cStat = n.procNFe.cStat;
        const bool cancelada = entre(cStat, {101, 135, 151, 155});
        const bool denegada = entre(cStat, {110, 301, 302, 303});
        const TqznTipoEmissao tpEmis = n.Ide.tpEmis;
        // The first match wins. In the test environment the notice of no fiscal value comes before
        // everything else, and kinds other than normal and offline add the contingency to it.
        // Outside it, the contingency kinds of the empty branch leave the text blank without
        // looking at a cancellation; then follow cancelled, denied, without authorisation and,
        // last, the notice of the simplified layout. An authorised document in another layout gets
        // no notice.
        if (n.Ide.tpAmb == taHomologacao) {
            if (tpEmis == teNormal || tpEmis == teOffLine) mensagem0 = QStringLiteral("NFe sem Valor Fiscal - HOMOLOGAÇÃO");
            else if (cancelada)
                mensagem0 = QStringLiteral("NFe sem Valor Fiscal - HOMOLOGAÇÃO ") + LF + CR +
                            QStringLiteral("NFe em Contingência - CANCELADA");
            else
                mensagem0 = QStringLiteral("NFe sem Valor Fiscal - HOMOLOGAÇÃO") + LF + CR + QStringLiteral("NFe em Contingência");
        } else if (tpEmis == teContingencia || tpEmis == teFSDA || tpEmis == teSVCAN || tpEmis == teSVCRS || tpEmis == teSVCSP) {
        } else if (d.NFeCancelada) {
            mensagem0 = QStringLiteral("NFe Cancelada");
        } else if (!n.procNFe.nProt.isEmpty() && cancelada) {
            mensagem0 = QStringLiteral("NFe Cancelada");
        } else if (denegada) {
            mensagem0 = QStringLiteral("NFe denegada pelo Fisco");
        } else if (d.ProtocoloNFe.isEmpty() && n.procNFe.nProt.isEmpty()) {
            mensagem0 = QStringLiteral("NFe sem Autorização de Uso da SEFAZ");
        } else if (n.Ide.tpImp == tiSimplificado) {
            mensagem0 = QStringLiteral("EMISSÃO NORMAL");
        }

        // Empty before the document is authorised, so that no blank line stands for it.
        const QString protocolo = juntarPreenchidos(
            {n.procNFe.nProt, n.procNFe.dhRecbto != 0 ? dataHoraLocal(n.procNFe.dhRecbto) : QString()}, QStringLiteral(" "));
        // The emission kind decides what the box beside the access key shows:
        // Contingencia_Descricao is its title and Contingencia_Valor its content. A kind without a
        // case leaves both unset, and the fields that are not written keep the empty state of the
        // new row.
        switch (tpEmis) {
        case teContingencia:
        case teFSDA: {
            // The contingency key is worked out by the linked component, so these two kinds cannot
            // be printed without one.
            if (!DANFEClassOwner()->TulkNFe()) throw ETulkNFeDANFEFR(QStringLiteral("Propriedade TulkNFe não assinalada."));
            const QString chave = DANFEClassOwner()->TulkNFe()->GerarChaveContingencia(n);
            txt(t, "ChaveAcesso_Descricao", QStringLiteral("CHAVE DE ACESSO"));
            txt(t, "Contingencia_ID", chave);
            txt(t, "Contingencia_Descricao", QStringLiteral("DADOS DA NF-E"));
            txt(t, "Contingencia_Valor", MascararChaveAcesso(chave));
            txt(t, "ConsultaAutenticidade", QString());
            break;
        }
        case teDPEC:
            // An authorisation protocol in the document takes the box. Until there is one, the
            // component's ProtocoloNFe is printed as the DPEC registration number, and without
            // that the value stays unset.
            if (!n.procNFe.nProt.isEmpty()) {
                txt(t, "Contingencia_Descricao", QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO DE USO"));
                txt(t, "Contingencia_Valor", protocolo);
            } else {
                txt(t, "Contingencia_Descricao", QStringLiteral("NÚMERO DE REGISTRO DPEC"));
                if (!d.ProtocoloNFe.isEmpty()) txt(t, "Contingencia_Valor", d.ProtocoloNFe);
            }
            break;
        case teOffLine:
            // Empty until the document is authorised. The before-print handler takes the empty
            // value as its sign to hide the object Memo25 on a model 65 receipt.
            txt(t, "Contingencia_Valor", protocolo);
            txt(t, "nProt", n.procNFe.nProt);
            dataHora(t, "dhRecbto", n.procNFe.dhRecbto);
            break;
        case teNormal:
        case teSCAN:
        case teSVCAN:
        case teSVCRS:
        case teSVCSP:
            txt(t, "ChaveAcesso_Descricao", QStringLiteral("CHAVE DE ACESSO"));
            txt(t, "Contingencia_ID", QString());
            if (d.NFeCancelada || entre(cStat, {101, 151, 155}))
                txt(t, "Contingencia_Descricao", QStringLiteral("PROTOCOLO DE HOMOLOGAÇÃO DO CANCELAMENTO"));
            else if (denegada) txt(t, "Contingencia_Descricao", QStringLiteral("PROTOCOLO DE DENEGAÇÃO DE USO"));
            else txt(t, "Contingencia_Descricao", QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO DE USO"));
            // A protocol set on the component overrides the one in the document. With neither, the
            // box itself states that there is no authorisation, and the separate number and time
            // stay unset.
            if (d.ProtocoloNFe.isEmpty()) {
                if (n.procNFe.nProt.isEmpty()) {
                    txt(t, "Contingencia_Valor", QStringLiteral("NFe sem Autorização de Uso da SEFAZ"));
                } else {
                    txt(t, "Contingencia_Valor", protocolo);
                    txt(t, "nProt", n.procNFe.nProt);
                    dataHora(t, "dhRecbto", n.procNFe.dhRecbto);
                }
            } else {
                txt(t, "Contingencia_Valor", d.ProtocoloNFe);
                // The component's text is expected as number, hyphen, date and time, and is cut at
                // the first hyphen: 123456 - dd/mm/yyyy hh:nn:ss gives nProt 123456 and the parsed
                // time. A time that does not parse is stored as 0; without a hyphen the whole text
                // is the number.
                const int traco = d.ProtocoloNFe.indexOf(QLatin1Char('-'));
                if (traco >= 0) {
                    txt(t, "nProt", trim(d.ProtocoloNFe.left(traco)));
                    dataHora(t, "dhRecbto", TextoParaDataHoraOuPadrao(trim(d.ProtocoloNFe.mid(traco + 1)),
                                                                      QStringLiteral("dd/mm/yyyy hh:nn:ss"), 0));
                } else {
                    txt(t, "nProt", trim(d.ProtocoloNFe));
                    dataHora(t, "dhRecbto", 0);
                }
            }
            break;
        }
        inteiro(t, "QtdeItens", n.Det.Count());
    }
    // The break is added only after a notice, so a watermark text on its own starts at the top.
    if (!mensagem0.isEmpty()) mensagem0 += LF + CR;
    mensagem0 += MarcaDaguaMSG;
    txt(t, "Mensagem0", mensagem0);
    txt(t, "LogoExpandido", d.ExpandirLogoMarca ? QStringLiteral("1") : QStringLiteral("0"));
    txt(t, "Sistema", d.Sistema.isEmpty() ? QStringLiteral("Qarvo PDV") : d.Sistema);
    txt(t, "Usuario", d.Usuario.isEmpty() ? QString() : QStringLiteral(" - ") + d.Usuario);
    txt(t, "Fax", d.Fax.isEmpty() ? QString() : QStringLiteral(" - FAX ") + d.Fax);
    txt(t, "Site", d.Site);
    txt(t, "Email", d.Email);
    txt(t, "Desconto", d.ImprimirDescPorc ? QStringLiteral("%") : QStringLiteral("VALOR"));
    txt(t, "TotalLiquido", d.ImprimirTotalLiquido ? QStringLiteral("LÍQUIDO") : QStringLiteral("TOTAL"));
    inteiro(t, "LinhasPorPagina", d.ProdutosPorPagina);
    txt(t, "ExpandirDadosAdicionaisAuto", ExpandirDadosAdicionaisAuto ? QStringLiteral("S") : QStringLiteral("N"));
    txt(t, "sDisplayFormat", QStringLiteral("###,###,###,##0.%.*d"));
    const TCasasDecimais& casas = d.CasasDecimais();
    inteiro(t, "iFormato", static_cast<int>(casas.Formato));
    txt(t, "Mask_qCom", casas.Mask_qCom);
    txt(t, "Mask_vUnCom", casas.Mask_vUnCom);
    inteiro(t, "Casas_qCom", casas.qCom());
    inteiro(t, "Casas_vUnCom", casas.vUnCom());
    txt(t, "DescricaoViaEstabelec", DescricaoViaEstabelec);
    inteiro(t, "ImprimeDescAcrescItem", d.ImprimeDescAcrescItem ? 1 : 0);
    // Reset at each fill and read by the before-print handler, which hides the logo's band when it
    // is false, even though Imagem still holds the setting.
    FTemLogo = false;
    if (!d.Logo.isEmpty()) {
        txt(t, "Imagem", d.Logo);
        QFile arquivo(mapWindowsPath(d.Logo));
        MemField logo = t.field(QStringLiteral("LogoCarregado"));
        const bool existe = arquivo.exists();
        // The file's content is the logo. When it cannot be opened, the characters of the setting
        // itself are stored in its place and go through the same picture check, so an ordinary
        // path ends up as no logo.
        if (existe && arquivo.open(QIODevice::ReadOnly)) logo.loadFromStream(arquivo);
        else logo.setBytes(d.Logo.toLatin1());
        // A logo that is missing (or no picture) leaves nothing to print: its band goes too.
        // A missing file is no fault (the setting names the logo a tenant may have); a file
        // that is there and does not read is told.
        QString motivo;
        FTemLogo = !readWholePicture(logo.asBytes(), &motivo).isNull();
        if (existe && !arquivo.isOpen())
            qCWarning(lcDanfe, "%s", qUtf8Printable(QStringLiteral("Logotipo \"%1\" não impresso: o arquivo não pôde ser lido (%2)")
                                                        .arg(d.Logo, arquivo.errorString())));
        else if (existe && !FTemLogo)
            qCWarning(lcDanfe, "%s", qUtf8Printable(QStringLiteral("Logotipo \"%1\" não impresso: o arquivo não é uma imagem legível (%2)")
                                                        .arg(d.Logo, motivo)));
    }
    t.post();
}

void TTulkNFeFRClass::PreencherIdentificacao() {
    const TNFe& n = *NFe;
    MemTable& t = recriar(tabela("Identificacao"));
    t.append();
    // Drops the letters in front of the access key: NFe and 44 digits leave the 44 digits that fit
    // the column.
    txt(t, "Id", ApenasDigitos(n.infNFe.ID));
    txt(t, "Chave", MascararChaveAcesso(n.infNFe.ID));
    txt(t, "cUF", QString::number(n.Ide.cUF));
    txt(t, "cNF", QString::number(n.Ide.cNF));
    txt(t, "NatOp", n.Ide.natOp);
    txt(t, "IndPag", IndicadorPagamentoParaCodigo(n.Ide.indPag));
    txt(t, "Mod_", QString::number(n.Ide.modelo));
    txt(t, "Serie", QString::number(n.Ide.serie));
    txt(t, "NNF", MascararNumeroDocumento(QString::number(n.Ide.nNF)));
    // A model 65 receipt shows the time of issue with the date; the other models show the date
    // alone.
    txt(t, "DEmi", n.Ide.modelo == 65 ? FormatarDataHoraBR(n.Ide.dEmi) : FormatarDataBR(n.Ide.dEmi));
    txt(t, "DSaiEnt", n.Ide.dSaiEnt == 0 ? QString() : FormatarDataBR(n.Ide.dSaiEnt));
    txt(t, "TpNF", TipoNFeParaCodigo(n.Ide.tpNF));
    txt(t, "CMunFG", QString::number(n.Ide.cMunFG));
    txt(t, "TpImp", TipoImpressaoParaCodigo(n.Ide.tpImp));
    txt(t, "TpEmis", TipoEmissaoParaCodigo(n.Ide.tpEmis));
    txt(t, "CDV", QString::number(n.Ide.cDV));
    txt(t, "TpAmb", TipoAmbienteParaCodigo(n.Ide.tpAmb));
    txt(t, "FinNFe", FinalidadeNFeParaCodigo(n.Ide.finNFe));
    txt(t, "ProcEmi", ProcessoEmissaoParaCodigo(n.Ide.procEmi));
    txt(t, "VerProc", n.Ide.verProc);
    const double versao = n.infNFe.Versao();
    // Layout 2.00 has the departure time in a field of its own, hSaiEnt. In the other layouts it
    // is the time part of dSaiEnt, and a time of exactly midnight counts as not given and prints
    // nothing.
    if (std::abs(versao - 2.00) < kEps) txt(t, "HoraSaida", n.Ide.hSaiEnt == 0 ? QString() : horaLocal(n.Ide.hSaiEnt));
    else txt(t, "HoraSaida", TimeOf(n.Ide.dSaiEnt) != 0 ? horaLocal(n.Ide.dSaiEnt) : QString());
    if (n.Ide.modelo == 65) {
        // The test environment comes before the contingency, so a test receipt issued in
        // contingency carries only the notice of no fiscal value.
        if (n.Ide.tpAmb == taHomologacao) txt(t, "MensagemFiscal", QStringLiteral("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL"));
        else if (n.Ide.tpEmis != teNormal)
            txt(t, "MensagemFiscal", QStringLiteral("EMITIDA EM CONTINGÊNCIA") + CRLF + QStringLiteral("Pendente de autorização"));
        else txt(t, "MensagemFiscal", QStringLiteral("ÁREA DE MENSAGEM FISCAL"));
        // An address carried by the document itself wins. Otherwise the linked component supplies
        // the one for the state, environment and layout, and without a component the fill stops
        // with an exception.
        if (!n.infNFeSupl.urlChave.isEmpty()) {
            txt(t, "URL", n.infNFeSupl.urlChave);
        } else {
            TTulkNFe* comp = FDANFEClassOwner->TulkNFe();
            if (!comp) throw ETulkNFeDANFEFR(QStringLiteral("Propriedade TulkNFe não assinalada."));
            txt(t, "URL", comp->GetURLConsultaNFCe(n.Ide.cUF, n.Ide.tpAmb, versao));
        }
    }
    t.post();
}

void TTulkNFeFRClass::PreencherEmitente() {
    const TNFe& n = *NFe;
    const TTulkNFeDANFEClass& d = *FDANFEClassOwner;
    MemTable& t = recriar(tabela("Emitente"));
    t.append();
    const TenderEmit& e = n.Emit.EnderEmit;
    txt(t, "CNPJ", MascararCNPJ(n.Emit.CNPJCPF));
    txt(t, "XNome", d.ManterNomeImpresso(n.Emit.xNome, n.Emit.xFant));
    txt(t, "XFant", n.Emit.xFant);
    txt(t, "XLgr", e.xLgr);
    txt(t, "Nro", e.nro);
    txt(t, "XCpl", e.xCpl);
    txt(t, "XBairro", e.xBairro);
    txt(t, "CMun", QString::number(e.cMun));
    txt(t, "XMun", NormalizarNomeMunicipio(e.xMun));
    txt(t, "UF", e.UF);
    txt(t, "CEP", cepImpresso(e.CEP));
    txt(t, "CPais", QString::number(e.cPais));
    txt(t, "XPais", e.xPais);
    txt(t, "Fone", MascararTelefone(e.fone, QString()));
    txt(t, "IE", n.Emit.IE);
    txt(t, "IM", n.Emit.IM);
    txt(t, "IEST", n.Emit.IEST);
    const QString crt = CRTParaCodigo(n.Emit.CRT);
    txt(t, "CRT", crt);
    // The heading over the tax code column. It goes with the CST column of the products, which
    // holds a CSOSN for an issuer under the Simples Nacional and a CST otherwise.
    txt(t, "DESCR_CST", crt == QLatin1String("1") ? QStringLiteral("CSOSN") : QStringLiteral("CST"));
    const QString virgula = QStringLiteral(", "), traco = QStringLiteral(" - ");
    // The parts are read back from the row, so the joined text has the same ANSI filtering, masks
    // and normalised city name as the single fields. Street, number and complement are joined by
    // commas first and then count as one part among those joined by hyphens; with no complement,
    // the group is just street and number, with no comma left over.
    QString endereco = juntarPreenchidos({juntarPreenchidos({lido(t, "XLgr"), lido(t, "Nro"), lido(t, "XCpl")}, virgula),
                                          lido(t, "XBairro"), lido(t, "XMun"), lido(t, "UF"),
                                          rotulado(QStringLiteral("CEP: "), lido(t, "CEP"))},
                                         traco);
    const QString contatos =
        juntarPreenchidos({rotulado(QStringLiteral("Fone: "), lido(t, "Fone")),
                           rotulado(QStringLiteral("FAX: "), trim(d.Fax).isEmpty() ? QString() : MascararTelefone(trim(d.Fax), QString()))},
                          traco);
    // Each further line is added only when it has something to say, so missing contacts, site or
    // e-mail leave no blank line in the address block.
    if (!contatos.isEmpty()) endereco += CR + QLatin1Char(' ') + contatos;
    if (!d.Site.isEmpty()) endereco += CR + d.Site;
    if (!d.Email.isEmpty()) endereco += CR + d.Email;
    txt(t, "DADOS_ENDERECO", endereco);
    t.post();
}

void TTulkNFeFRClass::PreencherDestinatario() {
    const TNFe& n = *NFe;
    MemTable& t = recriar(tabela("Destinatario"));
    t.append();
    const TenderDest& e = n.Dest.EnderDest;
    // A foreign identification takes the place of the CNPJ or CPF and is printed as it is, since
    // the masks fit only the Brazilian numbers.
    const bool estrangeiro = !n.Dest.idEstrangeiro.isEmpty();
    txt(t, "CNPJCPF", estrangeiro ? n.Dest.idEstrangeiro : MascararCNPJouCPF(n.Dest.CNPJCPF));
    txt(t, "IE", n.Dest.IE);
    txt(t, "XNome", n.Dest.xNome);
    txt(t, "XLgr", e.xLgr);
    txt(t, "Nro", e.nro);
    txt(t, "XCpl", e.xCpl);
    txt(t, "XBairro", e.xBairro);
    txt(t, "CMun", QString::number(e.cMun));
    txt(t, "XMun", NormalizarNomeMunicipio(e.xMun));
    txt(t, "UF", e.UF);
    txt(t, "CEP", cepImpresso(e.CEP));
    txt(t, "CPais", QString::number(e.cPais));
    txt(t, "XPais", e.xPais);
    txt(t, "Fone", MascararTelefone(e.fone, QString()));
    txt(t, "Consumidor", QString());
    if (n.Ide.modelo == 65) {
        const QString doc = trim(lido(t, "CNPJCPF"));
        const QString nome = trim(lido(t, "XNome"));
        QString c;
        // CPF and CNPJ are told apart by the length of the number in the model, 11 for a CPF, and
        // not by doc, which is already masked and longer. A recipient without any number is
        // printed as not identified, even when a name was given.
        if (estrangeiro) c = QStringLiteral("ESTRANGEIRO: ") + doc + QLatin1Char(' ') + nome;
        else if (!doc.isEmpty())
            c = (n.Dest.CNPJCPF.length() == 11 ? QStringLiteral("CPF: ") : QStringLiteral("CNPJ: ")) + doc + QLatin1Char(' ') + nome;
        else c = QStringLiteral("CONSUMIDOR NÃO IDENTIFICADO");
        // Each address line depends on its main field: the number appears only with a street, and
        // the district only with a city.
        if (!trim(lido(t, "XLgr")).isEmpty()) c += CR + juntarPreenchidos({lido(t, "XLgr"), lido(t, "Nro")}, QStringLiteral(", "));
        if (!trim(lido(t, "XCpl")).isEmpty()) c += CR + trim(lido(t, "XCpl"));
        if (!trim(lido(t, "XMun")).isEmpty())
            c += CR + juntarPreenchidos({lido(t, "XBairro"), juntarPreenchidos({lido(t, "XMun"), lido(t, "UF")}, QStringLiteral("/"))},
                                        QStringLiteral(" - "));
        txt(t, "Consumidor", c);
    }
    t.post();
}

void TTulkNFeFRClass::PreencherDadosProdutos() {
    const TNFe& n = *NFe;
    const TTulkNFeDANFEClass& d = *FDANFEClassOwner;
    MemTable& p = tabela("Parametros");
    // In a full fill the parameters are already there. The check serves a call on its own, where
    // the closed table would have no formats to read.
    if (!p.active()) PreencherParametros();
    p.first();
    MemTable& t = recriar(tabela("DadosProdutos"));
    // Leaves after the table has been emptied, so a summarised receipt prints no items, not even
    // those of an earlier document.
    if (n.Ide.modelo == 65 && !Detalhado) return;
    Colunas c(t);

    const bool porMascara = p.field(QStringLiteral("iFormato")).asInteger() == 1;
    const QString mascaraQ = porMascara ? lido(p, "Mask_qCom")
                                        : MascaraCasasDecimais(p.field(QStringLiteral("Casas_qCom")).asInteger(), true);
    const QString mascaraV = porMascara ? lido(p, "Mask_vUnCom")
                                        : MascaraCasasDecimais(p.field(QStringLiteral("Casas_vUnCom")).asInteger(), true);
    // With masks set on the component, -1 keeps comCasas from its direct path, which writes plain
    // grouped decimals and would ignore the mask.
    const int casasQ = porMascara ? -1 : p.field(QStringLiteral("Casas_qCom")).asInteger();
    const int casasV = porMascara ? -1 : p.field(QStringLiteral("Casas_vUnCom")).asInteger();
    auto quantidade = [&](double v) { return comCasas(v, casasQ, mascaraQ); };
    auto unitario = [&](double v) { return comCasas(v, casasV, mascaraV); };

    for (const TDetCollectionItem& det : n.Det) {
        const TProd& prod = det.Prod;
        const TICMS& icms = det.Imposto.ICMS;
        t.append();
        txt(c, "ChaveNFe", n.infNFe.ID);
        txt(c, "cProd", d.ManterCodigo(prod.cEAN, prod.cProd));
        txt(c, "cEAN", prod.cEAN);
        // A semicolon in the product name stands for a line break on paper.
        txt(c, "XProd", QString(prod.xProd).replace(QLatin1Char(';'), CR));
        // ImprimirTotalLiquido changes only this column: Valorliquido further down has the
        // discount taken off in either case.
        txt(c, "VProd", dinheiro(d.ImprimirTotalLiquido ? prod.vProd - prod.vDesc : prod.vProd));
        txt(c, "VTotTrib", dinheiro(ExibirTotalTributosItem ? det.Imposto.vTotTrib : Currency()));
        txt(c, "infAdProd", ManterInfAdProd(det));
        QString descricao = trim(lido(c, "XProd"));
        // The additional text comes back from ManterInfAdProd with a CR in front. It is trimmed
        // off and put back once, so the text starts on the line right below the name.
        if (!lido(c, "infAdProd").isEmpty()) descricao += CR + trim(lido(c, "infAdProd"));
        txt(c, "DescricaoProduto", descricao);
        txt(c, "NCM", prod.NCM);
        txt(c, "EXTIPI", prod.EXTIPI);
        txt(c, "CFOP", prod.CFOP);
        txt(c, "genero", QString());
        txt(c, "UCom", prod.uCom);
        txt(c, "cEANTrib", prod.cEANTrib);
        txt(c, "UTrib", prod.uTrib);
        num(c, "QCom", prod.qCom);
        num(c, "QTrib", prod.qTrib);
        num(c, "VUnCom", prod.vUnCom);
        num(c, "vUnTrib", prod.vUnTrib);
        txt(c, "vFrete", dinheiro(prod.vFrete));
        txt(c, "vSeg", dinheiro(prod.vSeg));
        txt(c, "vOutro", dinheiro(prod.vOutro));
        if (!d.ImprimirDescPorc) {
            txt(c, "vDesc", dinheiro(prod.vDesc));
        } else {
            const double desc = prod.vDesc.toDouble(), q = prod.qCom.toDouble(), v = prod.vUnCom;
            // The discount as a percentage of quantity times unit price: 10 off on 2 units at 50
            // is 10 * 100 / 100, printed as 10,00. A quantity, price or discount that is not
            // positive gives 0, which also rules out a division by zero.
            txt(c, "vDesc", dinheiro(desc > 0 && q > 0 && v > 0 ? desc * 100 / (q * v) : 0.0));
        }
        txt(c, "ORIGEM", OrigemMercadoriaParaCodigo(icms.orig));
        // The issuer's tax regime decides which of the two codes the item carries, so the other
        // one is not looked at.
        txt(c, "CST", n.Emit.CRT != crtSimplesNacional ? CSTIcmsParaCodigo(icms.CST) : CSOSNIcmsParaCodigo(icms.CSOSN));
        txt(c, "vBC", dinheiro(icms.vBC));
        txt(c, "pICMS", dinheiro(icms.pICMS));
        txt(c, "vICMS", dinheiro(icms.vICMS));
        txt(c, "vBcST", dinheiro(icms.vBCST));
        txt(c, "vICMSST", dinheiro(icms.vICMSST));
        txt(c, "vIPI", dinheiro(det.Imposto.IPI.vIPI));
        txt(c, "pIPI", dinheiro(det.Imposto.IPI.pIPI));
        txt(c, "vISSQN", dinheiro(det.Imposto.ISSQN.vISSQN));
        txt(c, "vBcISSQN", dinheiro(det.Imposto.ISSQN.vBC));
        txt(c, "Valorliquido", dinheiro(prod.vProd - prod.vDesc));
        txt(c, "ValorAcrescimos", dinheiro(prod.vProd + prod.vOutro));

        // Read back as stored, so the comparison below sees the units as they would be printed,
        // after the ANSI filter and the column's length.
        const QString uCom = lido(c, "UCom"), uTrib = lido(c, "UTrib");
        const double qCom = prod.qCom.toDouble(), qTrib = prod.qTrib.toDouble();
        // Three outcomes: the taxable unit alone, both units together, or the commercial unit
        // alone. Both are shown only when they differ; if commercial and taxable unit are the
        // same, iuComercialETributavel prints a single line like iuComercial. Quantity and price
        // have to follow the same choice as the unit, or the line would not add up.
        if (ImprimirUnQtVlComercial == iuTributavel) {
            txt(c, "Unidade", uTrib);
            txt(c, "Quantidade", quantidade(qTrib));
            txt(c, "ValorUnitario", unitario(prod.vUnTrib));
        } else if (ImprimirUnQtVlComercial == iuComercialETributavel && uCom != uTrib) {
            txt(c, "Unidade", d.ManterUnidades(uCom, uTrib));
            txt(c, "Quantidade", d.ManterQuantidades(qCom, qTrib));
            txt(c, "ValorUnitario", d.ManterValoresUnitarios(prod.vUnCom, prod.vUnTrib));
        } else {
            txt(c, "Unidade", uCom);
            txt(c, "Quantidade", quantidade(qCom));
            txt(c, "ValorUnitario", unitario(prod.vUnCom));
        }
        t.post();
    }
}

void TTulkNFeFRClass::PreencherCalculoImposto() {
    const TICMSTot& tot = NFe->Total.ICMSTot;
    MemTable& t = recriar(tabela("CalculoImposto"));
    t.append();
    num(t, "VBC", tot.vBC);
    num(t, "VICMS", tot.vICMS);
    num(t, "VBCST", tot.vBCST);
    num(t, "VST", tot.vST);
    num(t, "VProd", tot.vProd);
    num(t, "VFrete", tot.vFrete);
    num(t, "VSeg", tot.vSeg);
    num(t, "VDesc", tot.vDesc);
    num(t, "VII", tot.vII);
    num(t, "VIPI", tot.vIPI);
    num(t, "VPIS", tot.vPIS);
    num(t, "VCOFINS", tot.vCOFINS);
    num(t, "VOutro", tot.vOutro);
    num(t, "VNF", tot.vNF);
    num(t, "VTotTrib", tot.vTotTrib);
    // Products less discount plus other charges: 100 - 10 + 5 gives 95.
    num(t, "ValorApagar", tot.vProd - tot.vDesc + tot.vOutro);
    double perc = 0;
    // The share of the approximate taxes in the chosen base: 30 of taxes on products of 200 is 30
    // * 100 / 200 = 15. A base of zero gives 0 instead of a division by zero, and a custom
    // percentage is printed as it was set.
    switch (TributosPercentual) {
    case ptValorProdutos: perc = tot.vProd.toDouble() > 0 ? tot.vTotTrib.toDouble() * 100 / tot.vProd.toDouble() : 0; break;
    case ptValorNF: perc = tot.vNF.toDouble() > 0 ? tot.vTotTrib.toDouble() * 100 / tot.vNF.toDouble() : 0; break;
    case ptPersonalizado: perc = TributosPercentualPersonalizado; break;
    }
    num(t, "VTribPerc", perc);
    if (!TributosFonte.isEmpty()) txt(t, "VTribFonte", QStringLiteral("(Fonte: ") + TributosFonte + QLatin1Char(')'));
    // The change recorded in the document wins; the value set on the component stands in when the
    // document has none. The total paid below uses the same amount.
    const Currency troco = NFe->pag.vTroco.toDouble() > 0 ? NFe->pag.vTroco : vTroco;
    num(t, "vTroco", troco);
    num(t, "vTotPago", tot.vProd + troco);
    t.post();
}

void TTulkNFeFRClass::PreencherTransportador() {
    const TTransp& tr = NFe->Transp;
    MemTable& t = recriar(tabela("Transportador"));
    t.append();
    // Only receives the flag that NumeroParaVersaoDF returns; the description is taken whatever it
    // says.
    bool ok = false;
    txt(t, "ModFrete", ModalidadeFreteParaDescricao(tr.modFrete, NumeroParaVersaoDF(ok, NFe->infNFe.Versao())));
    txt(t, "CNPJCPF", MascararCNPJouCPF(tr.Transporta.CNPJCPF));
    txt(t, "XNome", tr.Transporta.xNome);
    txt(t, "IE", tr.Transporta.IE);
    txt(t, "XEnder", tr.Transporta.xEnder);
    txt(t, "XMun", NormalizarNomeMunicipio(tr.Transporta.xMun));
    txt(t, "UF", tr.Transporta.UF);
    t.post();
}

void TTulkNFeFRClass::PreencherVeiculo() {
    const TveicTransp& v = NFe->Transp.veicTransp;
    MemTable& t = recriar(tabela("Veiculo"));
    // One row is written even when the document names no vehicle, with empty texts. The volumes
    // below work otherwise: one row for each, and an empty table when there are none.
    t.append();
    txt(t, "PLACA", v.placa);
    txt(t, "UF", v.UF);
    txt(t, "RNTC", v.RNTC);
    t.post();
}

void TTulkNFeFRClass::PreencherVolumes() {
    MemTable& t = recriar(tabela("Volumes"));
    for (const TVolCollectionItem& v : NFe->Transp.Vol) {
        t.append();
        num(t, "QVol", double(v.qVol));
        txt(t, "Esp", v.esp);
        txt(t, "Marca", v.marca);
        txt(t, "NVol", v.nVol);
        num(t, "PesoL", v.pesoL);
        num(t, "PesoB", v.pesoB);
        t.post();
    }
}

void TTulkNFeFRClass::PreencherDuplicatas() {
    MemTable& t = recriar(tabela("Duplicatas"));
    // Up to layout 3.10 a document paid at sight lists no instalments while the invoice field is
    // shown, because PreencherFatura already prints the payment at sight there.
    if (ExibeCampoFatura && NFe->Ide.indPag == ipVista && versaoAte(NFe->infNFe.Versao(), 3.10)) return;
    for (const TDupCollectionItem& dup : NFe->Cobr.Dup) {
        t.append();
        txt(t, "ChaveNFe", NFe->infNFe.ID);
        txt(t, "NDup", dup.nDup);
        txt(t, "DVenc", FormatarDataBR(dup.dVenc));
        num(t, "VDup", dup.vDup);
        t.post();
    }
}

void TTulkNFeFRClass::PreencherISSQN() {
    const TISSQNtot& i = NFe->Total.ISSQNtot;
    MemTable& t = recriar(tabela("ISSQN"));
    t.append();
    num(t, "vSERV", i.vServ);
    num(t, "vBC", i.vBC);
    num(t, "vISS", i.vISS);
    num(t, "vDescIncond", i.vDescIncond);
    num(t, "vISSRet", i.vISSRet);
    t.post();
}

namespace {
// Pickup and delivery places go through the same code; the template only asks that the type has
// these member names.
template <typename Local>
void preencherLocal(MemTable& t, const Local& l) {
    t.close();
    t.createDataSet();
    // The CNPJ or CPF decides whether there is a place at all: without it the table stays empty,
    // whatever address fields are filled.
    if (l.CNPJCPF.isEmpty()) return;
    t.append();
    txt(t, "CNPJ", MascararCNPJouCPF(l.CNPJCPF));
    txt(t, "XLgr", l.xLgr);
    txt(t, "Nro", l.nro);
    txt(t, "XCpl", l.xCpl);
    txt(t, "XBairro", l.xBairro);
    txt(t, "CMun", QString::number(l.cMun));
    txt(t, "XMun", NormalizarNomeMunicipio(l.xMun));
    txt(t, "UF", l.UF);
    t.post();
}
}  // namespace

void TTulkNFeFRClass::PreencherLocalRetirada() { preencherLocal(tabela("LocalRetirada"), NFe->Retirada); }
void TTulkNFeFRClass::PreencherLocalEntrega() { preencherLocal(tabela("LocalEntrega"), NFe->Entrega); }

void TTulkNFeFRClass::PreencherFatura() {
    MemTable& t = recriar(tabela("Fatura"));
    // The table has already been emptied, so turning the option off also clears the invoice of the
    // document before.
    if (!ExibeCampoFatura) return;
    const TNFe& n = *NFe;
    // From layout 4.00 on the title is fixed; in earlier layouts it tells the form of payment
    // given by indPag.
    const bool v400 = versaoDesde(n.infNFe.Versao(), 4.00);
    t.append();
    inteiro(t, "iForma", static_cast<int>(n.Ide.indPag));
    if (v400) txt(t, "Pagamento", QStringLiteral("DADOS DA FATURA"));
    else if (n.Ide.indPag == ipVista) txt(t, "Pagamento", QStringLiteral("PAGAMENTO À VISTA"));
    else if (n.Ide.indPag == ipPrazo) txt(t, "Pagamento", QStringLiteral("PAGAMENTO A PRAZO"));
    else if (n.Ide.indPag == ipOutras) txt(t, "Pagamento", QStringLiteral("OUTROS"));
    const TFat& fat = n.Cobr.Fat;
    if (!fat.nFat.isEmpty()) {
        txt(t, "nFat", fat.nFat);
        num(t, "vOrig", fat.vOrig);
        num(t, "vDesc", fat.vDesc);
        num(t, "vLiq", fat.vLiq);
    }
    // Without an invoice number the row is worth keeping only for its title, payment at sight or
    // in instalments. From 4.00 on, and for other forms of payment, the title alone says nothing,
    // so the row is withdrawn and the table stays empty. Withdrawing works because the row has not
    // been posted yet.
    if (fat.nFat.isEmpty() && (v400 || n.Ide.indPag == ipOutras)) t.cancel();
    else t.post();
}

void TTulkNFeFRClass::PreencherPagamento() {
    MemTable& t = recriar(tabela("Pagamento"));
    for (const TpagCollectionItem& pag : NFe->pag) {
        t.append();
        txt(t, "tPag", FormaPagamentoParaDescricao(pag.tPag));
        num(t, "vPag", pag.vPag);
        txt(t, "CNPJ", MascararCNPJ(pag.CNPJ));
        txt(t, "tBand", BandeiraCartaoParaDescricao(pag.tBand));
        txt(t, "cAut", pag.cAut);
        t.post();
    }
    // The change set on the component follows the payments as a row of its own, so it prints in
    // the same list.
    if (vTroco.toDouble() > 0) {
        t.append();
        txt(t, "tPag", QStringLiteral("Troco R$"));
        num(t, "vPag", vTroco);
        t.post();
    }
}

void TTulkNFeFRClass::PreencherInformacoesAdicionais() {
    const TNFe& n = *NFe;
    // The parts follow a fixed order: referenced documents, remarks for the tax authority, its own
    // text, the taxpayer's remarks, the supplementary text and the contingency notice. Up to the
    // last step a semicolon marks the end of a line.
    QString texto = FDANFEClassOwner->ManterDocreferenciados(n, ImprimirDadosDocReferenciados, QStringLiteral(";"));
    // Each part starts a line of its own: appended as it is, a part would run into the last
    // word of a text before it that does not end in a separator (the tax authority's does not).
    auto acrescentar = [&texto](const QString& parte) {
        if (parte.isEmpty()) return;
        // A separator is added only where the text so far lacks one: A followed by B becomes A;B,
        // and A; followed by B becomes A;B as well, with no empty line between them. An empty part
        // returns earlier and so adds nothing.
        const bool separado = trim(texto).isEmpty() || texto.endsWith(QLatin1Char(';')) || texto.endsWith(QLatin1Char('\r')) ||
                              texto.endsWith(QLatin1Char('\n'));
        if (!separado) texto += QLatin1Char(';');
        texto += parte;
    };
    for (const TobsFiscoCollectionItem& o : n.InfAdic.obsFisco) acrescentar(o.xCampo + QStringLiteral(": ") + o.xTexto + QLatin1Char(';'));
    acrescentar(n.InfAdic.infAdFisco);
    for (const TobsContCollectionItem& o : n.InfAdic.obsCont) acrescentar(o.xCampo + QStringLiteral(": ") + o.xTexto + QLatin1Char(';'));
    acrescentar(n.InfAdic.infCpl);
    if (n.Ide.tpEmis == teDPEC) {
        QString aviso = QStringLiteral("DANFE IMPRESSO EM CONTINGÊNCIA - DPEC REGULARMENTE RECEBIDA PELA RECEITA FEDERAL DO BRASIL;");
        // A missing time or reason drops its whole line, label included.
        for (const QString& linha : {rotulado(QStringLiteral("DATA/HORA INÍCIO: "), n.Ide.dhCont == 0 ? QString() : dataHoraLocal(n.Ide.dhCont)),
                                     rotulado(QStringLiteral("MOTIVO CONTINGÊNCIA: "), n.Ide.xJust)})
            if (!linha.isEmpty()) aviso += linha + QLatin1Char(';');
        acrescentar(aviso);
    } else if (n.Ide.tpEmis != teNormal) {
        acrescentar(QStringLiteral("DANFE EM CONTINGÊNCIA, IMPRESSO EM DECORRÊNCIA DE PROBLEMAS TÉCNICOS;"));
    }
    MemTable& t = recriar(tabela("InformacoesAdicionais"));
    t.append();
    if (!trim(texto).isEmpty()) {
        QString obs;
        // Here the semicolons turn into line breaks, each line closed by its own.
        for (const QString& linha : DividirTexto(QLatin1Char(';'), texto)) obs += linha + CRLF;
        txt(t, "OBS", obs);
        // A flag for the template, not a count: 1 when there is text, 0 when there is none.
        inteiro(t, "LinhasOBS", 1);
    } else {
        txt(t, "OBS", QString());
        inteiro(t, "LinhasOBS", 0);
    }
    t.post();
}

// Builds the text printed under a product's name. It starts from the document's own text and adds
// the approximate taxes and then, when detailed printing is on, the vehicle, medicine, lot, weapon
// and fuel data the item carries. The pieces are joined with semicolons as line marks, and the
// last lines turn these into real breaks. NFe has to be set, as its layout version is read on the
// way.
QString TTulkNFeFRClass::ManterInfAdProd(const TDetCollectionItem& det) const {
    const TProd& prod = det.Prod;
    QString r = det.infAdProd;
    const double vTotTrib = det.Imposto.vTotTrib.toDouble();
    if (vTotTrib != 0 && ExibirTotalTributosItem) {
        // Under ptValorNF the base also takes in freight, other charges, insurance, IPI and the
        // ICMS paid by substitution, closer to what the item adds to the document's total. Taxes
        // of 30 on a product of 100 are 30%; with a freight of 20 added under ptValorNF they are
        // 30 * 100 / 120 = 25%.
        double base = prod.vProd.toDouble();
        if (TributosPercentual == ptValorNF)
            base += prod.vFrete.toDouble() + prod.vOutro.toDouble() + prod.vSeg.toDouble() +
                    det.Imposto.IPI.vIPI.toDouble() + det.Imposto.ICMS.vICMSST.toDouble();
        // Without a base there is no percentage to print: 0.
        const double perc = base != 0 ? vTotTrib * 100 / base : 0;
        // These figures use the currency sign and separators of the process's regional settings,
        // while the lot and price figures further down go through FormatarNumeroBR.
        const RegionalSettings& rs = regionalSettings();
        r += QStringLiteral("Val Aprox Tributos: ") + rs.currencyString + QLatin1Char(' ') + numeroLocal(vTotTrib, QStringLiteral("#,##0.00")) +
             QStringLiteral(" (") + numeroLocal(perc, QStringLiteral("#,##0.00")) + QStringLiteral("%)");
    }
    if (FDANFEClassOwner->ImprimirDetalhamentoEspecifico) {
        // The separator decides the layout. A semicolon is split on at the end and puts each
        // detail on a line of its own; the hyphen is ordinary text there, so the details of one
        // group run on in a single line.
        const QString Q = QuebraLinhaEmDetalhamentoEspecifico ? QStringLiteral(";") : QStringLiteral(" - ");
        // Leaves the separator in use on the holder as well.
        const_cast<TTulkNFeFRClass*>(this)->sQuebraLinha = Q;
        const TveicProd& v = prod.veicProd;
        // The chassis number is what marks the item as a vehicle; without it none of these labels
        // is printed.
        if (!v.chassi.isEmpty()) {
            r += Q + QStringLiteral("TIPO DE OPERAÇÃO: ") + TipoOperacaoParaDescricao(v.tpOP) + Q + QStringLiteral("CHASSI: ") + v.chassi +
                 Q + QStringLiteral("CÓDIGO DA COR: ") + v.cCor + Q + QStringLiteral("NOME DA COR: ") + v.xCor + Q +
                 QStringLiteral("POTÊNCIA DO MOTOR: ") + v.pot + Q + QStringLiteral("CILINDRADAS: ") + v.Cilin + Q +
                 QStringLiteral("PESO LÍQUIDO: ") + v.pesoL + Q + QStringLiteral("PESO BRUTO: ") + v.pesoB + Q +
                 QStringLiteral("NÚMERO DE SÉRIE: ") + v.nSerie + Q + QStringLiteral("COMBUSTÍVEL: ") +
                 CombustivelParaDescricao(v.tpComb) + Q + QStringLiteral("NÚMERO DO MOTOR: ") + v.nMotor + Q +
                 QStringLiteral("CAP. MÁX. TRAÇÃO: ") + v.CMT + Q + QStringLiteral("DISTÂNCIA ENTRE EIXOS: ") + v.dist + Q +
                 QStringLiteral("ANO DO MODELO: ") + QString::number(v.anoMod) + Q + QStringLiteral("ANO DE FABRICAÇÃO: ") +
                 QString::number(v.anoFab) + Q + QStringLiteral("TIPO DE PINTURA: ") + v.tpPint + Q +
                 QStringLiteral("TIPO DE VEÍCULO: ") + TipoVeiculoParaDescricao(v.tpVeic) + Q +
                 QStringLiteral("ESPÉCIE DO VEÍCULO: ") + EspecieVeiculoParaDescricao(v.espVeic) + Q +
                 QStringLiteral("VIN (CHASSI): ") + CondicaoVINParaDescricao(v.VIN) + Q +
                 QStringLiteral("CONDIÇÃO DO VEÍCULO: ") + CondicaoVeiculoParaDescricao(v.condVeic) + Q +
                 QStringLiteral("CÓDIGO MARCA MODELO: ") + v.cMod + Q + QStringLiteral("CÓDIGO COR DENATRAN: ") +
                 CorDENATRANParaDescricao(v.cCorDENATRAN) + Q + QStringLiteral("CAP.MÁXIMA DE LOTAÇÃO: ") +
                 QString::number(v.lota) + Q + QStringLiteral("RESTRIÇÃO: ") + RestricaoVeiculoParaDescricao(v.tpRest) +
                 QLatin1Char(';');
        }
        if (prod.med.Count() > 0) {
            QString m;
            for (const TmedCollectionItem& med : prod.med) {
                // From layout 4.00 on a medicine is identified by its ANVISA code, and its lots
                // come in the tracking group printed next. Earlier layouts have lot, quantity and
                // dates in the medicine itself.
                if (versaoDesde(NFe->infNFe.Versao(), 4.00))
                    m += QStringLiteral("C.P. ANVISA ") + med.cProdANVISA + Q;
                else
                    m += QStringLiteral("LOTE: ") + med.nLote + Q + QStringLiteral("QTD: ") + FormatarNumeroBR(med.qLote.toDouble()) +
                         Q + QStringLiteral("FAB: ") + FormatarDataBR(med.dFab) + Q + QStringLiteral("VAL: ") +
                         FormatarDataBR(med.dVal) + Q;
                // Ends with a semicolon whatever Q is, like each lot and each weapon below, so the
                // next entry starts a new line even when details are joined by hyphens.
                if (med.vPMC.toDouble() > 0) m += QStringLiteral("PMC: ") + FormatarNumeroBR(med.vPMC.toDouble()) + QLatin1Char(';');
            }
            r += Q + m;
        }
        if (prod.rastro.Count() > 0) {
            QString b;
            for (const TrastroCollectionItem& ra : prod.rastro)
                b += QStringLiteral("LOTE: ") + ra.nLote + Q + QStringLiteral("QTD: ") + FormatarNumeroBR(ra.qLote.toDouble()) + Q +
                     QStringLiteral("FAB: ") + FormatarDataBR(ra.dFab) + Q + QStringLiteral("VAL: ") + FormatarDataBR(ra.dVal) + Q +
                     QStringLiteral("C.AGREGAÇÃO: ") + ra.cAgreg + QLatin1Char(';');
            r += Q + b;
        }
        if (ImprimirDadosArma && prod.arma.Count() > 0) {
            QString a;
            for (const TarmaCollectionItem& arma : prod.arma)
                a += QStringLiteral("TIPO DE ARMA: ") + TipoArmaParaDescricao(arma.tpArma) + Q + QStringLiteral("No. SÉRIE ARMA: ") +
                     arma.nSerie + Q + QStringLiteral("No. SÉRIE CANO: ") + arma.nCano + Q + QStringLiteral("DESCRIÇÃO ARMA: ") +
                     arma.descr + QLatin1Char(';');
            r += Q + a;
        }
        const TComb& c = prod.comb;
        // A positive ANP product code marks the item as fuel. Inside the group, the authorisation,
        // the quantity at ambient temperature and the CIDE values are printed only when they are
        // filled.
        if (c.cProdANP > 0) {
            QString f = QStringLiteral("CÓD. PRODUTO ANP: ") + QString::number(c.cProdANP) + Q;
            if (!c.CODIF.isEmpty()) f += QStringLiteral("AUTORIZAÇÃO/CODIF: ") + c.CODIF + Q;
            if (c.qTemp.toDouble() > 0)
                f += QStringLiteral("QTD. FATURADA TEMP. AMBIENTE: ") + numeroLocal(c.qTemp.toDouble(), QStringLiteral("###,##0.0000")) + Q;
            f += QStringLiteral("UF DE CONSUMO: ") + c.UFcons + Q;
            if (c.CIDE.qBCProd.toDouble() > 0)
                f += QStringLiteral("BASE DE CÁLCULO CIDE: ") + numeroLocal(c.CIDE.qBCProd.toDouble(), QStringLiteral("###,##0.0000")) + Q +
                     QStringLiteral("ALÍQUOTA CIDE: ") + numeroLocal(c.CIDE.vAliqProd.toDouble(), QStringLiteral("###,##0.0000")) + Q +
                     QStringLiteral("VALOR CIDE: ") + numeroLocal(c.CIDE.vCIDE.toDouble(), QStringLiteral("###,##0.00"));
            // Meter readings exist only with a nozzle number; the pump is optional, so its label
            // depends on its own number.
            if (c.encerrante.nBico > 0) {
                f += QStringLiteral("ENCERRANTE") + Q + QStringLiteral("BICO: ") + QString::number(c.encerrante.nBico) + Q;
                if (c.encerrante.nBomba > 0) f += QStringLiteral("BOMBA: ") + QString::number(c.encerrante.nBomba) + Q;
                f += QStringLiteral("TANQUE: ") + QString::number(c.encerrante.nTanque) + Q + QStringLiteral("NO INÍCIO: ") +
                     numeroLocal(c.encerrante.vEncIni.toDouble(), QStringLiteral("###,##0.000")) + Q + QStringLiteral("NO FINAL: ") +
                     numeroLocal(c.encerrante.vEncFin.toDouble(), QStringLiteral("###,##0.000")) + Q;
            }
            r += Q + f;
        }
    }
    // Returned without the CR that opens a filled text, so an item with nothing to say adds no
    // blank line under its name.
    if (trim(r).isEmpty()) return r;
    QStringList linhas;
    for (const QString& pedaco : DividirTexto(QLatin1Char(';'), r)) linhas << trim(pedaco);
    // The text A; B comes back as CR, A, CRLF, B: each piece is trimmed, and the trim around the
    // joined text removes the empty lines that a leading or trailing separator would leave. The CR
    // in front sets the text off from the product's name.
    return CR + trim(linhas.join(CRLF));
}

void TTulkNFeFRClass::CarregaDadosEventos() {
    MemTable& t = tabela("Eventos");
    // The constructor leaves this table without columns, so they are defined here at each fill.
    // The table is open and empty before the check for a batch, and a report without one finds no
    // rows rather than old ones.
    definir(t, kEventos);
    t.createDataSet();
    if (!Evento) return;
    for (const TInfEventoCollectionItem& e : Evento->Evento) {
        const TInfEvento& inf = e.InfEvento;
        const TRetInfEvento& ret = e.RetInfEvento;
        const QString& ch = inf.chNFe;
        t.append();
        txt(t, "DescricaoTipoEvento", inf.DescricaoTipoEvento(inf.tpEvento));
        // The parts are cut from fixed places in the 44-digit access key: 2 digits of state, 4 of
        // year and month and 14 of CNPJ come first, so the model starts at 20, the series at 22
        // and the number at 25, counted from 0. Year and month change places for printing: 2405 at
        // position 2 gives 05/24.
        txt(t, "Modelo", ch.mid(20, 2));
        txt(t, "Serie", ch.mid(22, 3));
        txt(t, "Numero", ch.mid(25, 9));
        txt(t, "MesAno", ch.mid(4, 2) + QLatin1Char('/') + ch.mid(2, 2));
        txt(t, "Barras", ch);
        txt(t, "ChaveAcesso", MascararChaveAcesso(ch));
        inteiro(t, "cOrgao", inf.cOrgao());
        txt(t, "tpAmb", inf.tpAmb == taProducao ? QStringLiteral("PRODUÇÃO") : QStringLiteral("HOMOLOGAÇÃO - SEM VALOR FISCAL"));
        dataHora(t, "dhEvento", inf.dhEvento);
        txt(t, "TipoEvento", inf.TipoEvento());
        txt(t, "DescEvento", inf.DescEvento());
        inteiro(t, "nSeqEvento", inf.nSeqEvento);
        txt(t, "versaoEvento", inf.versaoEvento);
        inteiro(t, "cStat", ret.cStat);
        txt(t, "xMotivo", ret.xMotivo);
        txt(t, "nProt", ret.nProt);
        dataHora(t, "dhRegEvento", ret.dhRegEvento);
        // A correction letter has conditions of use and a correction text; the other kinds of
        // event have a justification. The fields of the other group stay unset.
        if (inf.tpEvento == teCCe) {
            QString condUso = inf.detEvento.xCondUso;
            condUso.replace(QStringLiteral("com: I"), QStringLiteral("com:") + CR + QStringLiteral(" I"));
            condUso.replace(QStringLiteral(";"), QStringLiteral(";") + CR);
            // Written as bytes, past the ANSI filter of txt, hence the conversion here.
            t.field(QStringLiteral("xCondUso")).setBytes(codec::toAnsi(condUso));
            t.field(QStringLiteral("xCorrecao")).setBytes(codec::toAnsi(QString(inf.detEvento.xCorrecao).replace(QLatin1Char(';'), CR)));
        } else {
            t.field(QStringLiteral("xJust")).setBytes(codec::toAnsi(inf.detEvento.xJust));
        }
        t.post();
    }
}

void TTulkNFeFRClass::CarregaDadosInutilizacao() {
    // The system name, the logo and the other settings come from the Parametros row, which no
    // CarregaDadosNFe has filled in this job. NFe may be null here; if it is not, its notices go
    // into the row as well.
    PreencherParametros();
    MemTable& t = tabela("Inutilizacao");
    definir(t, kInutilizacao);
    t.createDataSet();
    // The table is open and empty by now, so a missing voiding prints without data instead of
    // showing an earlier one.
    if (!Inutilizacao) return;
    const TRetInutNFe& i = *Inutilizacao;
    t.append();
    txt(t, "ID", ApenasDigitos(i.Id));
    txt(t, "CNPJ", MascararCNPJ(i.CNPJ));
    txt(t, "nProt", i.nProt);
    inteiro(t, "Modelo", i.Modelo);
    inteiro(t, "Serie", i.Serie);
    inteiro(t, "Ano", i.ano);
    inteiro(t, "nNFIni", i.nNFIni);
    inteiro(t, "nNFFin", i.nNFFin);
    txt(t, "xJust", i.xJust);
    txt(t, "versao", i.versao);
    txt(t, "verAplic", i.verAplic);
    inteiro(t, "cStat", i.cStat);
    txt(t, "xMotivo", i.xMotivo);
    dataHora(t, "dhRecbto", i.dhRecbto);
    txt(t, "cUF", CodigoUFParaSigla(i.cUF));
    txt(t, "TpAmb", i.tpAmb == taProducao ? QStringLiteral("PRODUÇÃO") : QStringLiteral("HOMOLOGAÇÃO - SEM VALOR FISCAL"));
    t.post();
}

void TTulkNFeFRClass::PintarQRCode(const QString& QRCodeData, ReportObject* APict) {
    // The handler passes on whatever object the printed component has, and that may be none.
    if (!APict) return;
    TQRCodeSymbol simbolo;
    // Data, encoding and quiet zone all come before the size is read, because the number of rows
    // and columns depends on them.
    simbolo.setData(QRCodeData);
    simbolo.setEncoding(qrUTF8NoBOM);
    simbolo.setQuietZone(1);
    // One pixel stands for one module of the symbol, quiet zone of one module included. IsBlack
    // takes the row first, while setPixel takes the column first.
    QImage bitmap(simbolo.Columns(), simbolo.Rows(), QImage::Format_RGB32);
    for (int linha = 0; linha < simbolo.Rows(); ++linha)
        for (int coluna = 0; coluna < simbolo.Columns(); ++coluna)
            bitmap.setPixel(coluna, linha, simbolo.IsBlack(linha, coluna) ? 0xFF000000u : 0xFFFFFFFFu);
    APict->setBitmap(bitmap);
}

// Gives the text of the QR code, from the best source there is: the one stored in the document,
// which is used unchanged, then the one built earlier for the same document, then a new one from
// the linked component.
QString TTulkNFeFRClass::TextoQRCode() {
    const TNFe& n = *NFe;
    if (!trim(n.infNFeSupl.qrCode).isEmpty()) return n.infNFeSupl.qrCode;
    // The before-print handler asks for the text at each object of a model 65 receipt, so it is
    // built once per fill. Comparing the address is enough because CarregaDadosNFe clears
    // FQRCodeNFe.
    if (FQRCodeNFe == NFe) return FQRCodeTexto;
    TTulkNFe* comp = FDANFEClassOwner->TulkNFe();
    if (!comp) throw ETulkNFeDANFEFR(QStringLiteral("Propriedade TulkNFe não assinalada."));
    // A foreign recipient's identification goes in place of the CNPJ or CPF, the same choice as in
    // the recipient's table.
    FQRCodeTexto = comp->GetURLQRCode(n.Ide.cUF, n.Ide.tpAmb, ApenasDigitos(n.infNFe.ID),
                                      !n.Dest.idEstrangeiro.isEmpty() ? n.Dest.idEstrangeiro : n.Dest.CNPJCPF,
                                      n.Ide.dEmi, n.Total.ICMSTot.vNF, n.Total.ICMSTot.vICMS, n.signature.DigestValue,
                                      n.infNFe.Versao());
    FQRCodeNFe = NFe;
    return FQRCodeTexto;
}

// Runs before each component is printed, on whichever object that is, and sets the visibility of
// objects found by name. Names a template does not have are passed over, so one handler serves
// templates of different make. It works on the document in NFe and on the first rows of Parametros
// and CalculoImposto, which therefore have to be filled before the report is prepared.
void TTulkNFeFRClass::TratarAntesImprimirRelatorio(const ReportComponent& Sender) {
    if (!NFe) return;
    Report& r = *FfrxReport;
    MemTable& p = *FParametros;
    // Read without moving the cursor: a band may be walking the dataset.
    auto parametro = [&p](int campo) {
        // A closed or empty table reads as an empty text, which hides the object that depends on
        // it.
        if (!p.active() || p.isEmpty()) return QString();
        return p.valueAt(0, campo).toString();
    };
    auto banda = [this, &r, &parametro](const QString& nomeBanda) {
        if (auto b = r.findComponent(nomeBanda)) {
            // Both conditions are needed: a logo has to be set, and its bytes have to have been
            // read as a picture in the last fill. The image is then given the visibility of its
            // band, so the two cannot differ.
            b->setVisible(!parametro(FCampoImagem).isEmpty() && FTemLogo);
            if (auto logo = r.findComponent(QStringLiteral("ImgLogo"))) logo->setVisible(b->visible());
        }
    };
    auto mostrar = [&r](const QString& nome, bool visivel) {
        if (auto c = r.findComponent(nome)) c->setVisible(visivel);
    };
    // A model 55 document has nothing else to adjust: in the simplified layout the page header
    // follows the logo, and the other layouts are left as the template has them.
    if (NFe->Ide.modelo == 55) {
        if (NFe->Ide.tpImp == tiSimplificado) banda(QStringLiteral("PageHeader1"));
        return;
    }
    if (NFe->Ide.modelo != 65) return;
    banda(QStringLiteral("ReportTitle1"));
    // Fetched for any object of the receipt, before the name is looked at, though only the image
    // ImgQrCode draws it.
    const QString texto = TextoQRCode();
    if (Sender.name() == QLatin1String("ImgQrCode")) PintarQRCode(texto, Sender.object);
    mostrar(QStringLiteral("Memo25"), !parametro(FCampoContingenciaValor).isEmpty());
    {
        MemTable& c = *FCalculoImposto;
        double vTotTrib = 0;
        // The approximate taxes are read from the first row, again without moving the cursor; with
        // no row they count as 0 and their line is hidden.
        if (c.active() && !c.isEmpty()) vTotTrib = c.valueAt(0, FCampoVTotTrib).toDouble();
        mostrar(QStringLiteral("ValorTributos"), vTotTrib > 0);
    }
    // Both contingency bands appear for any kind of emission but the normal one.
    mostrar(QStringLiteral("ChildContingenciaCabecalho"), NFe->Ide.tpEmis != teNormal);
    mostrar(QStringLiteral("ChildContingenciaIdentificacao"), NFe->Ide.tpEmis != teNormal);
}
