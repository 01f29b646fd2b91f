/*
 * Gives each payment manager the name, file paths and program it needs to exchange text files with
 * its payment program. The preset constructor does this work through the setters: a derived class
 * hands it one filled TTulkTEFDPreset and mostly adds nothing. The Auttar class also looks up its
 * program folder in the environment and marks some requests before they are finished. The
 * unsupported class bypasses presets, holding just a type and a name, and refuses to initialise.
 */
#include "tef/core/TulkTEFDPresets.h"

#include "fiscal/util/TulkUtil.h"
#include "tef/core/TulkTEFD.h"

TTulkTEFDPresetTXT::TTulkTEFDPresetTXT(QObject* AOwner, const TTulkTEFDPreset& p) : TTulkTEFDClassTXT(AOwner) {
    setTipo(p.Tipo);
    setName(QString::fromLatin1(p.Name));
    setArqReq(QString::fromLatin1(p.ArqReq));
    setArqResp(QString::fromLatin1(p.ArqResp));
    setArqSTS(QString::fromLatin1(p.ArqSTS));
    setArqTemp(QString::fromLatin1(p.ArqTemp));
    setGPExeName(QString::fromLatin1(p.GPExeName));
}

// The values after the class name fill TTulkTEFDPreset in its field order: type, name, request,
// response, status, temporary file, program. All but the first are plain strings, so two swapped
// paths would still compile.
#define PDV_TEF_PRESET(Class, ...) \
    Class::Class(QObject* AOwner) : TTulkTEFDPresetTXT(AOwner, TTulkTEFDPreset{__VA_ARGS__}) {}

// The paths cannot be derived from the name: GoodCard keeps .dat files in one folder, and ConvCard
// uses tx and rx with its program under another root.
PDV_TEF_PRESET(TTulkTEFDDial, gpTefDial, "TEF_DIAL", "C:\\TEF_DIAL\\req\\intpos.001", "C:\\TEF_DIAL\\resp\\intpos.001",
               "C:\\TEF_DIAL\\resp\\intpos.sts", "C:\\TEF_DIAL\\req\\intpos.tmp", "C:\\TEF_DIAL\\tef_dial.exe")
PDV_TEF_PRESET(TTulkTEFDDisc, gpTefDisc, "TEF_Disc", "C:\\TEF_Disc\\req\\intpos.001", "C:\\TEF_Disc\\resp\\intpos.001",
               "C:\\TEF_Disc\\resp\\intpos.sts", "C:\\TEF_Disc\\req\\intpos.tmp", "C:\\TEF_Disc\\tef_Disc.exe")
PDV_TEF_PRESET(TTulkTEFDHiper, gpHiperTef, "HiperTEF", "C:\\HiperTEF\\req\\IntPos.001", "C:\\HiperTEF\\resp\\IntPos.001",
               "C:\\HiperTEF\\resp\\IntPos.sts", "c:\\HiperTEF\\req\\IntPos.tmp", "C:\\HiperTEF\\HiperTEF.exe")
PDV_TEF_PRESET(TTulkTEFDGpu, gpTefGpu, "TEF_GPU", "C:\\TEF_GPU\\req\\intpos.001", "C:\\TEF_GPU\\resp\\intpos.001",
               "C:\\TEF_GPU\\resp\\intpos.sts", "C:\\TEF_GPU\\req\\intpos.tmp", "C:\\TEF_GPU\\GPU.exe")
PDV_TEF_PRESET(TTulkTEFDGoodCard, gpGoodCard, "GoodCard", "C:\\good\\getreq.dat", "C:\\good\\getresp.dat",
               "C:\\good\\getstat.dat", "C:\\good\\gettemp.dat", "C:\\good\\GETGoodMed.exe")
