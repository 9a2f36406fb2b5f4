// Hostile texts through the order-item insert and the parameter table, read
// back with plain SELECTs: each is stored as written less the spaces its
// literal drops at both ends, or refused with a report when the database
// cannot hold it; and no statement touches a row other than its own.
#include "Fixture.h"
#include "Workstation.h"
#include "db/basADODB.h"
#include "diag/ErrReport.h"
#include "lib/data/fdORDERI.h"

#include <QMap>
#include <QRandomGenerator>
#include <QTest>
#include <memory>
#include <stdexcept>

using fixture::Backend;
using fixture::TestDatabase;

Q_DECLARE_METATYPE(fixture::Backend)

namespace {

constexpr int kTextCount = 10000;
constexpr quint32 kSeed = 20240105;
// Texts share these parameter rows: the first text of a row inserts it,
// the later ones update it.
constexpr int kParamCount = 2500;
// Texts written between two reads of the tables.
constexpr int kBatch = 500;
// Mismatches shown in full in the failure message.
constexpr int kShown = 12;

// Pieces that break SQL text which is put together carelessly.
const QStringList kSqlPieces{"'",
                             "''",
                             "'''",
                             "\\",
                             "\\\\",
                             "\\'",
                             "'\\",
                             "\\0",
                             "\\n",
                             "%",
                             "%%",
                             "_",
                             "%_",
                             ";",
                             "--",
                             "/*",
                             "*/",
                             "\"",
                             "`",
                             "$$",
                             "$1$",
                             "?",
                             ":p",
                             "@p",
                             "{fn NOW()}",
                             "{d '2024-01-01'}",
                             "{oj",
                             "}",
                             "E'\\x41'",
                             "' OR '1'='1",
                             "'); DELETE FROM ORDERI; --",
                             "'; UPDATE xxPARAM SET ParamValue = 'x' --",
                             "\\'; DROP TABLE ORDERI; --",
                             "NULL",
                             "[x]",
                             "#2024/01/01#",
                             "&",
                             "^",
                             "||",
                             "0x27",
                             "char(39)"};
// Characters that are easy to lose: blanks other than the space, marks
// without width, a lone combining accent, apostrophes that are no quote.
const QList<char32_t> kOddities{0x00A0, 0x3000, 0xFEFF, 0x200B, 0x200F, 0x2028, 0x2029, 0xFFFD,
                                0x0301, 0xFF07, 0x2019, 0x02BC, 0x00AD, 0x0085, 0xFFFC};
// What may stand at either end of a text.
const QStringList kEdges{" ",           "  ",
                         "\t",          "\n",
                         "\r\n",        QString(QChar(0x3000)),
                         " \t ",        QString(QChar(0x00A0)),
                         QString("\v"), QString(" ") + QChar(0x3000) + " "};

QString character(char32_t code) { return QString::fromUcs4(&code, 1); }

// A fixed sequence of hostile texts, the same on every run.
class HostileTexts {
public:
    explicit HostileTexts(quint32 seed) : random(seed) {}

    QString text(int index)
    {
        // Lengths around common column sizes, counted in characters.
        switch (index % 500) {
        case 100: return sized(60);
        case 101: return sized(61);
        case 102: return sized(255);
        case 103: return sized(256);
        default: break;
        }
        QString text;
        if (index % 1000 == 999) {
            const int target = 1000 + random.bounded(40000);
            while (text.size() < target)
                text += piece(true);
        } else {
            const int pieces = random.bounded(9);
            for (int i = 0; i < pieces; ++i)
                text += piece(true);
        }
        if (random.bounded(4) == 0)
            text.prepend(kEdges.at(random.bounded(kEdges.size())));
        if (random.bounded(4) == 0)
            text.append(kEdges.at(random.bounded(kEdges.size())));
        return text;
    }

