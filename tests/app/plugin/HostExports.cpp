/*
 * Records each call to the two exported C symbols, as name and argument in order of arrival, in
 * one list that handShakeCalls() shares by reference.
 */
#include "tests/app/plugin/HostExports.h"

#include <cstdint>

QList<QPair<QString, int>>& handShakeCalls() {
    static QList<QPair<QString, int>> calls;
    return calls;
}

extern "C" {
__attribute__((visibility("default"))) void SetLibOpen(int32_t value) {
    handShakeCalls().append({QStringLiteral("SetLibOpen"), value});
}
__attribute__((visibility("default"))) void ResetLibOpen(int32_t value) {
    handShakeCalls().append({QStringLiteral("ResetLibOpen"), value});
}
}
