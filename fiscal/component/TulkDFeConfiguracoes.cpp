/*
 * Holds the settings groups of a document component and the logic behind those that are more than
 * plain values. The root checks its owner, becomes its child and creates the groups through
 * virtual factories; each group reaches its siblings through the root. Default paths are worked
 * out on first read and then kept in their fields. The services table is loaded here as lines of
 * text, and the folder for a document is composed from the separation flags.
 */
#include "fiscal/component/TulkDFeConfiguracoes.h"

#include "fiscal/component/TulkDFe.h"
#include "fiscal/component/TulkServicos.h"
#include "fiscal/util/TulkDFeException.h"
#include "fiscal/util/TulkUtil.h"
#include "platform/Codec.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

// The root is the QObject parent, so it deletes the group; the plain pointer kept beside it is
// valid for the group's whole life.
TConfGrupo::TConfGrupo(TConfiguracoes* owner, const char* name) : QObject(owner), fpConfiguracoes(owner) {
    setObjectName(QString::fromLatin1(name));
}

// ---- Geral ---------------------------------------------------------------------------

TGeralConf::TGeralConf(TConfiguracoes* owner) : TConfGrupo(owner, "GeralConf") {}

int TGeralConf::FormaEmissaoCodigo() const { return TipoEmissaoParaCodigo(FormaEmissao).toInt(); }

// ---- WebServices ---------------------------------------------------------------------

TWebServicesConf::TWebServicesConf(TConfiguracoes* owner)
    : TConfGrupo(owner, "WebServicesConf"), fTimeZoneConf(std::make_unique<TTimeZoneConf>()) {}

TWebServicesConf::~TWebServicesConf() = default;

// Keeps the numeric code in step with the abbreviation by trying the codes from 11 to 53, so "SP"
// gives 35, the same pair as the defaults. An abbreviation that no code yields is stored all the
// same, with code 0.
void TWebServicesConf::setUF(const QString& uf) {
    fUF = uf;
    fUFCodigo = 0;
    for (int codigo = 11; codigo <= 53; ++codigo)
        if (SiglaDaUFPorCodigo(codigo) == uf) {
            fUFCodigo = codigo;
            break;
        }
}

int TWebServicesConf::AmbienteCodigo() const { return TipoAmbienteParaCodigo(Ambiente).toInt(); }

// A file that exists but cannot be opened throws instead of falling back, so a locked override
// does not go unnoticed. A missing or empty file leads to the built-in table.
void TWebServicesConf::LerParams() {
    QByteArray texto;
    const QString arquivo = Configuracoes().Arquivos().IniServicos();
    if (!arquivo.isEmpty()) {
        QFile file(mapWindowsPath(arquivo));
        if (file.exists()) {
            if (!file.open(QIODevice::ReadOnly))
                throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(arquivo, file.errorString()));
            // The file is brought to ANSI because the built-in table is read as ANSI too, and one
            // conversion below then serves both.
            texto = codec::toAnsi(codec::decodeFileText(file.readAll()));
        }
    }
    if (texto.isEmpty()) texto = RecursoBruto(ResourceName);
    // Lines end with CR LF, LF or CR, as a string list takes them.
    static const QRegularExpression kFimDeLinha(QStringLiteral("\r\n|\n|\r"));
    // The pattern tries CR LF before the single characters, so a Windows line end counts as one
    // break and adds no empty line.
    Params = codec::fromAnsi(texto).split(kFimDeLinha);
    // A text that ends with a line break gives no empty last line.
    if (!Params.isEmpty() && Params.constLast().isEmpty()) Params.removeLast();
}

// ---- Certificados --------------------------------------------------------------------

TCertificadosConf::TCertificadosConf(TConfiguracoes* owner) : TConfGrupo(owner, "CertificadosConf") {}

// ---- Arquivos ------------------------------------------------------------------------

TArquivosConf::TArquivosConf(TConfiguracoes* owner) : TConfGrupo(owner, "ArquivosConf") {}

bool TArquivosConf::temDono() const { return Configuracoes().Owner() != nullptr; }

// Reading also writes the field: the default, once computed, stays as if it had been set, and the
// delimiter is added to the stored value.
QString TArquivosConf::PathSalvar() {
    if (fPathSalvar.isEmpty() && temDono()) fPathSalvar = PastaDoExecutavel() + QStringLiteral("Docs");
    fPathSalvar = CaminhoComBarra(fPathSalvar);
    return fPathSalvar;
}

QString TArquivosConf::PathSchemas() {
    if (fPathSchemas.isEmpty() && temDono()) fPathSchemas = PastaDoExecutavel() + QStringLiteral("Schemas");
    fPathSchemas = CaminhoComBarra(fPathSchemas);
    return fPathSchemas;
}

// The name is fixed by the first read, which TTulkDFe::Inicializar makes while the component is
// being built. A later change of ResourceName does not alter this path; setIniServicos does.
QString TArquivosConf::IniServicos() {
    if (fIniServicos.isEmpty() && temDono())
        fIniServicos = PastaDoExecutavel() + Configuracoes().WebServices().ResourceName + QStringLiteral(".ini");
    return fIniServicos;
}

// Together with the next setter this keeps one rule: separation by day implies separation by
// month. GetPath relies on it, as it adds the day only inside the month branch.
void TArquivosConf::setSepararPorMes(bool value) {
    fSepararPorMes = value;
    if (!value) fSepararPorDia = false;
}

