#pragma once
#include "app/plugin/PdvNfcePlugin.h"

#include <QByteArray>
#include <QMainWindow>

// The host's window: a menu entry for the module and the area the module opens in.
class HostWindow : public QMainWindow {
    Q_OBJECT
public:
    struct Module {
        PdvCallProcFunc callProc = nullptr;
        QString category;
        QString description;
        int32_t selectIcon = 0;
        int32_t categoryIcon = 0;
    };

    HostWindow(const Module& module, int32_t hostValue, const QByteArray& userAnsi);
    void openModule();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    Module module_;
    int32_t hostValue_;
    QByteArray user_;
    QWidget* area_;
};
