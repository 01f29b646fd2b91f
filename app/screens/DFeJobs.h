#pragma once
#include "app/backend/DFeClasses.h"
#include "platform/Exception.h"
#include "platform/http/HttpClient.h"

#include <exception>
#include <memory>

// Posts the job "nfce"/proc with the parameter to the configured DFe service (HostDFe, Port)
// and reads its reply, the screens repainting meanwhile. Transport failures (a time-out of the
// settings included), a status of 300 or more and a reply that is not a JSON object raise to
// the caller.
std::unique_ptr<TDFeBasicResponse> RunNFCeJob(const QString& proc, const TModel& param);

// The configured DFe service's address (HostDFe, Port), as downloads take it.
QString DFeServiceUrl();

// The motive of the service's status, as the service words it.
QString ServiceStatusMotive();

// DownloadXML of an NFC-e, its failed exchange told as TellFailedExchange does.
bool DownloadNFCeXML(const QString& baseUrl, const QString& key, const QString& fileName, const QString& yearMonth,
                     const QString& cnpj);

// Why a job's reply could not be read, in the operator's words, from what RunNFCeJob raised.
QString UnreadableJobReply(const std::exception& e);

// Runs an exchange with the DFe service (a job or a download). A failed exchange raises in the
// operator's words: `failed` or, when no connection could be made, `notReached`, then why.
// The caller's own errors (an unusable file, an unwritable folder) pass as they are.
template <class Exchange>
decltype(auto) TellFailedExchange(Exchange&& exchange, const QString& failed, const QString& notReached = {}) {
    const auto told = [](const QString& what, const std::exception& e) {
        return Exception(QStringLiteral("%1: %2.").arg(what, UnreadableJobReply(e)));
    };
    try {
        return exchange();
    } catch (const EHttpNotConnected& e) {
        throw told(notReached.isEmpty() ? failed : notReached, e);
    } catch (const EHttpError& e) {
        throw told(failed, e);
    } catch (const EConvertError& e) {
        throw told(failed, e);
    }
}
