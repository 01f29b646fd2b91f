#pragma once
// The document list of a document component: loads authorised NF-e/NFC-e XML, plain or wrapped
// with its protocol, several to a text, and prints them through the linked DANFE component.
#include <QString>
#include <memory>
#include <vector>

class TNFe;
class TNFeR;
struct DocumentoXML;
class TTulkNFe;
class TConfiguracoesNFe;
class QObject;

class NotaFiscal {
public:
    explicit NotaFiscal(TTulkNFe& owner);
    ~NotaFiscal();
    NotaFiscal(const NotaFiscal&) = delete;
    NotaFiscal& operator=(const NotaFiscal&) = delete;

    TNFe& NFe() const { return *FNFe; }

    // Reads one document text into the model; a document that cannot be read raises.
    bool LerXML(const QString& AXML);

    const QString& XMLAssinado() const;
    const QString& XML() const { return XMLOriginal(); }
    void setXML(const QString& value) { LerXML(value); }
    const QString& XMLOriginal() const;
    // Stores the text in its 8-bit UTF-8 form without reading it.
    void setXMLOriginal(const QString& value);
    const QString& NomeArq() const { return FNomeArq; }
    void setNomeArq(const QString& value) { FNomeArq = value; }

private:
    std::unique_ptr<TNFe> FNFe;
    std::unique_ptr<TNFeR> FNFeR;
    TConfiguracoesNFe& FConfiguracoes;
    friend class TNotasFiscais;
    // Reads a document cut from a loaded text; its kept original is built when first asked for.
    void lerDocumento(DocumentoXML&& documento);
    void lerTexto(QByteArray texto);
    void construirOriginal() const;

    mutable QString FXMLAssinado;
    mutable QString FXMLOriginal;
    // The UTF-8 bytes the kept original is still to be built from, and where they lie.
    mutable QByteArray FOriginalUTF8;
    qsizetype FOriginalInicio = 0;
    qsizetype FOriginalTamanho = 0;
    QString FNomeArq;
};

class TNotasFiscais {
public:
    // The owner must be a TTulkNFe.
    explicit TNotasFiscais(QObject* AOwner);
    ~TNotasFiscais();
    TNotasFiscais(const TNotasFiscais&) = delete;
    TNotasFiscais& operator=(const TNotasFiscais&) = delete;

    TTulkNFe& TulkNFe() const { return FTulkNFe; }

    int Count() const { return static_cast<int>(FItems.size()); }
    void Clear() { FItems.clear(); }
    NotaFiscal& Add();
    // Raises EListError outside 0 .. Count - 1.
    NotaFiscal& GetItem(int Index) const;
    NotaFiscal& operator[](int Index) const { return GetItem(Index); }
    NotaFiscal& Items(int Index) const { return GetItem(Index); }

    // True when the list holds at least one document afterwards. Regenerating the XML from
    // the model (AGerarNFe) needs a layout writer this system does not have: true raises.
    bool LoadFromFile(const QString& CaminhoArquivo, bool AGerarNFe = false);
    bool LoadFromString(const QString& AXMLString, bool AGerarNFe = false);

    // Prints every document through the linked DANFE component.
    void Imprimir();

private:
    // Cuts the ANSI bytes of a text into documents and reads each.
    void carregar(const QByteArray& texto);

    TTulkNFe& FTulkNFe;
    TConfiguracoesNFe& FConfiguracoes;
    std::vector<std::unique_ptr<NotaFiscal>> FItems;
};
