/*
 * Checks how the TEF component settles transactions that an earlier run left open, and in what
 * order it saves its backups and requests. Most tests plant backup files or a leftover response
 * file, call `Inicializar`, and compare the requests the simulated manager received (`acoes`), the
 * operator's messages and the backups still on disk. Failures come from file layers swapped in
 * through `tef::setFileSystem`, or from switching the simulator off. A restart is played by
 * `tef.reset()` or `DesInicializar` followed by a new start, so what the second start knows must
 * come from the files. `sim->pedidos` and `mensagens` are cleared between phases so that each
 * check sees its own phase.
 */
#include "RecordingFiles.h"
#include "TefFixture.h"
#include "fiscal/util/TulkUtil.h"

class Pendentes : public TefFixture {
protected:
    void SetUp() override {
        TefFixture::SetUp();
        // The approval repeats the request's 012-000, so the answer to "CNC N1" is again N1 and
        // its confirmation shows up as "CNF N1". A request without that field, such as a new
        // payment, gets "1", which is why fresh cards appear as "CNF 1" or "NCN 1" in the tests
        // below.
        sim->setRoteiro([](const SimuladorGP::Resposta& p) { return SimuladorGP::aprovada(p, p.count("012-000") ? p.at("012-000") : "1"); });
    }
};

TEST_F(Pendentes, NothingToRecoverCancelsNothing) {
    // -1 tells a handler that never ran apart from one that was given an empty list.
    int chamadas = 0, itens = -1;
    tef->OnDepoisCancelarTransacoes = [&](TTulkTEFDRespostasPendentes& l) {
        ++chamadas;
        itens = l.Count();
    };
    tef->Inicializar(gpTefDial);
    EXPECT_EQ(chamadas, 1);
    EXPECT_EQ(itens, 0);
    EXPECT_TRUE(mensagens.isEmpty());
    EXPECT_TRUE(acoes().isEmpty());
}

// The last argument of `backup` says whether the payment was already confirmed. Unconfirmed 4 and
// 2 are undone first, newest first, by NCN; confirmed 1 and 3 then need a real cancellation, CNC,
// in ascending order. The CHQ backup goes last, with an NCN although it is marked confirmed.
TEST_F(Pendentes, UnconfirmedFirstNewestFirstThenConfirmedInOrder) {
    backup(1, "CRT", "N1", true);
    backup(2, "CRT", "N2", false);
    backup(3, "CRT", "N3", true);
    backup(4, "CRT", "N4", false);
    backup(5, "CHQ", "N5", true);
    tef->Inicializar(gpTefDial);
    // A cancellation with a voucher prints it as a report and is then confirmed.
    EXPECT_EQ(acoes(), (QStringList{"NCN N4", "NCN N2", "CNC N1", "CNF N1", "CNC N3", "CNF N3", "NCN N5"}));
    EXPECT_TRUE(backups().isEmpty());
}

// Two files can hold the same transaction. One NCN settles both, and both files must go, or the
// next start would find N1 again.
TEST_F(Pendentes, SameTransactionTwiceIsUndoneOnce) {
    backup(1, "CRT", "N1", false);
    backup(2, "CRT", "N1", false);
    tef->Inicializar(gpTefDial);
    EXPECT_EQ(acoes(), QStringList{"NCN N1"});
    EXPECT_TRUE(backups().isEmpty());
}

TEST_F(Pendentes, LeftoverRefusedResponseIsOnlyDeleted) {
    // Both are values of 009-000 other than the "0" of an approval, one of them not even a number.
    // Nothing was approved, so there is nothing to undo at the manager.
    for (const char* status : {"ff", "101"}) {
        writeFile("TEF_DIAL/resp/intpos.001",
                  QByteArray("000-000 = CRT\r\n001-000 = 1\r\n009-000 = ") + status + "\r\n999-999 = 0\r\n");
        tef->Inicializar(gpTefDial);
        EXPECT_TRUE(acoes().isEmpty()) << status;
        EXPECT_FALSE(existe("TEF_DIAL/resp/intpos.001"));
        // Ends the session so that the second status also goes through a complete start.
        tef->DesInicializar(gpTefDial);
    }
}

