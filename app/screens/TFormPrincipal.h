#pragma once
#include "app/backend/DFeClasses.h"
#include "platform/DateTime.h"
#include "platform/process/Process.h"

#include <QWidget>
#include <memory>
#include <set>
#include <vector>

class MemTable;
class MemTableModel;
class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class DBGrid;
class QToolButton;
class Report;

// The module's main window, the list of issued NFC-e. CallProc creates it inside a host
// window; it fills that window and follows its size. Only the host closes it.
class TFormPrincipal : public QWidget {
    Q_OBJECT
public:
    explicit TFormPrincipal(QWidget* parent = nullptr);
    ~TFormPrincipal() override;

    void GetConfig();
    void PopulateIssuer();
    void GetSalers();
    void GetNFCe();
    void ApplyFilter();

    // The buttons and the list menu.
    void btPDVClick();
    void btConsultarClick();
    void btClienteClick();
    void Abrir1Click();
    void Enviar1Click();
    void Cancelar1Click();
    void Imprimir1Click();
    void StatusdoServico1Click();
    void Configuraes1Click();
    void Relatorio1Click();
    // The list report of the rows as they are filtered, in the report's order, its progress
    // shown; the list keeps its order and its selected row. False when nothing was prepared.
    bool PrepareReport();
    // Closing a date picker's calendar.
    void eDataCloseUp();

    // Routines the sale screen calls too.
    // Job "nfce"/"SendMail"; the reply's motive.
    static QString SendMail(const QString& key, const QString& address, int year, int month);
    // "yyyymm".
    static QString GetAnoMes(TDateTime date);
    // The "yyyymm" under which the DFe service files an NFC-e: its month of emission in the
    // issuer's time zone, as its access key carries it (digits 3 to 6, "yymm"). The date's own
    // month (GetAnoMes) only for a key that carries none.
    static QString DocumentYearMonth(const QString& key, TDateTime date);
    // The first "." becomes ",", the text is read with the regional decimal separator and
    // truncated toward zero; a text that is no number raises EConvertError (FormSupport's).
    static int DotComma(const QString& text);

    // Header.
    QComboBox* eEmitente;
    QPushButton* btPDV;
    // Filter.
    QDateEdit* eDe;
    QDateEdit* eAte;
    QCheckBox* eAutorizadas;
    QCheckBox* eCanceladas;
    QLineEdit* lCliente;
    QPushButton* btCliente;
    QComboBox* eVendedor;
    QPushButton* btConsultar;
    QToolButton* btNFCe;
    // The list.
    DBGrid* eGrade;
    MemTable* tbNFCe;
    MemTableModel* gradeModel;
    // Footer.
    QLabel* eQtd;
    QLabel* lAut;
    QLabel* lCan;
    QLabel* lDen;
    // List menu: made when first shown (NFCeMenu).
    QMenu* pmNFCE = nullptr;
    QMenu* NFCeMenu();
    QAction* Abrir1;
    QAction* Enviar1;
    QAction* Cancelar1;
    QAction* Imprimir1;
    QAction* StatusdoServico1;
    QAction* Configuraes1;
    QAction* Relatorio1;
    // The list report.
    std::unique_ptr<Report> frxReport1;

    // Opens a file with the desktop's viewer without waiting, and tells `reply` how it went
    // (from `context`'s event loop); tests put their own in.
    static void (*OpenDocument)(const QString& path, QObject* context, process::OpenReply reply);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormClose();
    void CreateTable();
    TDFeIssuer* CurrentIssuer() const;
    // A field of the grid's current row as text (empty without rows).
    QString RowText(const QString& field);
    TDateTime RowDate();

    // The objects the drop-down items carry.
    std::vector<std::unique_ptr<TDFeIssuer>> issuers_;
    std::vector<std::unique_ptr<TSaler>> salers_;
    std::set<QWidget*> calendarsWatched_;  // the date pickers' calendar popups
};
