#pragma once
// Issuing NFC-e documents (layout 4.00, model 65) in the sandbox's DFe store.
#include "sandbox/Database.h"

#include <QDateTime>

#include <stdexcept>
#include <string>
#include <vector>

namespace sandbox {

struct ServerContext;

// A job's refusal, answered with its stat and motive.
class Rejection : public std::runtime_error {
public:
    Rejection(int stat, const std::string& motive) : std::runtime_error(motive), stat(stat) {}
    int stat;
};

struct IssueItem {
    long long id = 0;
    std::string ean, name, ncm, cfop, unity, cest, cst;
    long long quantity = 0;
    double price = 0;
    double icms = 0;
    int origin = 0;
};

struct IssuePayment {
    std::string means = "01";    // tPag
    double value = 0;
    std::string integration;     // tpIntegra, "" when not told
    std::string acquirerCnpj;
    std::string brand = "01";    // tBand
    std::string authorisation;
};

struct IssueRequest {
    long long issuerId = 0;  // the registered issuer (table issuer)
    int series = 1;
    long long number = 0;
    std::string natureOperation = "VENDA";
    std::string customerDocument, customerName, customerStreet, customerNumber, customerNeighborhood,
        customerCity, customerState;
    long long customerCityCode = 0;
    std::vector<IssueItem> items;
    std::vector<IssuePayment> payments;
    std::string obs;
    std::string enterprise;

    // From a "CreateNFCe" parameter (members matched without regard to case); throws Rejection.
    static IssueRequest fromJob(ServerContext& ctx, const Json& param);
    // From the sandbox's own tables (demo documents), paid in cash.
    static IssueRequest fromStore(SandboxDb& db, long long issuerId, long long number, long long customerId,
                                  const std::vector<std::pair<long long, long long>>& items);
};

struct IssuedDocument {
    std::string key;
    std::string protocol;
    double total = 0;
    int stat = 0;
    std::string file;  // below the store: "/xml/<CNPJ>/NFCe/<yyyymm>/<key>-nfe.xml"
};

// Builds, stores and records the document authorised (stat 100) or denied (110) at the moment
// given; a number already used for the issuer throws Rejection 204.
IssuedDocument issueDocument(ServerContext& ctx, const IssueRequest& request, const QDateTime& when, int stat,
                             int code = -1);
// Registers the cancellation of an authorised document; gives the event's protocol.
std::string cancelDocument(ServerContext& ctx, const std::string& key, const std::string& justify,
                           const QDateTime& when);

// The wall clock of the issuer's state at the moment given (as UTC fields), the clock the
// document's key, emission time and store month follow.
QDateTime issuerLocalTime(const QDateTime& when, const std::string& uf);

}  // namespace sandbox
