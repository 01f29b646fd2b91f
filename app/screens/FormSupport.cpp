#include "app/screens/FormSupport.h"

#include "platform/RegionalSettings.h"

#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace {

// Decimal digits of |value| rounded to `decimals` places, half away from zero, after reading
// the value to 15 significant digits. Gives the digit string and the count of integer digits.
void roundedDigits(double value, int decimals, QString& digits, int& intDigits) {
    // "d.dddddddddddddde±x": 15 significant digits, locale-independent.
    const QString e = QString::number(std::fabs(value), 'e', 14);
    const qsizetype ePos = e.indexOf(u'e');
    QString mantissa = e.left(ePos);
    mantissa.remove(u'.');
    const int exponent = e.mid(ePos + 1).toInt();
    // Place the decimal point: intDigits digits before it (may be <= 0).
    int point = exponent + 1;
    if (point < 0) {
        mantissa = QString(-point, u'0') + mantissa;
        point = 0;
    }
    int keep = point + decimals;  // digits kept before rounding
    if (mantissa.size() < keep) mantissa += QString(keep - mantissa.size(), u'0');
    bool up = keep < mantissa.size() && mantissa[keep] >= u'5';
    QString kept = mantissa.left(keep);
    if (up) {
        int i = int(kept.size()) - 1;
        for (; i >= 0; --i) {
            if (kept[i] == u'9') {
                kept[i] = u'0';
            } else {
                kept[i] = QChar(kept[i].unicode() + 1);
                break;
            }
        }
        if (i < 0) {
            kept.prepend(u'1');
            ++point;
        }
    }
    digits = kept;
    intDigits = point;
}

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
    // Split the picture into literal prefix, number part and literal suffix.
    auto isPlaceholder = [](QChar c) { return c == u'0' || c == u'#' || c == u',' || c == u'.'; };
    qsizetype start = 0;
    while (start < picture.size() && picture[start] != u'0' && picture[start] != u'#') ++start;
    qsizetype end = start;
    while (end < picture.size() && isPlaceholder(picture[end])) ++end;
    const QString prefix = picture.left(start);
    const QString number = picture.mid(start, end - start);
    const QString suffix = picture.mid(end);

    const qsizetype dot = number.indexOf(u'.');
    const QString intPart = dot < 0 ? number : number.left(dot);
    const QString fracPart = dot < 0 ? QString() : number.mid(dot + 1);
    const bool grouping = intPart.contains(u',');
    const int minInt = int(intPart.count(u'0'));
    const int maxFrac = int(fracPart.count(u'0') + fracPart.count(u'#'));
    const int minFrac = int(fracPart.lastIndexOf(u'0') + 1);

    QString digits;
    int intDigits = 0;
    roundedDigits(value, maxFrac, digits, intDigits);
    QString intText = digits.left(intDigits);
    QString fracText = digits.mid(intDigits);
    while (intText.size() > 1 && intText.startsWith(u'0')) intText.remove(0, 1);
    if (intText == QLatin1String("0")) intText.clear();
    if (intText.size() < minInt) intText = QString(minInt - intText.size(), u'0') + intText;
    while (fracText.size() > minFrac && fracText.endsWith(u'0')) fracText.chop(1);

    const RegionalSettings& rs = regionalSettings();
    if (grouping) {
        for (qsizetype i = intText.size() - 3; i > 0; i -= 3) intText.insert(i, rs.thousandSeparator);
    }
    QString out = intText;
    if (!fracText.isEmpty()) out += rs.decimalSeparator + fracText;
    const bool zero = !digits.contains(QRegularExpression(QStringLiteral("[1-9]")));
    if (value < 0 && !zero) out.prepend(u'-');
    return prefix + out + suffix;
}

double StrToFloat(const QString& text) {
    const QChar sep = regionalSettings().decimalSeparator;
    const QString t = text.trimmed();
    static const QString pattern = QStringLiteral("[+-]?(\\d+(%1\\d*)?|%1\\d+)([eE][+-]?\\d+)?");
    const QRegularExpression re(QRegularExpression::anchoredPattern(pattern.arg(QRegularExpression::escape(sep))));
    if (!re.match(t).hasMatch())
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    QString c = t;
    c.replace(sep, u'.');
    bool ok = false;
    const double v = c.toDouble(&ok);
    if (!ok) throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return v;
}

int DotComma(const QString& text) {
    QString t = text;
    const qsizetype dot = t.indexOf(u'.');
    if (dot >= 0) t[dot] = u',';
    const double v = std::trunc(StrToFloat(t));
    if (!(v >= -2147483648.0 && v <= 2147483647.0))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return int(v);
}

QString DateToStr(TDateTime value) {
    int y = 0, m = 0, d = 0;
    DecodeDate(value, y, m, d);
    const QChar sep = regionalSettings().dateSeparator;
    return QStringLiteral("%1%2%3%4%5")
        .arg(d, 2, 10, QLatin1Char('0'))
        .arg(sep)
        .arg(m, 2, 10, QLatin1Char('0'))
        .arg(sep)
        .arg(y, 4, 10, QLatin1Char('0'));
}

void installKeyPreview(QWidget* form, std::function<bool(QKeyEvent*)> handler) {
    auto* filter = new KeyPreviewFilter(form, std::move(handler));
    form->installEventFilter(filter);
    for (QWidget* w : form->findChildren<QWidget*>()) w->installEventFilter(filter);
}

void centerOnScreen(QWidget* form) {
    QScreen* screen = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect r = form->frameGeometry();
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
