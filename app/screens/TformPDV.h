#pragma once
#include "app/backend/Customer.h"
#include "app/backend/DFeClasses.h"

#include <QDialog>
#include <QLabel>
#include <memory>
#include <optional>
#include <vector>

class MemTable;
class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class TEFAdapter;
struct TJournalEntry;
struct TJournalWrite;
struct TJournalSale;
struct TSaleFacts;

// Opens the sale screen modally for the issuer, its display reading "CAIXA LIVRE" and its TEF
// label the TEF setting; the screen frees itself when it closes.
void ShowSaleScreen(const TDFeIssuer& issuer, QWidget* parent);

// A label of the key list that runs its action when clicked.
class TClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// The sale screen: items typed or taken from pre-sales, salesperson and customer, closing with
// the next NFC-e number, payments, and the NFC-e issued by the DFe service. One sale follows
// another until the operator leaves. Opened modally for one issuer; frees itself when closed.
class TformPDV : public QDialog {
    Q_OBJECT
public:
    explicit TformPDV(const TDFeIssuer& issuer, QWidget* parent = nullptr);
    ~TformPDV() override;

    // Item entry. The code is a product id or a barcode of up to 14 digits.
    TDFeProduct GetProduct(qint64 productId, int quantity, double price);
    static double ItemTotal(int quantity, double price);
    // Digits and "," of the text read as a number; no digit raises EConvertError.
    static double TextToValue(const QString& text);
    void AddItem(const TDFeProduct& product);
    void ResetSale();

    // The actions of the keys.
    void ImportPreSale();     // F2
    void CloseSale();         // F3
    void CancelSale();        // F4
    void IdentifySaler();     // F5
    void IdentifyCustomer();  // F6
    void ServiceStatus();     // F7
    int GetNFCeNumber();

    // Payments and the issue.
    void LoadCardFlags();
    void AddPayment(const QString& autorizacao, const QString& rede, int parcelas, double amount);
    bool CardPayment(double amount);
    int IssueNFCe();
    void PrintNFCe(const QString& key);
    void PrepareTEF();
    void DoTEFResponse(TEFAdapter& sender, const QString& message);
    void DoTEFMessageOp(TEFAdapter& sender, const QString& message);
    void DoTEFMessageCli(TEFAdapter& sender, const QString& message);

    // The sale state, as the tests and the payment side read it.
    const std::vector<TDFeProduct>& SaleProducts() const { return saleProducts_; }
    double SaleTotal() const { return saleTotal_; }
    double AmountDue() const { return amountDue_; }
    int NFCeNumber() const { return nfceNumber_; }
    int CounterRecordId() const { return counterRecordId_; }
    int SalerId() const { return salerId_; }
    const TCustomer& SaleCustomer() const { return *saleCustomer_; }
    const QStringList& PreSaleIds() const { return preSaleIds_; }
    bool SaleOpen() const { return saleOpen_; }
    bool NFCeIssued() const { return nfceIssued_; }
    const QString& LastNFCeKey() const { return lastNFCeKey_; }
    const QString& AcquirerCNPJ() const { return acquirerCNPJ_; }
    const QString& Observation() const { return observation_; }
    MemTable* tbPagamentos;

    // Header and right pane.
    QLabel* eDisplay;
    QPlainTextEdit* eCupom;
    QWidget* pRight;
    QLabel* eItens;
    QLabel* eMsn;
    QLabel* eTEF;
    QLabel* lVendedor;
    QLabel* lCliente;
    QMenu* pmMenu;
    QAction* mnStatus;
    QAction* mnTEFAdm;
    QAction* mnVendedor;
    QAction* mnCliente;
    QAction* mnSair;

    // Item panel.
    QWidget* pVenda;
    QLineEdit* eCodigo;
    QLineEdit* ePreco;
    QLineEdit* eQuantidade;
    QLineEdit* eTotalCupom;
    QLineEdit* eTotalItem;
    std::vector<TClickLabel*> keyLabels;

    // Payment panel.
    QWidget* pPagamento;
    QComboBox* ePagamento;
    QComboBox* eBandeira;
    QLineEdit* eValor;
    QPushButton* btObs;
    QPushButton* btCancelar;
    QTableView* ePagamentos;