TEST_F(Pendentes, RefusedCancellationOfAConfirmedPaymentKeepsTheBackup) {
    backup(1, "CRT", "N1", true);
    // Replaces the approving script from `SetUp`: the answer repeats the request's 000-000 and
    // 001-000 but refuses with 009-000 = 12. The CNC goes out three times and, still refused,
    // leaves the backup as the record that N1 is not settled.
    sim->setRoteiro([](const SimuladorGP::Resposta& p) {
        return SimuladorGP::Resposta{{"000-000", p.at("000-000")}, {"001-000", p.at("001-000")},
                                     {"009-000", "12"}, {"999-999", "0"}};
    });
    tef->Inicializar(gpTefDial);
    EXPECT_EQ(acoes(), (QStringList{"CNC N1", "CNC N1", "CNC N1"}));
    EXPECT_EQ(backups(), QStringList{"Tulk_TEF_DIAL_001.tef"});
}

// An undo that cannot be delivered must not cost the backup, since it is what the next start works
// from. It must not block the start either: the manager still counts as initialized.
TEST_F(Pendentes, ManagerDownLeavesTheBackupForTheNextStart) {
    backup(1, "CRT", "N1", false);
    sim->ativo = false;
    tef->Inicializar(gpTefDial);
    EXPECT_EQ(backups(), QStringList{"Tulk_TEF_DIAL_001.tef"});
    EXPECT_TRUE(tef->Inicializado(gpTefDial));
}

TEST_F(Pendentes, BackupNamesFillTheFirstGap) {
    // The start comes before the backups are planted; otherwise it would recover them and delete
    // the files, and there would be no gap to fill.
    tef->Inicializar(gpTefDial);
    backup(1, "CRT", "N1", false);
    backup(3, "CRT", "N3", false);
    // Group 0, item 0 becomes the line "000-000 = CRT", which the saved file must begin with. With
    // 001 and 003 taken, the copy gets 002, and the response remembers that name as its backup.
    tef->Resp().Conteudo().GravaInformacao(0, 0, QStringLiteral("CRT"));
    const QString nome = tef->TEF().CopiarResposta();
    EXPECT_EQ(nome, path("TEF") + QStringLiteral("\\Tulk_TEF_DIAL_002.tef"));
    EXPECT_TRUE(readFile("TEF/Tulk_TEF_DIAL_002.tef").startsWith("000-000 = CRT\r\n"));
    EXPECT_EQ(tef->Resp().ArqBackup(), nome);
}

TEST_F(Pendentes, SecondCardConfirmsTheFirstWhenSeveralCardsPay) {
    tef->setMultiplosCartoes(true);
    tef->Inicializar(gpTefDial);
    ASSERT_TRUE(tef->CRT(20.0, "01", "5"));
    ASSERT_TRUE(tef->CRT(30.0, "01", "5"));
    EXPECT_EQ(acoes(), (QStringList{"CRT ", "CNF 1", "CRT "}));
    // The first card's backup now says it was confirmed.
    TTulkTEFDRespTXT primeiro;
    // Reads the backup from disk into a fresh object, so the confirmation is checked in the file
    // that a restart would find and not in the list in memory.
    primeiro.LeArquivo(tef->RespostasPendentes().Objects(0)->ArqBackup());
    EXPECT_TRUE(primeiro.CNFEnviado());
    EXPECT_DOUBLE_EQ(tef->RespostasPendentes().SaldoRestante(), 0.0);
}

// Refuses the first deletion of an existing backup and lets later ones through. The order of the
// conditions matters: `falhas` moves only when the name is a backup that exists, so a delete of a
// missing file does not use up the failure.
class BackupDeletedOnSecondTry : public tef::FileSystem {
public:
    bool remove(const QString& name) override {
        if (name.contains(QLatin1String("Tulk_")) && exists(name) && falhas++ == 0) return false;
        return FileSystem::remove(name);
    }
    int falhas = 0;
};

