/*
 * Holds the single settings object; a reset overwrites it in place.
 */
#include "platform/RegionalSettings.h"

RegionalSettings& regionalSettings() {
    static RegionalSettings settings;
    return settings;
}

void resetRegionalSettings() { regionalSettings() = RegionalSettings::brazilian(); }