    // Message panel.
    QWidget* pMensagem;
    QPlainTextEdit* eMemo;
    QPushButton* btMail;
    QPushButton* btPrint;
    QPushButton* btClose;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildLayout();
    QWidget* BuildPaymentPanel();
    QWidget* BuildMessagePanel();
    bool FormKeyDown(int key);
    void AskToLeave();
    void TEFAdministration();

    void eCodigoExit();
    void eQuantidadeExit();
    void ePrecoExit();
    void eTotalItemEnter();
    void ePagamentoExit();
    void ePagamentoEnter();
    bool eValorExit();
    void eValorEnter();
    void btObsClick();
    void btCancelarClick();
    void btMailClick();
    void btPrintClick();
    void btCloseClick();
    void ShowPaymentPanel();
    // A button's action, then the keyboard where the operator's next key belongs.
    void ButtonClick(void (TformPDV::*action)());
    void FocusNextKey();
    // A sale with products whose NFC-e is not authorised yet: F3 and F4 act on it.
    bool SaleToPay() const { return saleOpen_ && !nfceIssued_; }
    void HidePanels();
    void ClearItemFields();

    bool CardMeans() const;
    bool CustomerIdentified() const;
    double PaidSoFar() const;
    bool HasCardPayments() const;
    bool ConfirmDroppingCardPayments();
    int IssueOnce(bool& nextNumber);
    void FillIssueParam(TDFeParam& param) const;
    void RecordThisSale(TJournalEntry& entry, const std::vector<TJournalEntry>& tries, const TDFeBasicResponse& reply);
    enum class TakenNumber { ThisSale, NextNumber, Stay };
    TakenNumber SettleTakenNumber(TDFeBasicResponse& reply, std::vector<TJournalEntry>& tries, std::optional<size_t> own);
    std::optional<TSaleFacts> HeldDocument(const TDFeBasicResponse& reply) const;
    std::optional<size_t> WhoseDocumentIs(const TSaleFacts& document, const TDFeBasicResponse& reply,
                                          const std::vector<TJournalEntry>& tries, std::optional<size_t> own);
    void RecordEarlierSale(TJournalEntry earlier, TDFeBasicResponse reply);
    // True when the operator said no try issued the number: they leave the journal.
    bool SettleUnnamed(std::vector<TJournalEntry>& tries);
    void DiscardTakenNumber(const std::vector<TJournalEntry>& tries, int number);
    bool ConfirmNextNumber(int number);
    bool NumberUncertain() const;
    // This sale's own try of its number may have been issued: the sale cannot change.
    bool SaleLocked() const;
    // Tells the operator why the sale cannot change, and what to do; true when it cannot.
    bool RefuseChangeOfLockedSale();
    void ReviewJournal();
    void SendJournalWrites();
    TJournalSale SaleOfOlderEntry(const TJournalEntry& entry) const;
    bool KeyRecordedElsewhere(const TDFeBasicResponse& reply) const;
    void NextNFCeNumber();
    void OfferMail(const QString& key);

    TDFeIssuer issuer_;
    std::vector<TDFeProduct> saleProducts_;
    std::unique_ptr<TDFeProduct> currentProduct_;
    double saleTotal_ = 0;
    double amountDue_ = 0;
    int nfceNumber_ = 0;
    int counterRecordId_ = 0;
    int salerId_ = 0;
    std::unique_ptr<TCustomer> saleCustomer_;
    QStringList preSaleIds_;
    int itemCounter_ = 0;
    QString observation_;
    bool saleOpen_ = false;
    bool nfceIssued_ = false;
    QString lastNFCeKey_;
    QString acquirerCNPJ_;
    std::vector<std::unique_ptr<TCreditCardFlag>> cardFlags_;
    // The journal entry of this sale's last try whose answer is unknown.
    QString saleJournalFile_;
    // The highest number the operator said no try issued; the next sale's number follows it.
    int settledNumber_ = 0;
    bool closing_ = false;
    bool clearingFields_ = false;
};
