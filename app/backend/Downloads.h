#pragma once
#include "app/backend/BackendSettings.h"
#include "platform/Exception.h"
#include "platform/http/HttpClient.h"

#include <QString>

// An access key, CNPJ or year-month that does not have its form (nothing is requested), or a
// body that is not of the file's kind (nothing is written): a PDF must start with "%PDF-", an
// XML with markup that is no web page.
PDV_DECLARE_EXCEPTION(EDownloadError, Exception)

// GET the authorised XML (or the PDF) of an NFC-e from the DFe service at baseUrl
// ("http://host:port") into fileName, replacing it. The key must be 44 digits, the CNPJ 14
// and the year-month "yyyymm". The file is written only once the whole reply has arrived;
// a failed exchange, a status of 300 or more, or a body beyond replyLimit bytes raises and
// leaves any old file as it was; so does a body that is not of the file's kind (an error page,
// a JSON body).
// The body goes to disk as it arrives, never whole into memory.
bool DownloadXML(const QString& baseUrl, const QString& key, const QString& fileName, const QString& yearMonth,
                 const QString& cnpj, qint64 replyLimit = ReplyLimits().Download);
bool DownloadPDF(const QString& baseUrl, const QString& key, const QString& fileName, const QString& yearMonth,
                 const QString& cnpj, qint64 replyLimit = ReplyLimits().Download);