// With this `estado` and confirmation before the vouchers, the unconfirmed N1 is confirmed at the
// start instead of undone. Its file survives the first deletion, yet N1 must be confirmed once and
// stand once in the list given to the handler, and a later deletion must still remove the file.
TEST_F(Pendentes, RecoveredBackupThatResistsDeletionIsConfirmedOnce) {
    backup(1, "CRT", "N1", false);
    estado = QStringLiteral("L");
    tef->ConfirmarAntesDosComprovantes = true;
    int itens = -1;
    tef->OnDepoisConfirmarTransacoes = [&](TTulkTEFDRespostasPendentes& l) { itens = l.Count(); };
    BackupDeletedOnSecondTry files;
    tef::setFileSystem(&files);
    tef->Inicializar(gpTefDial);
    EXPECT_EQ(acoes(), QStringList{"CNF N1"});
    EXPECT_EQ(itens, 1);
    EXPECT_EQ(mensagens.last().second, QStringLiteral("Transação TEF efetuada.\r\nFavor reimprimir último Cupom.\r\n"
                                                      "NSU: N1\r\n\r\n(Para Cielo utilizar os 6 últimos dígitos.)"));
    EXPECT_TRUE(backups().isEmpty());
}

// A write that stops halfway, as a crash in the middle of it would leave the file.
class WriteCutShort : public tef::FileSystem {
public:
    void write(const QString& name, const QByteArray& bytes) override {
        if (!name.contains(QLatin1String("Tulk_"))) return FileSystem::write(name, bytes);
        FileSystem::write(name, bytes.left(bytes.size() / 2));
        // An exception, unlike a real crash, lets the callers clean up and undo. What a real crash
        // leaves is planted by hand at the end of the test below.
        throw EWriteError(QStringLiteral("interrompido"));
    }
};

TEST_F(Pendentes, ABackupWriteCutShortLeavesTheLastWholeBackup) {
    tef->setMultiplosCartoes(true);
    tef->Inicializar(gpTefDial);
    ASSERT_TRUE(tef->CRT(20.0, "01", "5"));
    // The reference for the comparison after the failed rewrite. Saves go to a .tmp name that then
    // replaces the backup, so the cut hits the temporary and these bytes must stay untouched.
    const QByteArray inteiro = readFile("TEF/Tulk_TEF_DIAL_001.tef");
    WriteCutShort files;
    tef::setFileSystem(&files);
    // The second card first rewrites the first one's backup as confirmed.
    EXPECT_THROW(tef->CRT(30.0, "01", "5"), EWriteError);
    EXPECT_EQ(readFile("TEF/Tulk_TEF_DIAL_001.tef"), inteiro);
    EXPECT_EQ(QDir(path("TEF")).entryList(QDir::Files), QStringList{"Tulk_TEF_DIAL_001.tef"});

    // A first backup cut short leaves none: the payment is undone at once from its response.
    tef->CancelarTransacoesPendentes();
    // Forgets the requests of the first card and of its cancellation, so that the list below holds
    // just the new payment and its undoing.
    sim->pedidos.clear();
    EXPECT_THROW(tef->CRT(30.0, "01", "5"), EWriteError);
    EXPECT_EQ(acoes(), (QStringList{"CRT ", "NCN 1"}));
    EXPECT_TRUE(QDir(path("TEF")).entryList(QDir::Files).isEmpty());

    // What a crash leaves of a save, its temporary file, goes at the next start.
    writeFile("TEF/Tulk_TEF_DIAL_001.tef.tmp", "000-000 = C");
    // Drops the failing layer, so the coming start works on the disk without cut writes.
    tef::setFileSystem(nullptr);
    tef->DesInicializar(gpTefDial);
    tef->Inicializar(gpTefDial);
    EXPECT_TRUE(QDir(path("TEF")).entryList(QDir::Files).isEmpty());
}

TEST_F(Pendentes, BackupsAndRequestsReachTheDiskBeforeTheyCount) {
    tef->Inicializar(gpTefDial);
    RecordingFiles files;
    tef::setFileSystem(&files);
    ASSERT_TRUE(tef->CRT(20.0, "01", "5"));
    const QStringList backup{"write Tulk_TEF_DIAL_001.tef.tmp", "flush Tulk_TEF_DIAL_001.tef.tmp",
                             "replace Tulk_TEF_DIAL_001.tef.tmp Tulk_TEF_DIAL_001.tef", "folder Tulk_TEF_DIAL_001.tef"};
    // The save must be the last thing the payment does on disk: temporary written, flushed, moved
    // over the final name, then the folder. A flush after the replace could leave the final name
    // on a file whose content is not yet on the disk.
    EXPECT_EQ(files.log.mid(files.log.size() - 4), backup);
    // The request file appears whole under its name, and that name is on the disk.
    const qsizetype r = files.log.lastIndexOf("rename intpos.tmp intpos.001");
    // `lastIndexOf` gives -1 when no request was moved, and the slice below needs the two entries
    // before the rename.
    ASSERT_GE(r, 2);
    EXPECT_EQ(files.log.mid(r - 2, 4),
              (QStringList{"write intpos.tmp", "flush intpos.tmp", "rename intpos.tmp intpos.001", "folder intpos.001"}));
}

