/*
 * Moves settings between the configuration file, the module-wide state and the configuration
 * dialog. GetConfig fills the state from the file and creates the backend on first use;
 * ShowConfigDialog calls it, shows the result, then carries accepted values back to the state and
 * the file. StrToInt guards the port typed by the operator.
 */
#include "app/plugin/module/Config.h"

#include "app/backend/BackendSettings.h"
#include "app/plugin/module/Backend.h"
#include "app/plugin/module/ModuleState.h"
#include "app/plugin/module/TFormConfig.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/ui/FocusReturn.h"

#include <QComboBox>
#include <QLineEdit>

const QString ConfigFileName = QStringLiteral("C:\\Qarvo\\Bin\\Qarvo.ini");
const QString ConfigSection = QStringLiteral("General");
const QString TefNaoIntegrado = QStringLiteral("NÃO INTEGRADO");

namespace {
// The class library's LowerCase: ASCII letters only.
QString asciiLower(const QString& s) {
    // Accented letters stay as they are: "LOÇA" becomes "loÇa".
    QString r = s;
    for (QChar& c : r)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + 32);
    return r;
}
}

QString TenantFromStore(const QString& storeDefault) {
    // Lowering comes before the alias test, so "TAVRUNE" in any ASCII case also gives "brenvola".
    const QString tenant = asciiLower(storeDefault);
    if (tenant == QLatin1String("tavrune")) return QStringLiteral("brenvola");
    return tenant;
}

void GetConfig() {
    ModuleState& m = moduleState();
    const IniFile ini(mapWindowsPath(ConfigFileName));
    m.host = ini.readString(ConfigSection, QStringLiteral("Host"));
    m.hostDFe = ini.readString(ConfigSection, QStringLiteral("HostDFe"));
    m.port = ini.readInteger(ConfigSection, QStringLiteral("Port"), 0);
    m.tef = ini.readString(ConfigSection, QStringLiteral("TEF"), TefNaoIntegrado);
    m.nfcePrinter = ini.readString(ConfigSection, QStringLiteral("NFCePrinter"));
    m.clientePadrao = ini.readString(ConfigSection, QStringLiteral("ClientePadrao"));
    m.tenant = TenantFromStore(ini.readString(ConfigSection, QStringLiteral("StoreDefault")));
    ReplyLimits() = ReadReplyLimits(ini);
    DFeTimeouts() = ReadDFeTimeouts(ini);
    // Must follow the reading of Host, from which the client's address is built. Later calls keep
    // the existing client, even when Host has changed.
    if (!m.resultSet) CreateBackend(m, ini);
    // Runs on every call, so a changed reply limit also reaches a client created earlier.
    if (m.db) m.db->ReplyLimit = ReplyLimits().Reply;
}

// Works on a shrinking view and keeps the original text for the error message. The sign comes
// before the base prefix, so "-$10" gives -16, and a blank after the number is an error.
int StrToInt(const QString& text) {
    QStringView s(text);
    while (!s.isEmpty() && s.front() == QLatin1Char(' ')) s = s.mid(1);
    bool negative = false;
    if (!s.isEmpty() && (s.front() == QLatin1Char('-') || s.front() == QLatin1Char('+'))) {
        negative = s.front() == QLatin1Char('-');
        s = s.mid(1);
    }
    int base = 10;
    if (s.startsWith(QLatin1Char('$'))) {
        base = 16;
        s = s.mid(1);
    } else if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        s = s.mid(2);
    }
    bool ok = !s.isEmpty();
    qint64 v = 0;
    for (QChar c : s) {
        // The test against 128 is needed because isDigit also accepts the digits of other scripts.
        const int d = c.isDigit() && c.unicode() < 128 ? c.unicode() - '0'
                      : base == 16 && QStringLiteral("abcdefABCDEF").contains(c) ? c.toLower().unicode() - 'a' + 10
                                                                                 : -1;
        if (d < 0) { ok = false; break; }
        v = v * base + d;
        // Stopping here keeps v far below the 64-bit limit, however many digits follow.
        if (v > qint64(1) << 32) { ok = false; break; }
    }
    if (negative) v = -v;
    // Hexadecimal may use all 32 bits, decimal only the signed range: "$FFFFFFFF" passes and the
    // cast below wraps it to -1, while "4294967295" raises.
    const bool fits = base == 16 ? (v >= -qint64(0xFFFFFFFF) && v <= qint64(0xFFFFFFFF))
                                 : (v >= INT32_MIN && v <= INT32_MAX);
    if (!ok || !fits) throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return static_cast<int>(static_cast<uint32_t>(v));
}

void ShowConfigDialog() {
    ModuleState& m = moduleState();
    TFormConfig form;
    // Reads the file again, so the dialog starts from what is stored there.
    GetConfig();
    form.eHost->setText(m.host);
    form.eHostDFe->setText(m.hostDFe);
    form.ePort->setText(QString::number(m.port));
    form.ePrinter->setText(m.nfcePrinter);
    form.eClientePadrao->setText(m.clientePadrao);
    // The match is exact, and a stored text that is not in the list gives -1, which leaves the box
    // without a selection; it is then read back as an empty text.
    form.eTEF->setCurrentIndex(form.eTEF->findText(m.tef, Qt::MatchExactly | Qt::MatchCaseSensitive));
    if (ui::execModal(form) != QDialog::Accepted) return;

    m.host = form.eHost->text();
    m.hostDFe = form.eHostDFe->text();
    m.port = StrToInt(form.ePort->text());
    m.nfcePrinter = form.ePrinter->text();
    m.clientePadrao = form.eClientePadrao->text();
    m.tef = form.eTEF->currentIndex() < 0 ? QString() : form.eTEF->currentText();

    IniFile ini(mapWindowsPath(ConfigFileName));
    ini.writeString(ConfigSection, QStringLiteral("Host"), m.host);
    ini.writeString(ConfigSection, QStringLiteral("HostDFe"), m.hostDFe);
    ini.writeInteger(ConfigSection, QStringLiteral("Port"), m.port);
    ini.writeString(ConfigSection, QStringLiteral("NFCePrinter"), m.nfcePrinter);
    ini.writeString(ConfigSection, QStringLiteral("ClientePadrao"), m.clientePadrao);
    ini.writeString(ConfigSection, QStringLiteral("TEF"), m.tef);
    if (!ini.save()) throw Exception(QStringLiteral("Unable to write to %1").arg(ConfigFileName));
}
