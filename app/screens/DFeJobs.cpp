/*
 * Runs jobs and downloads against the configured DFe service and words their failures for the
 * operator. Host and port are taken from the module state at each call. RunNFCeJob lets failures
 * through as raised, while the status query and the XML download go through TellFailedExchange,
 * which gets the reason from UnreadableJobReply.
 */
#include "app/screens/DFeJobs.h"

#include "app/backend/Downloads.h"
#include "app/backend/Jobs.h"
#include "app/plugin/module/ModuleState.h"
#include "platform/http/HttpClient.h"
#include "platform/ui/PaintingWait.h"

std::unique_ptr<TDFeBasicResponse> RunNFCeJob(const QString& proc, const TModel& param) {
    const ModuleState& m = moduleState();
    TJobRequest job;
    job.Host = m.hostDFe;
    job.Port = m.port;
    job.Module->Name = QStringLiteral("nfce");
    job.Module->Proc = proc;
    job.Module->Param = param.ToJsonString();
    // The screen repaints while the service works; the operator's keys wait for its answer.
    QString reply;
    // The lambda fills reply by reference, so the job has to be over when waitPainting returns:
    // the parse below reads it at once.
    ui::waitPainting([&] { reply = job.Execute(); });
    return JsonToObject<TDFeBasicResponse>(reply);
}

QString ServiceStatusMotive() {
    TBasicParam param;
    param.Enterprise = moduleState().tenant;
    return TellFailedExchange([&] { return RunNFCeJob(QStringLiteral("Status"), param); },
                              QStringLiteral("Não foi possível consultar o status do serviço"))
        ->Motive;
}

bool DownloadNFCeXML(const QString& baseUrl, const QString& key, const QString& fileName, const QString& yearMonth,
                     const QString& cnpj) {
    return TellFailedExchange([&] { return DownloadXML(baseUrl, key, fileName, yearMonth, cnpj); },
                              QStringLiteral("O XML da NFC-e não foi baixado"));
}

QString UnreadableJobReply(const std::exception& e) {
    // The specific HTTP errors are tested before the general EHttpError, which would otherwise
    // hide the reason of those derived from it. The texts have no capital or full stop because
    // TellFailedExchange puts them after a colon and closes the sentence itself.
    if (const auto* status = dynamic_cast<const EHttpProtocolError*>(&e))
        return QStringLiteral("o serviço respondeu com o status HTTP %1").arg(status->status());
    if (dynamic_cast<const EHttpReplyTooLarge*>(&e)) return QStringLiteral("a resposta do serviço passou do limite de tamanho");
    if (dynamic_cast<const EHttpTimeout*>(&e)) return QStringLiteral("o serviço não respondeu a tempo");
    if (dynamic_cast<const EHttpNotConnected*>(&e)) return QStringLiteral("não foi possível conectar ao serviço");
    if (dynamic_cast<const EHttpError*>(&e)) return QStringLiteral("a conexão com o serviço falhou ou foi interrompida");
    if (dynamic_cast<const EConvertError*>(&e)) return QStringLiteral("a resposta do serviço não é um objeto JSON");
    return QStringLiteral("a resposta do serviço não pôde ser lida");
}

QString DFeServiceUrl() {
    const ModuleState& m = moduleState();
    return QStringLiteral("http://") + m.hostDFe + u':' + QString::number(m.port);
}