// A backup that cannot be deleted or rewritten stands for a crash right after the last request
// went out: the files stay as they were at that moment.
class BackupsFrozen : public tef::FileSystem {
public:
    bool remove(const QString& name) override {
        // Covers the backups and the response file, but not a .tmp name, which can still be
        // deleted. `!exists(name)` reports success when there was nothing to delete and failure
        // when the file stays.
        if (congelarRemocao && (name.endsWith(QLatin1String(".tef")) || name.endsWith(QLatin1String("resp\\intpos.001"))))
            return !exists(name);
        return FileSystem::remove(name);
    }
    bool replace(const QString& from, const QString& to) override {
        // The counter moves only for targets in the backup folder. With `marcas` = 1 the first
        // save sees 1 and passes, and the second sees 0 and fails.
        if (to.contains(QLatin1String("Tulk_")) && marcas-- <= 0) return false;
        return FileSystem::replace(from, to);
    }
    bool congelarRemocao = true;
    int marcas = 1000;  // how many backup saves still succeed
};

// The notice for a payment with NSU 1, the number the script in `SetUp` gives to a new card.
const QString kReimprimir = QStringLiteral("Transação TEF efetuada.\r\nFavor reimprimir último Cupom.\r\n"
                                           "NSU: 1\r\n\r\n(Para Cielo utilizar os 6 últimos dígitos.)");

TEST_F(Pendentes, AConfirmationThatMayHaveReachedTheManagerIsSentAgainNeverUndone) {
    struct Caso { bool confirmarAntes; const char* estadoNaVolta; };
    // Both confirmation modes, each with both values of `estado` at the restart. None may change
    // the outcome: once a CNF may have arrived, an NCN could undo a payment the manager holds as
    // confirmed, while a repeated CNF does no such harm.
    for (const Caso c : {Caso{false, "P"}, Caso{false, "L"}, Caso{true, "P"}, Caso{true, "L"}}) {
        SCOPED_TRACE(std::string(c.estadoNaVolta) + (c.confirmarAntes ? " antes" : " depois"));
        tef->ConfirmarAntesDosComprovantes = c.confirmarAntes;
        estado = QStringLiteral("P");
        tef->Inicializar(gpTefDial);
        ASSERT_TRUE(tef->CRT(50.0, "03", "9"));
        // Saves still succeed here and deletions do not, so the backup keeps the mark written for
        // the confirmation, as if the process had died before removing it.
        BackupsFrozen files;
        tef::setFileSystem(&files);
        tef->ConfirmarTransacoesPendentes();  // the CNF gets through, then the process dies
        ASSERT_EQ(backups(), QStringList{"Tulk_TEF_DIAL_001.tef"});
        tef::setFileSystem(nullptr);

        tef.reset();
        sim->pedidos.clear();
        mensagens.clear();
        criar();
        // Set again because `criar` built a new object and the setting belonged to the old one.
        tef->ConfirmarAntesDosComprovantes = c.confirmarAntes;
        estado = QString::fromLatin1(c.estadoNaVolta);
        tef->Inicializar(gpTefDial);
        EXPECT_EQ(acoes(), QStringList{"CNF 1"});
        ASSERT_FALSE(mensagens.isEmpty());
        EXPECT_EQ(mensagens.last().second, kReimprimir);
        EXPECT_TRUE(backups().isEmpty());
        tef->DesInicializar(gpTefDial);
    }
}

