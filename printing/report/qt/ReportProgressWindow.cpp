/*
 * Shows a small dialog with the page being worked on and turns a press of its button into a stop
 * between pages. The working code calls step() for each page: it rewrites the text, lets waiting
 * events run and answers whether to go on. cancel() just raises a flag that step() reads, and
 * finish() hides the window and lowers the flag, so one window can serve several operations.
 */
#include "printing/report/qt/ReportProgressWindow.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ReportProgressWindow::ReportProgressWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ReportProgressWindow"));
    setWindowTitle(QStringLiteral("Processando"));
    // Events run between pages so that "Cancelar" can be pressed: nothing else may be.
    setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    label_ = new QLabel(this);
    label_->setMinimumWidth(260);
    layout->addWidget(label_);
    cancel_ = new QPushButton(QStringLiteral("Cancelar"), this);
    cancel_->setObjectName(QStringLiteral("btCancelar"));
    connect(cancel_, &QPushButton::clicked, this, [this] { cancel(); });
    layout->addWidget(cancel_, 0, Qt::AlignHCenter);
}

bool ReportProgressWindow::step(ReportStage stage, int page, int total) {
    QString text;
    switch (stage) {
    case ReportStage::Preparing: text = QStringLiteral("Preparando página %1"); break;
    case ReportStage::Printing: text = QStringLiteral("Imprimindo página %1"); break;
    case ReportStage::Exporting: text = QStringLiteral("Exportando página %1"); break;
    }
    text = text.arg(page);
    // With a total of 0 the text stops at the page: "Preparando página 3" against "Imprimindo
    // página 3 de 5".
    if (total > 0) text += QStringLiteral(" de %1").arg(total);
    label_->setText(text);
    if (!isVisible()) show();
    // The operator's click on "Cancelar" lands here, between pages.
    QCoreApplication::processEvents();
    return !cancelled_;
}

void ReportProgressWindow::finish() {
    hide();
    cancelled_ = false;
}

QString ReportProgressWindow::statusText() const { return label_->text(); }

std::shared_ptr<ReportProgress> makeReportProgressWindow(QWidget* parent) {
    // Qt aborts a process that builds a widget without a QApplication.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
    return std::make_shared<ReportProgressWindow>(parent);
}
