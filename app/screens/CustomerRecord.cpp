/*
 * Copies the current row of a backend result set into a customer object, the caller's options
 * deciding the identifiers, the IE member and the treatment of the CEP.
 */
#include "app/screens/CustomerRecord.h"

#include "app/backend/Customer.h"
#include "app/backend/DB.h"
#include "app/screens/Utils.h"

void CopyCustomerRecord(TResultSet& rs, TCustomer& c, const CustomerCopy& how) {
    auto text = [&](const char* name) { return rs.FieldByName(QString::fromUtf8(name)).AsString(); };
    if (how.id) c.ID = rs.FieldByName(QStringLiteral("id")).AsInteger();
    c.CPFCNPJ = text("cpfcnpj");
    c.IE = text(how.ie);
    c.Name = text("name");
    c.Phone = text("phone");
    c.Street = text("street");
    c.Number = text("number");
    c.Complement = text("complement");
    c.Neighborhood = text("neighborhood");
    c.City = text("city");
    c.EMail = text("email");
    if (how.cityCode) c.CityCode = rs.FieldByName(QStringLiteral("cityCode")).AsInteger();
    const QString zip = text("zipCode");
    switch (how.zip) {
    case CustomerCopy::Zip::AsItComes:
        c.ZipCode = zip;
        break;
    case CustomerCopy::Zip::Digits:
        c.ZipCode = OnlyDigits(zip);
        break;
    // Text that is no integer, or is zero or negative, leaves ZipCode as the caller had it.
    // "01310100" passes and is stored as text, so its leading zero stays.
    case CustomerCopy::Zip::WhenPositive: {
        bool ok = false;
        const qlonglong n = zip.toLongLong(&ok);
        if (ok && n > 0) c.ZipCode = zip;
        break;
    }
    }
    c.State = text("state");
}
