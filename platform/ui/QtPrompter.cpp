#include "platform/ui/QtPrompter.h"

#include "platform/ui/AutoSelect.h"
#include "platform/ui/FocusReturn.h"

#include <QApplication>
#include <QEvent>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace ui {

namespace {
QString captionOr(const QString& caption) {
    return caption.isEmpty() ? QApplication::applicationDisplayName() : caption;
}

// The screens break lines with a carriage return, as the Windows boxes do; Qt's labels break
// only at a line feed.
QString lines(const QString& text) {
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    return t;
}

// The input dialog selects its whole text when it is shown, and its edit again when it takes
// the focus; this lets both happen, then leaves the text unselected with the cursor after it.
class TypeOn : public QObject {
public:
    explicit TypeOn(QInputDialog& dialog) : dialog_(dialog) {}
    void install() {
        dialog_.installEventFilter(this);
        if (QLineEdit* edit = dialog_.findChild<QLineEdit*>()) edit->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        QLineEdit* edit = dialog_.findChild<QLineEdit*>();
        if (!edit || handling_) return false;
        if (watched == edit && event->type() == QEvent::FocusIn) {
            handling_ = true;
            QCoreApplication::sendEvent(edit, event);  // the edit's own handling first
            handling_ = false;
            toEnd(*edit);
            return true;
        }
        if (watched == &dialog_ && event->type() == QEvent::Show) toEnd(*edit);
        return false;
    }

private:
    static void toEnd(QLineEdit& edit) {
        edit.deselect();
        edit.end(false);
    }
    QInputDialog& dialog_;
    bool handling_ = false;
};

Reply askBox(const Prompt& p) {
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(captionOr(p.caption));
    box.setText(lines(p.text));
    switch (p.kind) {
    case PromptKind::Information: box.setIcon(QMessageBox::Information); break;
    case PromptKind::Warning: box.setIcon(QMessageBox::Warning); break;
    case PromptKind::Error: box.setIcon(QMessageBox::Critical); break;
    case PromptKind::Question: box.setIcon(QMessageBox::Question); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }
    if (p.kind == PromptKind::Question) {
        QPushButton* yes = box.addButton(QStringLiteral("Sim"), QMessageBox::YesRole);
        QPushButton* no = box.addButton(QStringLiteral("Não"), QMessageBox::NoRole);
        box.setDefaultButton(p.defaultNo ? no : yes);
        box.setEscapeButton(no);
        execModal(box);
        return Reply{box.clickedButton() == yes ? Answer::Yes : Answer::No, QString()};
    }
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    execModal(box);
    return Reply{Answer::Ok, QString()};
}
}  // namespace

Reply QtPrompter::ask(const Prompt& p) {
    if (p.kind != PromptKind::Input) return askBox(p);
    QInputDialog dlg(QApplication::activeWindow());
    dlg.setWindowTitle(captionOr(p.caption));
    dlg.setLabelText(lines(p.text));
    dlg.setTextValue(p.value);
    TypeOn typeOn(dlg);
    if (p.typeOn)
        typeOn.install();
    else
        autoSelectEdits(&dlg);  // the text given is there to be kept or typed over, as in every edit of the screens
    dlg.setOkButtonText(QStringLiteral("OK"));
    dlg.setCancelButtonText(QStringLiteral("Cancelar"));
    if (execModal(dlg) != QDialog::Accepted) return Reply{Answer::Cancel, QString()};
    return Reply{Answer::Ok, dlg.textValue()};
}

}  // namespace ui
