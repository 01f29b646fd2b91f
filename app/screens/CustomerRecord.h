#pragma once
class TCustomer;
class TResultSet;

// How a backend customer record is copied into a TCustomer: the lists name a few members
// differently, and each caller takes the identifiers and the CEP in its own way.
struct CustomerCopy {
    enum class Zip { AsItComes, Digits, WhenPositive };
    bool id = true;                // "id" to ID
    const char* ie = "ie";         // the member holding the IE ("rgIe" in the legacy list)
    bool cityCode = false;         // "cityCode" to CityCode
    Zip zip = Zip::AsItComes;      // WhenPositive: only a text that reads as an integer above 0
};

// Copies the current record; a member that the record lacks raises the client's read failure.
void CopyCustomerRecord(TResultSet& rs, TCustomer& c, const CustomerCopy& how);
