/*
 * Plays the payment manager's side of the file exchange: it takes a request file, writes a status
 * file, and answers with whatever the script function returns. Each call of passo does at most one
 * step, so the caller has to keep polling. Answers can be delayed, split in two, preceded by an
 * outdated one or held until the next ATV, and that state lives in members between calls.
 * Confirmations, undos, cancellations and approvals go to a ledger that tests compare with what
 * the client did.
 */
#include "SimuladorGP.h"

#include <QFile>

#include <cstdio>
#include <utility>

SimuladorGP::SimuladorGP(QString req, QString resp, QString sts)
    : req_(std::move(req)), resp_(std::move(resp)), sts_(std::move(sts)) {
    relogio_.start();
}

// Splits at the first " = " only, so a value may contain that text itself. Lines without it, or
// with nothing before it, are dropped, and a repeated key keeps its last value.
SimuladorGP::Resposta SimuladorGP::ler(const QByteArray& text) {
    Resposta r;
    for (const QByteArray& line : text.split('\n')) {
        const QByteArray l = line.endsWith('\r') ? line.chopped(1) : line;
        const qsizetype p = l.indexOf(" = ");
        if (p > 0) r[QString::fromLatin1(l.left(p))] = QString::fromLatin1(l.mid(p + 3));
    }
    return r;
}

QByteArray SimuladorGP::texto(const Resposta& fields) {
    QByteArray t;
    for (const auto& [k, v] : fields) t += k.toLatin1() + " = " + v.toLatin1() + "\r\n";
    return t;
}

// The request must carry 000-000 and 001-000, since at() throws without them; the document and
// amount fields are copied only when present.
SimuladorGP::Resposta SimuladorGP::aprovada(const Resposta& pedido, const QString& nsu) {
    Resposta r{{"000-000", pedido.at("000-000")}, {"001-000", pedido.at("001-000")},
               {"009-000", "0"},                  {"010-000", "REDECARD"},
               {"011-000", "10"},                 {"012-000", nsu},
               {"013-000", "AUT123"},             {"027-000", "FIN" + nsu},
               {"028-000", "2"},                  {"029-001", "\"COMPROVANTE\""},
               {"029-002", "\"NSU " + nsu + "\""}, {"999-999", "0"}};
    if (pedido.count("002-000")) r["002-000"] = pedido.at("002-000");
    if (pedido.count("003-000")) r["003-000"] = pedido.at("003-000");
    return r;
}

void SimuladorGP::gravar(const QString& path, const QByteArray& text) {
    // Written aside and moved in, so the client never reads half a file.
    const QString tmp = path + QStringLiteral(".sim");
    QFile f(tmp);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    f.write(text);
    // Closed before the rename, so buffered bytes are written out before the file appears under
    // its final name.
    f.close();
    std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(path).constData());
}

namespace {
// Appends, because the test fixture writes its own "==" run markers into the same ledger. An empty
// path turns the ledger off.
void anotar(const QString& livro, const QString& linha) {
    if (livro.isEmpty()) return;
    QFile f(livro);
    if (f.open(QIODevice::WriteOnly | QIODevice::Append)) f.write(linha.toLatin1() + "\n");
}
QString campo(const SimuladorGP::Resposta& r, const char* chave) {
    const auto i = r.find(QString::fromLatin1(chave));
    return i == r.end() ? QString() : i->second;
}
}  // namespace

