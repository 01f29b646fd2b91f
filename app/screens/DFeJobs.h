#pragma once
#include "app/backend/DFeClasses.h"

#include <exception>
#include <memory>

// Posts the job "nfce"/proc with the parameter to the configured DFe service (HostDFe, Port)
// and reads its reply. Transport failures, a status of 300 or more and a reply that is not a
// JSON object raise to the caller.
std::unique_ptr<TDFeBasicResponse> RunNFCeJob(const QString& proc, const TModel& param);

// Why a job's reply could not be read, in the operator's words, from what RunNFCeJob raised.
QString UnreadableJobReply(const std::exception& e);
