/*
 * Looks up embedded data by name and hands out the services table, raising for other names.
 */
#include "fiscal/component/TulkServicos.h"

#include <cstddef>

extern const unsigned char kTulkNFeServicos[];
extern const std::size_t kTulkNFeServicos_size;

QByteArray RecursoBruto(const QString& nome) {
    // Wraps the static array without copying it; the bytes stay owned by the library.
    if (nome.compare(QLatin1String("TulkNFeServicos"), Qt::CaseInsensitive) == 0)
        return QByteArray::fromRawData(reinterpret_cast<const char*>(kTulkNFeServicos),
                                       static_cast<qsizetype>(kTulkNFeServicos_size));
    throw EResNotFound(QStringLiteral("Resource %1 not found").arg(nome.toUpper()));
}