// Returns true when something was done or an answer is still waiting for its time, and false when
// inactive or without a readable request. Held answers come before new requests, so a request that
// arrives meanwhile stays on disk until they are out.
bool SimuladorGP::passo() {
    if (!ativo) return false;
    if (!adiada_.isEmpty() || !resto_.isEmpty()) {
        if (relogio_.elapsed() < quando_) return true;
        if (!resto_.isEmpty()) {
            // The end of a response written in place, as a manager that writes slowly leaves it.
            QFile f(resp_);
            if (f.open(QIODevice::WriteOnly | QIODevice::Append)) f.write(resto_);
            resto_.clear();
            return true;
        }
        const QByteArray texto = std::exchange(adiada_, QByteArray());
        // The first half is written straight to the final path, so the client can see an
        // incomplete file. A text of 101 bytes is written as 50, then 51 once respostaPartidaMs
        // has passed.
        if (respostaPartidaMs > 0) {
            QFile f(resp_);
            if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(texto.left(texto.size() / 2));
            resto_ = texto.mid(texto.size() / 2);
            quando_ = relogio_.elapsed() + respostaPartidaMs;
        } else {
            gravar(resp_, texto);
        }
        return true;
    }
    // The true answer follows the outdated one only after the client has removed that file;
    // otherwise it would overwrite it unread.
    if (!pendente_.empty() && !QFile::exists(resp_)) {
        gravar(resp_, texto(pendente_));
        pendente_.clear();
        return true;
    }
    if (!QFile::exists(req_)) return false;
    QFile f(req_);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const Resposta pedido = ler(f.readAll());
    f.close();
    // Removed before anything is answered, so the next call cannot take the same request twice.
    QFile::remove(req_);
    pedidos << pedido;
    const QString header = pedido.count("000-000") ? pedido.at("000-000") : QString();
    QString id = pedido.count("001-000") ? pedido.at("001-000") : QString();
    // Gives a status that does not match the request: ID 41 is acknowledged as 42.
    if (statusComOutroId) id = QString::number(id.toInt() + 1);
    // The held answer goes out before the ATV status, so it is already there when the client sees
    // that status.
    if (header == QLatin1String("ATV") && !paraATV_.isEmpty()) gravar(resp_, std::exchange(paraATV_, QByteArray()));
    gravar(sts_, texto({{"000-000", header}, {"001-000", id}, {"999-999", "0"}}));
    if (header == QLatin1String("CNF") || header == QLatin1String("NCN"))
        anotar(livro, header + QLatin1Char(' ') + campo(pedido, "012-000"));
    if (header == QLatin1String("ATV") || header == QLatin1String("CNF") || header == QLatin1String("NCN"))
        return true;
    // An empty response, also the result when no script is set, means the manager acknowledges the
    // request but never answers.
    Resposta resposta = roteiro_ ? roteiro_(pedido) : Resposta();
    const bool aprovou = !resposta.empty() && campo(resposta, "009-000") == QLatin1String("0");
    // A cancellation is noted even when refused, as "CNC 12"; an approved one adds its own number,
    // as "CNC 12 -> 15". Other operations are noted only when approved. This happens before the
    // answer is written or held, so the ledger has approvals the client never got to read.
    if (header == QLatin1String("CNC"))
        anotar(livro, QStringLiteral("CNC ") + campo(pedido, "012-000") +
                          (aprovou ? QStringLiteral(" -> ") + campo(resposta, "012-000") : QString()));
    else if (aprovou)
        anotar(livro, header + QLatin1Char(' ') + campo(resposta, "012-000"));
    if (resposta.empty()) return true;
    // Counts only non-empty answers, starting at 1: with respostaAntesDoATV at 2, the second is
    // held back.
    if (++respostas_ == respostaAntesDoATV) {
        paraATV_ = texto(resposta);
        return true;
    }
    // A split without a delay also passes through here: quando_ is then already due, and the next
    // call writes the first half.
    if (atrasoRespostaMs > 0 || respostaPartidaMs > 0) {
        adiada_ = texto(resposta);
        quando_ = relogio_.elapsed() + atrasoRespostaMs;
        return true;
    }
    if (respostaAntigaPrimeiro) {
        Resposta antiga = resposta;
        // An ID 7 lower makes the answer look like one to an earlier request: 50 becomes 43. The
        // flag is cleared below, so this happens once.
        antiga["001-000"] = QString::number(resposta["001-000"].toInt() - 7);
        gravar(resp_, texto(antiga));
        respostaAntigaPrimeiro = false;
        pendente_ = resposta;
        return true;
    }
    gravar(resp_, texto(resposta));
    return true;
}