    // A parameter name: a unique head and a short hostile tail, never a NUL.
    QString name(int index)
    {
        QString tail;
        do
            tail = piece(false);
        while (tail.toUcs4().size() > 25);
        const QString name = QString("HT%1-").arg(index, 4, 10, QChar(u'0')) + tail;
        return random.bounded(5) == 0 ? " " + name + " " : name;
    }

private:
    QString piece(bool mayHoldNul)
    {
        switch (random.bounded(14)) {
        case 0:
        case 1:
        case 2:
        case 3: return kSqlPieces.at(random.bounded(kSqlPieces.size()));
        case 4:
        case 5:
        case 6:
        case 7: {
            QString chinese;
            for (int n = 1 + random.bounded(4); n > 0; --n)
                chinese += character(0x4E00 + random.bounded(0x9FFF - 0x4E00 + 1));
            return chinese;
        }
        case 8: {
            static const QString letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
            QString word;
            for (int n = 1 + random.bounded(8); n > 0; --n)
                word += letters.at(random.bounded(letters.size()));
            return word;
        }
        case 9: {
            // C0 controls, DEL and NEL; NUL only where it is asked for.
            const int pick = random.bounded(34);
            if (pick == 32)
                return character(0x7F);
            if (pick == 33)
                return character(0x85);
            return character(pick == 0 && !mayHoldNul ? 1 : pick);
        }
        case 10:
        case 11:
            // Outside the basic plane: emoji, or CJK extension B.
            return random.bounded(2) ? character(0x1F300 + random.bounded(0x1FAFF - 0x1F300 + 1))
                                     : character(0x20000 + random.bounded(0x2A6DF - 0x20000 + 1));
        case 12: return character(kOddities.at(random.bounded(kOddities.size())));
        default: return random.bounded(2) ? QString(" ") : QString("  ");
        }
    }

    // A text of exactly the given number of characters, half of them
    // outside the basic plane, with quotes and backslashes among them.
    QString sized(int characters)
    {
        QString text;
        for (int i = 0; i < characters; ++i) {
            switch (random.bounded(4)) {
            case 0: text += character(0x20000 + random.bounded(0xA6DF)); break;
            case 1: text += character(0x1F600 + random.bounded(0x50)); break;
            case 2: text += character(0x4E00 + random.bounded(0x5200)); break;
            default: text += QString("'\\%;").at(random.bounded(4)); break;
            }
        }
        return text;
    }

    QRandomGenerator random;
};

// What the text literal keeps of a text: all but the spaces at its ends.
QString storedForm(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == u' ')
        ++begin;
    while (end > begin && text.at(end - 1) == u' ')
        --end;
    return text.mid(begin, end - begin);
}

// True when a column of at most limit characters (no limit when negative)
// can hold the text; no text column holds a NUL.
bool holds(const QString &text, int limit)
{
    return !text.contains(QChar(0)) && (limit < 0 || text.toUcs4().size() <= limit);
}

// A text as it can be read in a failure message: printable ASCII as it is,
// every other character as its code.
QString escaped(const QVariant &value)
{
    if (value.isNull())
        return "NULL";
    const QList<uint> codes = value.toString().toUcs4();
    QString out = "\"";
    for (const uint code : codes) {
        if (out.size() > 160) {
            out += QString("...(%1 characters)").arg(codes.size());
            break;
        }
        if (code == '\\' || code == '"')
            out += QString("\\") + QChar(code);
        else if (code >= 0x20 && code < 0x7F)
            out += QChar(code);
        else
            out += QString("\\u{%1}").arg(code, 0, 16);
    }
    return out + "\"";
}

// A text column's value as read: NULL stays apart from the empty text.
QVariant textValue(const QVariant &value) { return value.isNull() ? QVariant() : QVariant(value.toString()); }

struct ItemRow {
    QVariant listNo, itemName, remark;
    bool operator==(const ItemRow &) const = default;
};

struct ParamRow {
    QVariant value;
    bool stamped = false; // UpdDate set
    bool operator==(const ParamRow &) const = default;
};

} // namespace

class TestHostileText : public QObject {
    Q_OBJECT

    std::unique_ptr<fixture::Workstation> station;
    std::unique_ptr<TestDatabase> db;

    // What the tables must hold, and what differed from it.
    QMap<qlonglong, ItemRow> items;
    QMap<QString, ParamRow> params;
    QStringList mismatches;

    fixture::RecordingSeam &seam() { return station->seam(); }

    void mismatch(const QString &what) { mismatches.append(what); }

    // The declared length of a text column; SQLite keeps any length.
    int lengthLimit(const QString &table, const QString &column)
    {
        if (db->backend() == Backend::SQLite)
            return -1;
        const QString limit = db->scalar(
            "SELECT character_maximum_length FROM information_schema.columns WHERE table_name = '" + table.toLower()
            + "' AND column_name = '" + column.toLower() + "'");
        return limit.isEmpty() ? -1 : limit.toInt();
    }

