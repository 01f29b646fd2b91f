/*
 * Supplies the conversions and form helpers that the screens share. Text becomes a number through
 * StrToFloat, which checks the whole text against the regional separator before converting it, and
 * DotComma builds on that for whole numbers. FormatFloat and DateToStr go the other way with the
 * same regional settings. The rest sets up dialogs, their buttons and key handling.
 */
#include "app/screens/FormSupport.h"

#include "fiscal/util/TulkUtil.h"
#include "platform/RegionalSettings.h"

#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace {

class KeyPreviewFilter : public QObject {
public:
    KeyPreviewFilter(QObject* parent, std::function<bool(QKeyEvent*)> handler)
        : QObject(parent), handler_(std::move(handler)) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) return handler_(static_cast<QKeyEvent*>(event));
        return false;
    }

private:
    std::function<bool(QKeyEvent*)> handler_;
};

}  // namespace

QString FormatFloat(const QString& picture, double value) {
    const RegionalSettings& rs = regionalSettings();
    return formatNumberMask(value, picture, rs.decimalSeparator, rs.thousandSeparator);
}

namespace {

// Whether the text is an optional sign, digits with at most one regional decimal separator
// (one digit at least) and an optional exponent; read by hand, as this runs at every key.
bool isRegionalNumber(const QString& t, QChar sep) {
    qsizetype i = 0;
    const qsizetype n = t.size();
    auto digits = [&] {
        const qsizetype from = i;
        while (i < n && t[i] >= u'0' && t[i] <= u'9') ++i;
        return i - from;
    };
    if (i < n && (t[i] == u'+' || t[i] == u'-')) ++i;
    qsizetype mantissa = digits();
    if (i < n && t[i] == sep) {
        ++i;
        mantissa += digits();
    }
    // Digits on both sides of the separator are counted together, so a lone sign or separator is
    // refused.
    if (mantissa == 0) return false;
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        if (i < n && (t[i] == u'+' || t[i] == u'-')) ++i;
        if (digits() == 0) return false;
    }
    return i == n;
}

}  // namespace

double StrToFloat(const QString& text) {
    const QChar sep = regionalSettings().decimalSeparator;
    const QString t = text.trimmed();
    if (!isRegionalNumber(t, sep)) throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    QString c = t;
    c.replace(sep, u'.');
    bool ok = false;
    const double v = c.toDouble(&ok);
    // A well-formed text can still fail here: "1e999" does not fit a double.
    if (!ok) throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return v;
}

int DotComma(const QString& text) {
    QString t = text;
    const qsizetype dot = t.indexOf(u'.');
    // With "," as the regional separator, "12.7" becomes "12,7" and gives 12, and "-12.7" gives
    // -12.
    if (dot >= 0) t[dot] = u',';
    const double v = std::trunc(StrToFloat(t));
    // The range is checked before the cast, which is undefined for a double that int cannot hold.
    // Truncation came first, so 2147483647.9 still passes.
    if (!(v >= -2147483648.0 && v <= 2147483647.0))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return int(v);
}

QString DateToStr(TDateTime value) {
    const RegionalSettings& rs = regionalSettings();
    return formatDateTimeMask(value, rs.shortDateFormat, rs.dateSeparator, rs.timeSeparator);
}

void installKeyPreview(QWidget* form, std::function<bool(QKeyEvent*)> handler) {
    auto* filter = new KeyPreviewFilter(form, std::move(handler));
    form->installEventFilter(filter);
    // Qt hands a key that a child ignores on to its parent, which has the filter too, so the
    // handler can see one press more than once.
    for (QWidget* w : form->findChildren<QWidget*>()) w->installEventFilter(filter);
}

void centerOnScreen(QWidget* form) {
    QScreen* screen = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect r = form->frameGeometry();
    // The frame is what gets centred, title bar included, and move() takes the frame's corner as
    // well.
    r.moveCenter(screen->availableGeometry().center());
    form->move(r.topLeft());
}

void setFixedClientSize(QDialog* dialog, int width, int height) {
    dialog->setFixedSize(width, height);
    dialog->setSizeGripEnabled(false);
}

QPushButton* NewResultButton(QDialog* dialog, const char* name, const QString& caption, int result) {
    auto* b = new QPushButton(caption, dialog);
    b->setObjectName(QString::fromUtf8(name));
    b->setAutoDefault(false);
    QObject::connect(b, &QPushButton::clicked, dialog, [dialog, result] { dialog->done(result); });
    return b;
}

QHBoxLayout* ButtonRow(std::initializer_list<QPushButton*> buttons) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton* b : buttons) row->addWidget(b);
    return row;
}

QValidator::State UpperCaseValidator::validate(QString& input, int&) const {
    input = input.toUpper();
    return Acceptable;
}
