#pragma once
// A payment manager that answers through the exchange folders, as the file-exchange managers
// do: it takes the request file, writes the status file and, for the operations that have
// one, the response file. Tests drive it one step between polls; the separate-process peer
// (SimuladorGPMain.cpp) runs the same steps in a loop.
#include <QByteArray>
#include <QList>
#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <map>

class SimuladorGP {
public:
    // Local paths of the manager's files.
    SimuladorGP(QString req, QString resp, QString sts);

    // What the manager answers to a request: field key -> value. Empty means no response file.
    using Resposta = std::map<QString, QString>;
    using Roteiro = std::function<Resposta(const Resposta& pedido)>;
    void setRoteiro(Roteiro r) { roteiro_ = std::move(r); }

    bool ativo = true;
    // Echo a different identifier in the status file.
    bool statusComOutroId = false;
    // Before the right response, leave one of an earlier request (another identifier).
    bool respostaAntigaPrimeiro = false;

    // The ledger, when set: one line a deed, appended as it is done: "CRT nsu", "ADM nsu" or
    // "PRE nsu" for every transaction approved, "CNC nsu -> new" for every cancellation of nsu
    // approved as the transaction new ("CNC nsu" when it was not answered), and "CNF nsu" or
    // "NCN nsu" for every confirmation and undoing received.
    QString livro;
    // Milliseconds (real time) between the status and the response file.
    int atrasoRespostaMs = 0;
    // When above 0, the response file first appears with half its text, and is finished this
    // many milliseconds later.
    int respostaPartidaMs = 0;

    // When above 0, the response numbered so (from 1, in the order given) is held back and
    // written just before the status of the next ATV, as a manager that answers late does when
    // the point of sale asks again.
    int respostaAntesDoATV = 0;

    // Handles a waiting request, if any; true when one was handled.
    bool passo();
    QList<Resposta> pedidos;  // every request seen, in order

    static Resposta ler(const QByteArray& text);
    static QByteArray texto(const Resposta& fields);
    // The approval of a card payment, with a two-line voucher in both copies.
    static Resposta aprovada(const Resposta& pedido, const QString& nsu);

private:
    void gravar(const QString& path, const QByteArray& text);
    QString req_, resp_, sts_;
    Roteiro roteiro_;
    Resposta pendente_;
    QElapsedTimer relogio_;
    // A response whose time has not come yet, and the rest of one written in half.
    QByteArray adiada_, resto_;
    // The response held for the next ATV.
    QByteArray paraATV_;
    int respostas_ = 0;
    qint64 quando_ = 0;
};