    QMap<qlonglong, ItemRow> storedItems()
    {
        QMap<qlonglong, ItemRow> stored;
        for (const QVariantList &row : db->rows("SELECT RNo, ListNo, ItemName, Remark FROM ORDERI"))
            stored.insert(row.at(0).toLongLong(), {row.at(1).isNull() ? QVariant() : QVariant(row.at(1).toInt()),
                                                   textValue(row.at(2)), textValue(row.at(3))});
        return stored;
    }

    QMap<QString, ParamRow> storedParams()
    {
        QMap<QString, ParamRow> stored;
        for (const QVariantList &row : db->rows("SELECT ParamID, ParamValue, "
                                                "CASE WHEN UpdDate IS NULL THEN 0 ELSE 1 END FROM xxPARAM"))
            stored.insert(row.at(0).toString(), {textValue(row.at(1)), row.at(2).toInt() == 1});
        return stored;
    }

    // Compares both tables with what they must hold; a difference is
    // counted once, and the tables' state is taken as the new starting point.
    // False when they cannot be read any more.
    bool compareTables(const QString &when)
    {
        QMap<qlonglong, ItemRow> storedI;
        QMap<QString, ParamRow> storedP;
        try {
            storedI = storedItems();
            storedP = storedParams();
        } catch (const std::runtime_error &error) {
            mismatch(when + ": the tables cannot be read: " + QString::fromStdString(error.what()));
            return false;
        }
        if (storedI != items) {
            QList<qlonglong> keys = items.keys() + storedI.keys();
            std::sort(keys.begin(), keys.end());
            keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
            for (const qlonglong key : keys) {
                if (items.value(key) == storedI.value(key) && items.contains(key) == storedI.contains(key))
                    continue;
                const ItemRow want = items.value(key);
                const ItemRow got = storedI.value(key);
                mismatch(QString("%1: ORDERI RNo %2: want %3 %4 %5, stored %6 %7 %8")
                             .arg(when)
                             .arg(key)
                             .arg(items.contains(key) ? escaped(want.listNo) : "no row", escaped(want.itemName),
                                  escaped(want.remark), storedI.contains(key) ? escaped(got.listNo) : "no row",
                                  escaped(got.itemName), escaped(got.remark)));
            }
            items = storedI;
        }
        if (storedP != params) {
            QStringList keys = params.keys() + storedP.keys();
            keys.sort();
            keys.removeDuplicates();
            for (const QString &key : keys) {
                if (params.contains(key) == storedP.contains(key) && params.value(key) == storedP.value(key))
                    continue;
                mismatch(
                    QString("%1: xxPARAM %2: want %3 (stamped %4), stored %5 (stamped %6)")
                        .arg(when, escaped(key), params.contains(key) ? escaped(params.value(key).value) : "no row")
                        .arg(params.value(key).stamped)
                        .arg(storedP.contains(key) ? escaped(storedP.value(key).value) : "no row")
                        .arg(storedP.value(key).stamped));
            }
            params = storedP;
        }
        return true;
    }

    // After a call that had to be refused: false, and one report under the
    // tag that says why.
    void checkRefusal(bool written, qsizetype messagesBefore, const QString &tag, const QString &text,
                      const QString &what)
    {
        if (written) {
            mismatch(what + ": written although the column cannot hold it");
            return;
        }
        const QString reason = text.contains(QChar(0)) ? "NUL character" : "too long";
        const QList<fixture::RecordingSeam::Message> &messages = seam().messages;
        if (messages.size() != messagesBefore + 1 || !messages.last().text.startsWith("處理程序: (" + tag + ")\r\n")
            || !messages.last().text.contains(reason))
            mismatch(what
                     + ": refused without its one report naming the reason: " + messages.value(messagesBefore).text);
    }

private slots:
    void init()
    {
        station = std::make_unique<fixture::Workstation>();
        items.clear();
        params.clear();
        mismatches.clear();
    }
    void cleanup()
    {
        station.reset();
        db.reset();
    }

