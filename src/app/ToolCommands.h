#pragma once

#include <QString>
#include <QStringList>

// The subcommands of autozel-tool. Each takes the words after its name,
// reads them (a UsageError before anything is opened), opens the store
// session, does its work and returns the exit status.
namespace tool {

// A subcommand: its name, its synopsis and what --help shows of it.
struct Subcommand {
    QString name;
    QString synopsis;
    QString summary;
    QString details;
    int (*run)(const QStringList &words);
};

// Every subcommand, in the order --help lists them.
const QList<Subcommand> &commands();

// Set-up and the transfer (ToolTransfer.cpp).
int runCheck(const QStringList &words);
int runBookings(const QStringList &words);
int runTransfer(const QStringList &words);
int runTransfers(const QStringList &words);
int runUndo(const QStringList &words);
// Backups and loads (ToolBackup.cpp).
int runBackup(const QStringList &words);
int runBackupMenu(const QStringList &words);
int runBackupMenuSystem(const QStringList &words);
int runLoad(const QStringList &words);
int runLoadTable(const QStringList &words);
int runClear(const QStringList &words);
// Figures, the order file, codes, costs and numbers (ToolFigures.cpp).
int runSales(const QStringList &words);
int runOrderFile(const QStringList &words);
int runRepairItemCodes(const QStringList &words);
int runCost(const QStringList &words);
int runNextNumber(const QStringList &words);

} // namespace tool