PDV_TEF_PRESET(TTulkTEFDFoxWin, gpFoxWin, "FwTEF", "C:\\FwTEF\\req\\intpos.001", "C:\\FwTEF\\rsp\\intpos.001",
               "C:\\FwTEF\\rsp\\intpos.sts", "C:\\FwTEF\\req\\intpos.tmp", "C:\\FwTEF\\bin\\FwTEF.exe")
PDV_TEF_PRESET(TTulkTEFDPetroCard, gpPetrocard, "PetroCard", "C:\\CardTech\\req\\intpos.001",
               "C:\\CardTech\\resp\\intpos.001", "C:\\CardTech\\resp\\intpos.sts", "C:\\CardTech\\req\\intpos.tmp",
               "C:\\CardTech\\sac.exe")
PDV_TEF_PRESET(TTulkTEFDCrediShop, gpCrediShop, "CrediShop", "C:\\tef_cshp\\req\\intpos.001",
               "C:\\tef_cshp\\resp\\intpos.001", "C:\\tef_cshp\\resp\\intpos.sts", "C:\\tef_cshp\\req\\intpos.tmp",
               "C:\\tef_cshp\\vpos_tef.exe")
PDV_TEF_PRESET(TTulkTEFDConvCard, gpConvCard, "ConvCard", "C:\\ger_convenio\\tx\\crtsol.001",
               "C:\\ger_convenio\\rx\\crtsol.001", "C:\\ger_convenio\\rx\\crtsol.ok", "C:\\ger_convenio\\tx\\crtsol.tmp",
               "C:\\ger_convcard\\convcard.exe")
#undef PDV_TEF_PRESET

namespace {
QString programaAuttar() {
    QString pasta = trimBlanksAndControls(qEnvironmentVariable("ProgramFiles(x86)"));
    // ProgramFiles(x86) exists only on 64-bit Windows, so a 32-bit system gets its folder here. A
    // value of blanks counts as missing too.
    if (pasta.isEmpty()) pasta = trimBlanksAndControls(qEnvironmentVariable("ProgramFiles"));
    if (pasta.isEmpty()) return QStringLiteral("C:\\Program Files (x86)\\Auttar\\IntegradorTEF-IP.exe");
    return pasta + QStringLiteral("\\Auttar\\IntegradorTEF-IP.exe");
}
}  // namespace

TTulkTEFDAuttar::TTulkTEFDAuttar(QObject* AOwner)
    : TTulkTEFDPresetTXT(AOwner, TTulkTEFDPreset{gpTefAuttar, "TEFAuttar", "C:\\Auttar_TefIP\\req\\intpos.001",
                                                 "C:\\Auttar_TefIP\\resp\\intpos.001",
                                                 "C:\\Auttar_TefIP\\resp\\intpos.sts",
                                                 "C:\\Auttar_TefIP\\req\\intpos.tmp", ""}) {
    // Fills in the program name that the preset above leaves empty.
    setGPExeName(programaAuttar());
}

void TTulkTEFDAuttar::FinalizarRequisicao() {
    ExigirRequisicaoIniciada();
    const QString header = Req().Header();
    // contains() is true for an empty text, so the header is tested first. With responses pending,
    // a CRT request gets field 99-0 = 1, while an ADM request is left alone.
    if (!header.isEmpty() && QStringLiteral("CRT|CNF").contains(header) && !TEFD().RespostasPendentes().isEmpty())
        Req().GravaInformacao(99, 0, QStringLiteral("1"));
    // The mark must already be in the request when this call finishes it.
    TTulkTEFDClass::FinalizarRequisicao();
}

TTulkTEFDNaoSuportado::TTulkTEFDNaoSuportado(QObject* AOwner, TTulkTEFDTipo tipo) : TTulkTEFDClass(AOwner) {
    setTipo(tipo);
    // Drops the first two characters, so gpTefDial would become TefDial.
    setName(IdentificadorTipo(tipo).mid(2));
}

void TTulkTEFDNaoSuportado::Inicializar() {
    throw ETulkTEFDErro(QStringLiteral("Evento \"OnExibeMenu\" não programado"));
}
