/*
 * Ties one menu entry to the module's call function, hands it the central widget, and on closing
 * first closes the widgets directly under that one.
 */
#include "host/HostWindow.h"

#include <QCloseEvent>
#include <QMenuBar>

HostWindow::HostWindow(const Module& module, int32_t hostValue, const QByteArray& userAnsi)
    : module_(module), hostValue_(hostValue), user_(userAnsi) {
    setWindowTitle(QStringLiteral("Qarvo"));
    area_ = new QWidget;
    area_->setObjectName(QStringLiteral("moduleArea"));
    setCentralWidget(area_);
    QMenu* menu = menuBar()->addMenu(module_.category);
    QAction* entry = menu->addAction(module_.description);
    entry->setObjectName(QStringLiteral("moduleEntry"));
    connect(entry, &QAction::triggered, this, &HostWindow::openModule);
    resize(1024, 700);
}

void HostWindow::openModule() {
    const QString caption = module_.description;
    // The UTF-16 pointer borrows the buffer of the local caption, so it is valid only until this
    // function returns.
    module_.callProc(reinterpret_cast<const char16_t*>(caption.utf16()), area_, hostValue_, 0, u"",
                     user_.constData(), u"", u"");
}

void HostWindow::closeEvent(QCloseEvent* event) {
    // The module's windows are closed by their host, so that each says goodbye.
    const auto windows = area_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* w : windows) w->close();
    // Accepted whatever close() returned above, so a child that refuses to close does not keep the
    // host open.
    event->accept();
}
