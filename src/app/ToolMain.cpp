// autozel-tool: the store suite's library without windows, for a store's IT
// person at a terminal, over SSH or from a timer.
#include "app/Tool.h"
#include "app/ToolCommands.h"

#include "db/basADODB.h"
#include "diag/ErrReport.h"
#include "platform/ConnectionText.h"
#include "settings/InitGlobal.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonObject>

namespace tool {

// Runs the command-line tool. commands() holds the one table of subcommands, giving each a name,
// synopsis, summary, details and handler. main looks up the first argument in that table and
// answers --help and --version itself; otherwise it passes the remaining words to the handler.
// usage() and commandHelp() build their text from the same table, so an entry added there shows up
// both in the help and in dispatch. Exceptions from a handler become exit statuses: UsageError
// gives Usage, while ToolFailure and Failure give Failed. A Failure is also written to the error
// report. refuse() repeats a refusal as JSON on standard output when the words contain --json.
const QList<Subcommand> &commands()
{
    // The function-local static is built on the first call and lives until exit. The order of its
    // entries is the order in which usage() lists the commands.
    static const QList<Subcommand> list{
        {"check", "check [--json]", "checks this workstation's set-up, one line per item",
         "Items: the settings file (found, code page, GCNT), the message database, the POS connection,\n"
         "the business date (OPDATE, read as stored: check repairs nothing), the reservation link\n"
         "(ZEL_DBSource), write access to OrderH and OrderI, the record of transfers, and whether the\n"
         "run log can be written. Exit 1 when an item fails.",
         runCheck},
        {"bookings", "bookings DATE [--json]", "lists the reservations of a booking date",
         "One line per booking: code, name, table, tables, its dishes, and the open order that\n"
         "transfer --auto would tie it to by its table name (→ P0001（帳單號 A0001）) or why none\n"
         "(未指定：找不到桌名 A5 的點單). Nothing is tied or written.",
         runBookings},
        {"transfer", "transfer DATE CODE=ORDER... | --auto [CODE=ORDER...] [--repeat] [--shared] [--json]",
         "carries bookings into table orders, as the window's 確定 does",
         "CODE is a booking of DATE, ORDER an open table order (its business date still empty).\n"
         "--auto carries every booking of DATE: those given as CODE=ORDER into their orders, every\n"
         "other into the one open order of its table name, as the window's 自動指定 ties them; a\n"
         "booking it cannot tie is listed on standard error with the reason (outcome untied with\n"
         "--json), is not carried, and makes the exit 1. A booking carried before is refused, and\n"
         "nothing is carried, unless --repeat is given; so are two bookings whose dishes would go\n"
         "into one order, unless --shared is given. One line per booking; the run's audit lines go\n"
         "to the run log. Exit 1 when a booking failed or was left untied.",
         runTransfer},
        {"transfers", "transfers DATE [--json]", "lists the record of transfers of a booking date",
         "One line per carry: date, booking, carry number, order, bill, dishes, tables, workstation,\n"
         "operator, time, 再轉入 for a repeat and 已撤銷 with the time for a carry taken back.",
         runTransfers},
        {"undo", "undo DATE CODE [CARRY] --yes [--json]", "takes back a carry of a booking, as 撤銷 in 轉入記錄 does",
         "Deletes exactly the order items the carry wrote, puts back the waiter the order held\n"
         "before and marks the carry undone in the record, in one transaction. CARRY is the carry\n"
         "number that transfers shows; without it the newest carry not undone. Refused, nothing\n"
         "changed, when the carry is not the newest of its booking, its order is settled or no\n"
         "longer of DATE, or one of its items was changed or voided since. Refuses without --yes,\n"
         "naming the carry. The undo leaves a line in the run log.",
         runUndo},
        {"backup", "backup DATE FILE|FOLDER | --missing FOLDER", "writes the day's transaction backup",
         "With a FOLDER (an existing folder, or a path ending in /) the file is named TXN_YYYYMMDD.TXT\n"
         "in it, and dated backups older than BackupKeepDays days (settings file, default 60) are\n"
         "removed from it. The file is written whole or not at all, and replaces only an earlier\n"
         "backup file (first line a TABLECSV_ tag) or an empty file: anything else at the path (a\n"
         "database, the settings file, a folder, a device, a FIFO, a socket, a symbolic link) is\n"
         "refused. A day without bills writes no file and is no failure (沒有交易); a day with bills\n"
         "but no day close (M_CHECK) writes none and fails (日結未完成).\n"
         "--missing FOLDER backs up every closed day without its dated file in FOLDER, from the day\n"
         "after the newest dated backup there (at most BackupKeepDays back, 60 when 0) to today; a\n"
         "day before the business date that was never closed fails the run. The backup leaves a line\n"
         "in the run log.",
         runBackup},
        {"backup-menu", "backup-menu FILE", "writes the master-data backup",
         "The file replaces only an earlier backup file (first line a TABLECSV_ tag) or an empty file.", runBackupMenu},
        {"backup-menu-system", "backup-menu-system FOLDER", "writes the menu system's tables, one file each",
         "The menu system database is the per-user setting VXMENUCNTSTR (application SYS, section VX).",
         runBackupMenuSystem},
        {"load", "load FILE [--replace]",
         "loads a file of table sections (TABLECSV:name, or TABLECSV_name as a backup writes it) into the POS "
         "database",
         "All sections or none, in one transaction. A backup of a day that the database holds already for the\n"
         "same store is refused, naming the tables and rows found; --replace deletes those rows first, in the\n"
         "same transaction. The load's audit lines go to the run log.",
         runLoad},
        {"load-table", "load-table FILE TABLE [--json]", "loads a file of one header line and data lines into TABLE",
         "Prints the number of data lines read; a load that fails prints no number. The load's audit\n"
         "lines go to the run log.",
         runLoadTable},
        {"clear", "clear DATE --yes [--json]", "deletes the day's transactions",
         "Refuses without --yes. Back the day up first. The deletions are one transaction: all of them\n"
         "or, when one fails, none. Prints the rows deleted from each table (M_CHECK, ORDERI, ORDERH,\n"
         "INVOICE, OCHECK, M_SLIP, MATRPT, MATORDER). The deletion leaves a line in the run log. When\n"
         "the answer to its COMMIT is lost, the day's rows are counted again: all gone, the deletion\n"
         "is reported done; all there, nothing was deleted; else the outcome is unknown (exit 1).",
         runClear},
        {"sales", "sales DATE [--shift ID] [--table-type TYPE | --from HH:MM --to HH:MM | --pos ID] [--json]",
         "the day's sales figures",
         "Without options: the whole day (or one shift with --shift). --table-type: the bills of one\n"
         "table type (with --shift too). --from/--to: the bills of DATE whose bill time is in the window\n"
         "(across midnight when FROM is later than TO). --pos: the bills of one workstation.",
         runSales},
        {"order-file", "order-file FOLDER ORDERNO", "writes one order of PO_H/PO_I into FOLDER",
         "Prints the file written. An order that is gone gives a file of the one line TABLECSV_DELETE.", runOrderFile},
        {"repair-item-codes", "repair-item-codes FROM TO", "fills the item codes of sold items from the kitchen codes",
         "For the business days FROM to TO. The repair leaves a line in the run log.", runRepairItemCodes},
        {"cost", "cost ITEM [--level N] [--rate R] [--json]", "the material cost of a menu item",
         "ITEM is an item code, or else an item name. --level is the price level 1 to 5 (default 1),\n"
         "--rate a rate added on top (default 0).",
         runCost},
        {"next-number", "next-number CODE [--owner BY] [--type TYPE] [--json]",
         "draws the next document number of a series",
         "Prints the number text and the number. --type draws from the series keyed by type too.", runNextNumber},
    };
    // A reference to the static list is returned, so the Subcommand pointer that main keeps stays
    // valid through the handler's run and the closing steps.
    return list;
}

namespace {

// The general help. %1 is the version and %2 is the folder of the settings file, which is the
// program folder's sibling DAT. For a program in /opt/az/bin, cleanPath gives /opt/az/DAT.
QString usage()
{
    QString text = QStringLiteral("Usage: autozel-tool COMMAND [ARGUMENTS] | --help | --version\n"
                                  "\n"
                                  "AutoZEL %1: the store suite's work without a window. It reads the settings file\n"
                                  "%2/VXPARAM.INI and the store parameters as the window program does.\n"
                                  "\n"
                                  "Commands:\n")
                       .arg(QStringLiteral(AUTOZEL_VERSION), QDir::cleanPath(programFolder() + "/../DAT"));
    // Each synopsis is padded to 44 columns after two spaces, so summaries start at column 46.
    // "check [--json]" (14 characters) keeps its summary on the same line. A synopsis of 44
    // characters or more, such as transfer's, pushes its summary onto the next line, indented 46
    // spaces to line up.
    for (const Subcommand &command : commands())
        text += "  " + command.synopsis.leftJustified(44)
                + (command.synopsis.size() >= 44 ? "\n" + QString(46, ' ') : "") + command.summary + "\n";
    // Base path of the run's reports: the LOG folder beside the program folder plus the program's
    // base name. The text appends .ERR and .LOG to it.
    const QString logs = QDir::cleanPath(programFolder() + "/../LOG") + "/" + programBaseName();
    text += QStringLiteral("\n"
                           "DATE is YYYY/MM/DD, YYYY-MM-DD, today, yesterday or business (the store's business date).\n"
                           "Results go to standard output (--json where data is printed), messages to standard error.\n"
                           "Exit status: 0 done, 1 failed, 2 usage error. Reports also go to %1.ERR,\n"
                           "audit lines to %1.LOG.\n"
                           "'autozel-tool COMMAND --help' tells more of a command. See autozel-tool(1).")
                .arg(logs);
    return text;
}

// The help of one command: its synopsis, its summary as a sentence, then its details when it has
// any. trimmed() drops the final newline, since out() is handed the whole text.
QString commandHelp(const Subcommand &command)
{
    QString text = "Usage: autozel-tool " + command.synopsis + "\n\n" + command.summary + ".\n";
    if (!command.details.isEmpty())
        text += "\n" + command.details + "\n";
    return text.trimmed();
}

// Whether the command's words ask for JSON: a refusal is then printed as
// {"error": reason} on standard output too, for the script that reads it.
bool asksJson(const QStringList &words)
{
    for (const QString &word : words) {
        // "--" ends option scanning, so a later word that merely reads --json (a file name, say)
        // does not switch on JSON refusals.
        if (word == "--")
            return false;
        if (word == "--json")
            return true;
    }
    return false;
}

// Every refusal goes to standard error with the command's name in front. With JSON, a shortened
// form of the reason is also printed as an object, so a script reading standard output still sees
// why nothing was printed.
void refuse(const QString &name, const QString &reason, bool json)
{
    err("autozel-tool " + name + ": " + reason);
    if (json)
        outJson(QJsonObject{{"error", shortened(reason)}});
}

// Help anywhere among the words before "--" wins over the command. "undo DATE CODE --yes --help"
// prints the help and changes nothing.
bool asksHelp(const QStringList &words)
{
    for (const QString &word : words) {
        if (word == "--")
            return false;
        if (word == "--help" || word == "-h")
            return true;
    }
    return false;
}

} // namespace

} // namespace tool

