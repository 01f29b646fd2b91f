/*
 * Turns a route format and its arguments into a path, walking the format once and consuming one
 * argument per placeholder. Text is percent-encoded on the way, and any mismatch between format
 * and arguments raises Exception rather than yielding a partial route.
 */
#include "app/backend/Routes.h"

#include "platform/Exception.h"

namespace {
QString percentEncoded(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    QString out;
    out.reserve(utf8.size());
    static const char hex[] = "0123456789ABCDEF";
    for (char ch : utf8) {
        // The cast keeps bytes above 127 positive, as the table index below needs: "é" is C3 A9 in
        // UTF-8 and becomes "%C3%A9", and "a/b" becomes "a%2Fb".
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += QChar(c);
        } else {
            out += u'%';
            out += QChar(hex[c >> 4]);
            out += QChar(hex[c & 15]);
        }
    }
    return out;
}

bool isDecimal(const QString& s) {
    qsizetype i = (s.startsWith(u'-') ? 1 : 0);
    // Rejects the empty text and a lone "-".
    if (i >= s.size()) return false;
    for (; i < s.size(); ++i)
        if (s[i] < u'0' || s[i] > u'9') return false;
    return true;
}
}  // namespace

QString FormatRoute(const char* format, std::initializer_list<RouteArg> args) {
    const QString f = QString::fromUtf8(format);
    QString out;
    auto next = args.begin();
    for (qsizetype i = 0; i < f.size(); ++i) {
        // A "%" that ends the format is copied as it stands; "%%" is no escape and raises below.
        if (f[i] != u'%' || i + 1 >= f.size()) {
            out += f[i];
            continue;
        }
        const QChar kind = f[++i];
        if (kind != u's' && kind != u'd') throw Exception(QStringLiteral("Formato de rota inválido: %1").arg(f));
        if (next == args.end()) throw Exception(QStringLiteral("Faltam argumentos para a rota %1").arg(f));
        if (kind == u'd') {
            if (!next->isNumber() && !isDecimal(next->text()))
                throw Exception(QStringLiteral("Argumento não numérico para a rota %1").arg(f));
            // No encoding is needed, since only digits and a leading "-" get this far.
            out += next->text();
        } else {
            out += percentEncoded(next->text());
        }
        ++next;
    }
    if (next != args.end()) throw Exception(QStringLiteral("Argumentos demais para a rota %1").arg(f));
    return out;
}