TEST_F(Pendentes, AnEarlierCardWhoseConfirmationMayHaveGoneOutIsConfirmedThenCancelled) {
    tef->setMultiplosCartoes(true);
    tef->Inicializar(gpTefDial);
    ASSERT_TRUE(tef->CRT(20.0, "01", "5"));
    BackupsFrozen files;
    files.congelarRemocao = false;
    files.marcas = 1;  // the mark is saved, the rewrite after the CNF is not
    tef::setFileSystem(&files);
    // The first save marks card 1, then CNF 1 goes out, and the second save fails. The error comes
    // before the second card's request, so CNF 1 is the last thing the manager received.
    EXPECT_THROW(tef->CRT(30.0, "01", "5"), EWriteError);
    tef::setFileSystem(nullptr);
    EXPECT_EQ(acoes().last(), "CNF 1");

    tef.reset();
    sim->pedidos.clear();
    criar();
    tef->Inicializar(gpTefDial);
    const QStringList a = acoes();
    ASSERT_GE(a.size(), 2);
    // The repeated CNF brings the payment to a known state, confirmed, and from there it can be
    // taken back only by a CNC. What follows these two requests is left open, apart from the NCN
    // that must not appear.
    EXPECT_EQ(a.mid(0, 2), (QStringList{"CNF 1", "CNC 1"}));
    EXPECT_FALSE(a.contains("NCN 1"));
    EXPECT_TRUE(backups().isEmpty());
}

TEST_F(Pendentes, AConfirmationGivenUpIsToldAtOnceAndConfirmedAtTheNextStart) {
    tef->Inicializar(gpTefDial);
    ASSERT_TRUE(tef->CRT(50.0, "03", "9"));
    // The manager goes away between the payment and its confirmation. The operator must hear of
    // the doubt at once, and the backup must stay for the next start to confirm.
    sim->ativo = false;
    tef->ConfirmarTransacoesPendentes();
    ASSERT_FALSE(mensagens.isEmpty());
    EXPECT_EQ(mensagens.last(), std::make_pair(opmOK, QStringLiteral("A confirmação da Transação TEF pode não ter chegado ao "
                                                                     "Gerenciador Padrão.\r\n\r\nRede: REDECARD\r\n"
                                                                     "NSU: 1\r\nValor: 50,00")));
    EXPECT_EQ(backups(), QStringList{"Tulk_TEF_DIAL_001.tef"});

    // Even with the receipt still open, the payment is confirmed, and the operator is told so.
    tef.reset();
    sim->ativo = true;
    sim->pedidos.clear();
    criar();
    tef->Inicializar(gpTefDial);
    EXPECT_EQ(acoes(), QStringList{"CNF 1"});
    EXPECT_EQ(mensagens.last().second, kReimprimir);
    EXPECT_TRUE(backups().isEmpty());
}

TEST_F(Pendentes, TheReprintNoticeListsOnlyTheConfirmationsThatGotThrough) {
    backup(1, "CRT", "N1", false);
    estado = QStringLiteral("L");
    tef->ConfirmarAntesDosComprovantes = true;
    sim->ativo = false;
    tef->Inicializar(gpTefDial);
    // Looks through all the messages, since a false reprint notice could come before the last one.
    for (const auto& m : mensagens) EXPECT_FALSE(m.second.startsWith(QStringLiteral("Transação TEF efetuada"))) << m.second.toStdString();
    ASSERT_FALSE(mensagens.isEmpty());
    EXPECT_TRUE(mensagens.last().second.startsWith(QStringLiteral("A confirmação da Transação TEF pode não ter chegado")));
    EXPECT_TRUE(mensagens.last().second.contains(QStringLiteral("NSU: N1")));
    EXPECT_EQ(backups(), QStringList{"Tulk_TEF_DIAL_001.tef"});
}

TEST_F(Pendentes, ALeftoverResponseWithNoBackupIsUndoneBeforeTheRequestsThatWouldDeleteIt) {
    backup(1, "CRT", "N1", true);
    // An approved payment, N9, that no backup describes. The cancellation of N1 gets its own
    // answer through this same file, so N9 has to be undone first or the data needed for its NCN
    // would be lost.
    writeFile("TEF_DIAL/resp/intpos.001",
              "000-000 = CRT\r\n001-000 = 9\r\n003-000 = 3000\r\n009-000 = 0\r\n010-000 = REDE\r\n012-000 = N9\r\n"
              "027-000 = FN9\r\n999-999 = 0\r\n");
    tef->Inicializar(gpTefDial);
    const QStringList a = acoes();
    ASSERT_FALSE(a.isEmpty());
    EXPECT_EQ(a.first(), "NCN N9");
    EXPECT_TRUE(a.contains("CNC N1"));
    EXPECT_TRUE(backups().isEmpty());
}