    void roundTrip_data() { fixture::addBackendRows({Backend::SQLite, Backend::PostgreSQL, Backend::PostgreSQLOdbc}); }
    // Every text goes into two order items (as a dish name and as another
    // item's remark) and into a parameter value.
    void roundTrip()
    {
        QFETCH(Backend, backend);
        db = std::make_unique<TestDatabase>(backend);
        fixture::createPosSchema(*db);
        // Rows written by others, which must stay as they are.
        db->exec("INSERT INTO ORDERI (ListNo, ItemName, Remark) VALUES (-1, 'x''y', '\\')");
        db->exec("INSERT INTO ORDERI (ListNo, ItemName, Remark) VALUES (-2, NULL, '')");
        db->exec("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('OPDATE', '2024/01/05')");
        db->exec("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('HT', '%')");
        QVERIFY(fixture::openPosConnection(*db));
        // Each statement commits on its own; flushing the test's file to disk
        // after every one of them would take minutes.
        if (backend == Backend::SQLite)
            gCnn->execute("PRAGMA synchronous = OFF");
        const int itemLimit = lengthLimit("ORDERI", "ItemName");
        const int remarkLimit = lengthLimit("ORDERI", "Remark");
        const int valueLimit = lengthLimit("xxPARAM", "ParamValue");
        items = storedItems();
        params = storedParams();

        HostileTexts generator(kSeed);
        QStringList texts;
        for (int i = 0; i < kTextCount; ++i)
            texts.append(generator.text(i));
        QStringList names;
        for (int i = 0; i < kParamCount; ++i)
            names.append(generator.name(i));

        for (int start = 0; start < kTextCount; start += kBatch) {
            for (int i = start; i < start + kBatch && i < kTextCount; ++i) {
                const QString &remark = texts.at((i * 7 + 1) % kTextCount);
                OrderIRec record;
                record.OrderPID = "P0001";
                record.ListNo = i;
                record.Qty = 1;
                record.ItemName = texts.at(i);
                record.Remark = remark;
                record.RNo = -1;
                qsizetype messagesBefore = seam().messages.size();
                const bool added = ADD_ORDERI(record, *gCnn);
                const QString item =
                    QString("ADD_ORDERI text %1 %2 / remark %3").arg(i).arg(escaped(texts.at(i)), escaped(remark));
                if (holds(storedForm(texts.at(i)), itemLimit) && holds(storedForm(remark), remarkLimit)) {
                    const qlonglong key = record.RNo.toLongLong();
                    if (!added)
                        mismatch(item + ": refused: " + seam().messages.value(messagesBefore).text);
                    else if (key <= 0 || items.contains(key))
                        mismatch(item + QString(": gave key %1, not a new row's").arg(key));
                    else
                        items.insert(key, {i, QVariant(storedForm(texts.at(i))), QVariant(storedForm(remark))});
                } else {
                    checkRefusal(added, messagesBefore, "ADD_ORDERI", texts.at(i) + remark, item);
                }

                const QString &name = names.at(i % kParamCount);
                messagesBefore = seam().messages.size();
                const bool set = SetParamValue(name, texts.at(i));
                const QString param =
                    QString("SetParamValue text %1 %2 into %3").arg(i).arg(escaped(texts.at(i)), escaped(name));
                if (holds(storedForm(texts.at(i)), valueLimit)) {
                    if (!set)
                        mismatch(param + ": refused: " + seam().messages.value(messagesBefore).text);
                    else {
                        // A row that is there already is updated, which stamps UpdDate.
                        const bool updated = params.contains(storedForm(name));
                        params.insert(storedForm(name), {storedForm(texts.at(i)), updated});
                    }
                } else {
                    checkRefusal(set, messagesBefore, "SetParamValue", texts.at(i), param);
                }
            }
            if (!compareTables(QString("after text %1").arg(qMin(start + kBatch, kTextCount) - 1)))
                break;
        }

        QVERIFY2(mismatches.isEmpty(), qPrintable(QString("%1 mismatches on %2 (%3 texts); the first ones:\n")
                                                      .arg(mismatches.size())
                                                      .arg(fixture::backendName(backend))
                                                      .arg(kTextCount)
                                                  + mismatches.mid(0, kShown).join("\n")));
    }
};

QTEST_MAIN(TestHostileText)
#include "tst_HostileText.moc"
