#include "app/screens/DFeJobs.h"

#include "app/backend/Jobs.h"
#include "app/plugin/module/ModuleState.h"

std::unique_ptr<TDFeBasicResponse> RunNFCeJob(const QString& proc, const TBasicParam& param) {
    const ModuleState& m = moduleState();
    TJobRequest job;
    job.Host = m.hostDFe;
    job.Port = m.port;
    job.Module->Name = QStringLiteral("nfce");
    job.Module->Proc = proc;
    job.Module->Param = param.ToJsonString();
    return JsonToObject<TDFeBasicResponse>(job.Execute());
}