// What a crash in the middle of a report's backup leaves: the manager's approval in the
// response file and the backup's temporary. Whatever the printer and the confirmation mode, the
// start undoes it and tells the operator.
TEST_F(Pendentes, AnAdministrationKilledWhileSavingItsBackupIsUndoneAtTheNextStart) {
    // A payment with a whole backup, the same `estado` and confirmation before the vouchers would
    // be confirmed, as with N1 above. Here the backup was never completed, so both modes must undo
    // the report.
    for (const bool confirmarAntes : {false, true}) {
        SCOPED_TRACE(confirmarAntes);
        estado = QStringLiteral("L");
        writeFile("TEF_DIAL/resp/intpos.001",
                  "000-000 = ADM\r\n001-000 = 9\r\n009-000 = 0\r\n010-000 = REDE\r\n012-000 = A9\r\n027-000 = FA9\r\n"
                  "028-000 = 1\r\n029-001 = \"VIA\"\r\n999-999 = 0\r\n");
        // Cut in the middle of a field number. The NSU for the NCN can therefore come only from
        // the response file, and the temporary itself has to be gone after the start.
        writeFile("TEF/Tulk_TEF_DIAL_001.tef.tmp", "000-000 = ADM\r\n001-0");
        tef->ConfirmarAntesDosComprovantes = confirmarAntes;
        tef->Inicializar(gpTefDial);
        EXPECT_EQ(acoes(), QStringList{"NCN A9"});
        ASSERT_FALSE(mensagens.isEmpty());
        EXPECT_EQ(mensagens.last().second, QStringLiteral("Última Transação TEF foi cancelada\r\n\r\nRede: REDE\r\nNSU: A9\r\n"));
        EXPECT_TRUE(QDir(path("TEF")).entryList(QDir::Files).isEmpty());
        EXPECT_FALSE(existe("TEF_DIAL/resp/intpos.001"));
        tef->DesInicializar(gpTefDial);
        sim->pedidos.clear();
        mensagens.clear();
    }
}

// A report whose confirmation may have reached the manager is confirmed again at the start,
// never undone; a cancellation's report also settles the backup of the card it cancelled.
TEST_F(Pendentes, AReportWhoseConfirmationWasOnItsWayIsConfirmedAgain) {
    for (const bool confirmarAntes : {false, true}) {
        SCOPED_TRACE(confirmarAntes);
        estado = QStringLiteral("P");
        backup(1, "CRT", "N1", true);
        backup(2, "CNC", "N2", false);
        TTulkTEFDArquivo c;
        c.LeArquivo(path("TEF/Tulk_TEF_DIAL_002.tef"));
        // Adds to the cancellation's backup the mark that its confirmation was on its way
        // (899-004), then the file and the NSU of the card it cancelled (899-006 and 899-007).
        c.GravaInformacao(899, 4, QStringLiteral("R"));
        c.GravaInformacao(899, 6, path("TEF") + QStringLiteral("\\Tulk_TEF_DIAL_001.tef"));
        c.GravaInformacao(899, 7, QStringLiteral("N1"));
        c.GravarArquivo(path("TEF/Tulk_TEF_DIAL_002.tef"));
        tef->ConfirmarAntesDosComprovantes = confirmarAntes;
        tef->Inicializar(gpTefDial);
        // N1 is confirmed and on its own would get a CNC. Because N2 names it as already
        // cancelled, its backup is deleted without a request, and no second cancellation goes out.
        EXPECT_EQ(acoes(), QStringList{"CNF N2"});
        EXPECT_TRUE(backups().isEmpty());
        // The word is cut short to match both of its endings.
        for (const auto& m : mensagens) EXPECT_FALSE(m.second.contains(QStringLiteral("cancelad"))) << m.second.toStdString();
        tef->DesInicializar(gpTefDial);
        sim->pedidos.clear();
        mensagens.clear();
    }
}

