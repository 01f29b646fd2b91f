// The DFe service: JSON jobs posted to "/" and the document downloads.
#include "sandbox/ServerContext.h"

#include <httplib.h>

namespace sandbox {

void handleDfeJob(ServerContext&, const httplib::Request&, httplib::Response& res) {
    res.status = 404;
    res.set_content("{\"stat\":999,\"motive\":\"not yet\"}", "application/json; charset=utf-8");
}

void handleDfeDownload(ServerContext&, const httplib::Request&, httplib::Response& res) { res.status = 404; }

}  // namespace sandbox
