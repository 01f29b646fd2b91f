#pragma once
// The "busy" seed: the demo store with a month of NFC-e at a busy store's pace.
#include <string>

namespace sandbox {

struct ServerContext;

inline constexpr int kBusyMonthNfce = 30000;

// The demo store (when the database is empty) and `count` NFC-e of issuer 1 spread from the
// first of the clock's month to the clock, once: their records only, documents drawn on demand.
void seedBusy(ServerContext& ctx, int count = kBusyMonthNfce);
// Draws the XML (and the PDF of an authorised one) of a busy NFC-e not drawn yet; other keys
// are left alone. The caller holds the server's work lock.
void drawBusyDocument(ServerContext& ctx, const std::string& key);

}  // namespace sandbox