// Turning the day off leaves the month as it is.
void TArquivosConf::setSepararPorDia(bool value) {
    fSepararPorDia = value;
    if (value) fSepararPorMes = true;
}

QString TArquivosConf::GetPath(const QString& APath, const QString& ALiteral, const QString& CNPJ, TDateTime Data,
                               const QString& ModeloDescr) {
    QString pasta = APath.isEmpty() ? PathSalvar() : APath;

    // The flags are consulted for the order only while the list is empty, so a list filled by the
    // caller wins over them. With no flag set the list stays empty and is tried again at the next
    // call.
    if (OrdenacaoPath.isEmpty()) {
        if (SepararPorCNPJ) OrdenacaoPath.append(TOrdenacaoPathItem{opCNPJ});
        if (SepararPorModelo) OrdenacaoPath.append(TOrdenacaoPathItem{opModelo});
        if (SepararPorAno || SepararPorMes() || SepararPorDia()) OrdenacaoPath.append(TOrdenacaoPathItem{opData});
        if (AdicionarLiteral) OrdenacaoPath.append(TOrdenacaoPathItem{opLiteral});
    }

    // The delimiter goes in before each part, so a path that received a part does not end with
    // one.
    auto acrescentar = [&pasta](const QString& parte) { pasta = CaminhoComBarra(pasta) + parte; };
    for (const TOrdenacaoPathItem& item : OrdenacaoPath) {
        switch (item.Item) {
        case opCNPJ: {
            // No certificate facility here: an empty CNPJ simply adds no folder.
            const QString digitos = ApenasDigitos(CNPJ);
            if (!digitos.isEmpty()) acrescentar(digitos);
            break;
        }
        case opModelo: {
            QString modelo = ModeloDescr;
            if (modelo.isEmpty() && Configuracoes().Owner()) modelo = Configuracoes().Owner()->GetNomeModeloDFe();
            acrescentar(modelo);
            break;
        }
        case opData: {
            // Zero means no date was given, and today's folder is used.
            const TDateTime data = Data == 0 ? Now() : Data;
            int ano = 0, mes = 0, dia = 0;
            DecodeDate(data, ano, mes, dia);
            // For 5 March 2024 with all three flags the folders are 2024, 03 and 05. Without the
            // year flag the month folder carries the year, giving 202403 and then 05, so equal
            // months of different years stay apart.
            if (SepararPorAno) acrescentar(ZerosAEsquerda(ano, 4));
            if (SepararPorMes()) {
                if (SepararPorAno) acrescentar(ZerosAEsquerda(mes, 2));
                else acrescentar(ZerosAEsquerda(ano, 4) + ZerosAEsquerda(mes, 2));
                if (SepararPorDia()) acrescentar(ZerosAEsquerda(dia, 2));
            }
            break;
        }
        case opLiteral:
            // A base path that already ends with the literal does not get it twice, as when an
            // earlier result is passed back as APath.
            if (!ALiteral.isEmpty() && !pasta.endsWith(ALiteral)) acrescentar(ALiteral);
            break;
        case opNenhum:
            break;
        }
    }

    // A folder that cannot be created is returned all the same.
    const QString local = mapWindowsPath(pasta);
    if (!QFileInfo(local).isDir()) QDir().mkpath(local);
    // The path is returned in its configured form, not in the mapped form used to create it.
    return pasta;
}

// ---- Root ----------------------------------------------------------------------------

namespace {
// The cast gives null both for a null owner and for one of another type, so both throw. It
// succeeds while the component is still being built, because Inicializar runs in a constructor
// body, when the TTulkDFe part already exists.
TTulkDFe* donoValido(QObject* AOwner) {
    auto* dono = qobject_cast<TTulkDFe*>(AOwner);
    if (!dono) throw ETulkDFeException(QStringLiteral("Owner de TConfiguracoes deve ser do tipo TTulkDFe"));
    return dono;
}
}  // namespace

TConfiguracoes::TConfiguracoes(QObject* AOwner) : QObject(nullptr), fOwner(donoValido(AOwner)) {
    // From here the component deletes the tree. The parent is set only after the owner has passed
    // the check.
    setParent(AOwner);
    CriarGrupos();
}

// Leaves the four group pointers null; the accessors dereference them, so CriarGrupos must run
// before any is used.
TConfiguracoes::TConfiguracoes(QObject* AOwner, SemGrupos) : QObject(nullptr), fOwner(donoValido(AOwner)) {
    setParent(AOwner);
}

TConfiguracoes::~TConfiguracoes() = default;

// To be called once: a second call would replace the pointers while the first groups stay alive as
// children of the root.
void TConfiguracoes::CriarGrupos() {
    FPGeral = CriarGeralConf();
    FPWebServices = CriarWebServicesConf();
    FPCertificados = CriarCertificadosConf();
    FPArquivos = CriarArquivosConf();
}

// An override of a factory must also pass the root as owner, since that makes the group its child
// and has it deleted with the root.
TGeralConf* TConfiguracoes::CriarGeralConf() { return new TGeralConf(this); }
TWebServicesConf* TConfiguracoes::CriarWebServicesConf() { return new TWebServicesConf(this); }
TCertificadosConf* TConfiguracoes::CriarCertificadosConf() { return new TCertificadosConf(this); }
TArquivosConf* TConfiguracoes::CriarArquivosConf() { return new TArquivosConf(this); }
