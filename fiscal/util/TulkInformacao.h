#pragma once
#include "platform/DateTime.h"

#include <QString>

// One exchange-file value held as the text that goes into the file, with typed views:
// integers, amounts with implied decimals, dates "DDMMYYYY", times "HHNNSS" and time stamps.
// Reading never raises: what does not read gives 0. Writing 0 stores the empty text.
class TTulkInformacao {
public:
    TTulkInformacao() = default;

    QString Nome() const { return fName; }
    void setNome(const QString& value) { fName = value; }

    QString AsString() const { return fInfo; }
    void setAsString(const QString& value) { fInfo = value; }

    int AsInteger() const;
    void setAsInteger(int value);

    // The text's digits divided by 10^FloatDecimalDigits ("12345" with 2 decimals is 123.45).
    double AsFloat() const;
    void setAsFloat(double value);

    TDateTime AsDate() const;           // "DDMMYYYY"
    void setAsDate(TDateTime value);
    TDateTime AsTime() const;           // "HHNNSS"
    void setAsTime(TDateTime value);
    TDateTime AsTimeStamp() const;      // "DDMMHHNNSS", in the current year
    void setAsTimeStamp(TDateTime value);
    TDateTime AsTimeStampSQL() const;   // "YYYYMMDDHHNNSS"
    void setAsTimeStampSQL(TDateTime value);

    int FloatDecimalDigits() const { return fFloatDecimalDigits; }
    void setFloatDecimalDigits(int value);

private:
    int fFloatDecimalDigits = 2;
    QString fInfo;
    QString fName;
};