int main(int argc, char *argv[])
{
    using namespace tool;
    QCoreApplication app(argc, argv);
    app.setApplicationName("autozel-tool");
    app.setApplicationVersion(AUTOZEL_VERSION);
    // Both records are made before any word is checked, so they are in place even for a usage
    // error.
    rememberStartFolder();
    rememberArguments(app.arguments().mid(1));

    // The command's words, without the program name. The first of them is taken as the command
    // name below.
    QStringList words = app.arguments().mid(1);
    // No words at all: the general help goes to standard error, since it answers a usage error and
    // not a request.
    if (words.isEmpty()) {
        err(usage());
        return Usage;
    }
    const QString name = words.takeFirst();
    // "help" is accepted only as the first word. After a command name, only --help or -h ask for
    // that command's help.
    if (name == "--help" || name == "-h" || name == "help") {
        out(usage());
        return Done;
    }
    if (name == "--version") {
        out("autozel-tool (AutoZEL) " AUTOZEL_VERSION);
        return Done;
    }
    const Subcommand *command = nullptr;
    // The loop has no break, so if two entries shared a name, the later one would be run.
    for (const Subcommand &candidate : commands())
        if (candidate.name == name)
            command = &candidate;
    if (!command) {
        err("autozel-tool: unknown command " + name + "\n'autozel-tool --help' lists the commands.");
        return Usage;
    }
    // Help is answered before installQuietSeam and before the handler, so asking a command's help
    // opens no database.
    if (asksHelp(words)) {
        out(commandHelp(*command));
        return Done;
    }

    installQuietSeam();
    int status = Failed;
    try {
        // Handlers return Done or Failed themselves. The catches below cover the refusals they
        // throw instead.
        status = command->run(words);
    } catch (const UsageError &error) {
        // A usage error repeats the command's synopsis so the caller sees the expected form. This
        // message is not mirrored as JSON.
        err("autozel-tool " + name + ": " + error.text + "\nUsage: autozel-tool " + command->synopsis);
        status = Usage;
    } catch (const ToolFailure &failure) {
        // A ToolFailure's text is printed as the handler built it, with no masking here. Handlers
        // mask connection text themselves before throwing, as runUndo does with maskPasswords.
        refuse(name, failure.text, asksJson(words));
        status = Failed;
    } catch (const Failure &failure) {
        // A failure outside a library routine's own guard: reported as the
        // routines report theirs, and the work counts as failed.
        ErrFile("autozel-tool_" + name, failure);
        // The error report gets the whole Failure, while the printed and JSON reason is its
        // description passed through maskPasswords.
        refuse(name, platform::maskPasswords(failure.description), asksJson(words));
        status = Failed;
    }
    // Reached after the handler returned or after any of the three caught exception types was
    // handled, so the store session is closed on each of those paths.
    closeStoreSession();
    return status;
}
