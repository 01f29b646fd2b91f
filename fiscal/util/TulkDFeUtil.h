#pragma once
// Printed forms of an access key and of a document number, and the signature test.
#include <QString>

// Digits in groups of four from the left, joined by one blank.
QString MascararChaveAcesso(const QString& AChaveAcesso);
// Nine characters filled with "0" on the left, as 000.000.000.
QString MascararNumeroDocumento(const QString& ANumero);
// Whether the XML text carries a signature element.
bool ContemAssinatura(const QString& AXML);