// A late answer that the manager is still writing when a start or the next request finds it is
// read again until whole, as in a wait, and then undone: its first half names no transaction.
TEST_F(Pendentes, ALateAnswerStillBeingWrittenIsReadWholeBeforeItIsSettled) {
    class Meia : public tef::FileSystem {
    public:
        bool read(const QString& name, QByteArray& bytes) override {
            const bool ok = FileSystem::read(name, bytes);
            // Counts down only on successful reads of the response file. The file stays whole on
            // disk; just the bytes handed back end before 012-000, so they lack the NSU and the
            // closing 999-999 line.
            if (ok && name.endsWith(QLatin1String("resp\\intpos.001")) && metades > 0) {
                --metades;
                bytes = bytes.left(bytes.indexOf("012-000"));
            }
            return ok;
        }
        int metades = 0;
    } files;
    const QByteArray tardia = "000-000 = CRT\r\n001-000 = 9\r\n003-000 = 3000\r\n009-000 = 0\r\n010-000 = REDE\r\n"
                              "012-000 = N9\r\n027-000 = FN9\r\n999-999 = 0\r\n";
    for (const bool inicio : {true, false}) {
        SCOPED_TRACE(inicio);
        criar();
        sim->pedidos.clear();
        // When the next request is to find the answer, the start has to run before the file
        // exists, or it would settle it itself.
        if (!inicio) tef->Inicializar(gpTefDial);
        writeFile("TEF_DIAL/resp/intpos.001", tardia);
        // Three reads come back cut and the fourth whole, so settling on any of the first three
        // would miss N9.
        files.metades = 3;
        tef::setFileSystem(&files);
        if (inicio) tef->Inicializar(gpTefDial);
        else tef->ATV(gpTefDial);
        tef::setFileSystem(nullptr);
        // Asks for the NCN among the requests, not for an exact list, because ATV sends a request
        // of its own.
        EXPECT_TRUE(acoes().contains("NCN N9")) << acoes().join(' ').toStdString();
        EXPECT_TRUE(backups().isEmpty());
        tef->DesInicializar(gpTefDial);
    }
}

// What the recovery tells the operator: the card it cancelled at the manager, named, and the
// transaction it had to leave, with its network, NSU and amount and that the next start tries
// again; one box each.
TEST_F(Pendentes, TheRecoveryNamesWhatItCancelledAndWhatItLeftForTheNextStart) {
    const QString detalhe = QStringLiteral("\r\n\r\nRede: REDE\r\nNSU: N1\r\nValor: 10,00");
    const QString deixada = QStringLiteral("A Transação TEF não pôde ser cancelada agora.\r\n"
                                           "Será tentado novamente na próxima inicialização.") + detalhe;
    struct Caso { bool confirmado; bool ativo; bool aprova; QString mensagem; bool fica; };
    // A confirmed payment whose CNC is approved is reported as cancelled and its backup goes. A
    // confirmed one whose CNC is refused, and an unconfirmed one with the manager down, get the
    // same notice of a later try and keep their backup.
    for (const Caso& c : {Caso{true, true, true, "Transação TEF cancelada" + detalhe, false},
                          Caso{true, true, false, deixada, true}, Caso{false, false, false, deixada, true}}) {
        SCOPED_TRACE(c.mensagem.toStdString());
        // The second case leaves its backup behind, and the third must not start with it.
        for (const QString& b : backups()) QFile::remove(path("TEF/" + b));
        criar();
        backup(1, "CRT", "N1", c.confirmado);
        sim->ativo = c.ativo;
        sim->setRoteiro([&](const SimuladorGP::Resposta& p) {
            if (c.aprova) return SimuladorGP::aprovada(p, "C1");
            return SimuladorGP::Resposta{{"000-000", p.at("000-000")}, {"001-000", p.at("001-000")},
                                         {"009-000", "12"}, {"999-999", "0"}};
        });
        mensagens.clear();
        tef->Inicializar(gpTefDial);
        QStringList caixas;
        // Keeps the plain notices and drops other kinds of message, so the comparison proves that
        // exactly one box told the operator the outcome.
        for (const auto& [op, msg] : mensagens)
            if (op == opmOK) caixas << msg;
        EXPECT_EQ(caixas, QStringList{c.mensagem});
        EXPECT_EQ(backups().isEmpty(), !c.fica);
    }
}
