// SQL literals of values and dates, and the display and entry forms of dates.
#include "Fixture.h"
#include "db/DateDisplay.h"
#include "db/SqlLiterals.h"
#include "settings/InitGlobal.h"

#include <QTest>

// Each slot ending in _data fills a table of columns and named rows, and the slot of the same name
// without the suffix then runs once per row, fetching that row's cells with QFETCH. The functions
// under test read the globals gCalendarFmt, gDateSep and gDateDelim rather than taking them as
// arguments, so each test sets them before calling.
class TestSqlLiterals : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls init before each test function, so a style, separator or delimiter left by one
    // test does not carry into the next. Tests that need other values overwrite these globals
    // after init has run.
    void init()
    {
        gCalendarFmt = "YYYY/MM/DD";
        gDateSep = "/";
        gDateDelim = "'";
    }

    // The rows expect the value to be turned into text, stripped of leading and trailing blanks,
    // have each single quote doubled and be wrapped in single quotes. Numbers take their plain
    // text form, for example 12.5 becomes '12.5'. A null value and an empty string both give two
    // quotes with nothing between them.
    void quotText_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("literal");
        QTest::newRow("quotes doubled, ends trimmed") << QVariant("  a'b'c  ") << "'a''b''c'";
        QTest::newRow("trailing blank") << QVariant("O'Neil ") << "'O''Neil'";
        QTest::newRow("inner blanks kept") << QVariant(" a  b ") << "'a  b'";
        // Only the ordinary space character is trimmed. Tab, the full-width space U+3000 and the
        // CR LF pair all stay in the literal, so the trimming here differs from QString::trimmed,
        // which would also drop those characters.
        QTest::newRow("only spaces trimmed: tab, full-width space, line break stay")
            << QVariant(QString("\t 碁") + QChar(0x3000) + "\r\n ") << QString("'\t 碁") + QChar(0x3000) + "\r\n'";
        QTest::newRow("integer") << QVariant(12) << "'12'";
        QTest::newRow("decimal with point") << QVariant(12.5) << "'12.5'";
        QTest::newRow("null") << QVariant() << "''";
        QTest::newRow("empty") << QVariant(QString()) << "''";
        // Backslash, percent, underscore, semicolon and double dash pass through unchanged,
        // because the single quote is the only character these rows expect to be doubled.
        QTest::newRow("backslash and percent unchanged") << QVariant("a\\b%_;--") << "'a\\b%_;--'";
        QTest::newRow("Chinese") << QVariant("紅燒獅子頭") << "'紅燒獅子頭'";
    }
    void quotText()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, literal);
        QCOMPARE(QuotText(value), literal);
    }

    // Each row sets the date delimiter and a provider code. The expected literal is the day in
    // yyyy/MM/dd HH:mm:ss form, either with the delimiter on both ends or wrapped in TO_DATE with
    // the matching format. The unquoted word NULL is expected whenever the value is not a real
    // calendar date.
    void quotDate_data()
    {
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("literal");
        QTest::newRow("quote") << "'" << QVariant("2024/03/05") << ""
                               << "'2024/03/05 00:00:00'";
        QTest::newRow("Access") << "#" << QVariant("2024/03/05") << ""
                                << "#2024/03/05 00:00:00#";
        QTest::newRow("Oracle") << "TO_DATE" << QVariant("2024/03/05") << ""
                                << "TO_DATE('2024/03/05 00:00:00','YYYY/MM/DD HH24:MI:SS')";
        // Provider code MSDAORA forces the TO_DATE form even though the delimiter is a plain
        // quote, while another code such as SQLOLED keeps the quoted form.
        QTest::newRow("Oracle provider code") << "'" << QVariant("2024/03/05") << "MSDAORA"
                                              << "TO_DATE('2024/03/05 00:00:00','YYYY/MM/DD HH24:MI:SS')";
        QTest::newRow("other provider code") << "'" << QVariant("2024/03/05") << "SQLOLED"
                                             << "'2024/03/05 00:00:00'";
        // Dashes and single-digit fields are accepted on input and rewritten padded with slashes,
        // so 2024-3-5 7:08:09 becomes 2024/03/05 07:08:09. A value with no time part gets
        // 00:00:00.
        QTest::newRow("dashes and time") << "'" << QVariant("2024-3-5 7:08:09") << ""
                                         << "'2024/03/05 07:08:09'";
        QTest::newRow("date value") << "'" << QVariant(QDate(2024, 12, 31)) << ""
                                    << "'2024/12/31 00:00:00'";
        QTest::newRow("date-time value") << "'" << QVariant(QDateTime(QDate(2024, 1, 2), QTime(23, 59, 58))) << ""
                                         << "'2024/01/02 23:59:58'";
        // Every remaining row expects the bare word NULL. This covers empty and null input,
        // impossible days such as 30 February or month 13, words, a plain number that is not read
        // as a day count, and a valid date followed by extra text.
        QTest::newRow("empty") << "'" << QVariant("") << ""
                               << "NULL";
        QTest::newRow("null") << "'" << QVariant() << ""
                              << "NULL";
        QTest::newRow("30 February") << "'" << QVariant("2024/02/30") << ""
                                     << "NULL";
        QTest::newRow("month 13") << "#" << QVariant("2024/13/01") << ""
                                  << "NULL";
        QTest::newRow("words") << "'" << QVariant("tomorrow") << ""
                               << "NULL";
        QTest::newRow("number") << "'" << QVariant(45000) << ""
                                << "NULL";
        QTest::newRow("quote inside") << "'" << QVariant("2024/03/05'; DROP TABLE x") << ""
                                      << "NULL";
    }
    void quotDate()
    {
        QFETCH(QString, delimiter);
        QFETCH(QVariant, value);
        QFETCH(QString, provider);
        QFETCH(QString, literal);
        // The delimiter is set per row after init has reset it to a quote. This lets the Access
        // and Oracle rows choose # or TO_DATE.
        gDateDelim = delimiter;
        QCOMPARE(QuotDate(value, provider), literal);
    }

    // Typed is the text a user enters in the display style. Stored is the Western form the
    // database keeps, and an empty stored value means the entry is refused. ROC years are offset
    // by 1911, so 113 + 1911 = 2024 and 97 + 1911 = 2008.
    void dbDateSave_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("ROC three-digit year") << "CC/MM/DD"
                                              << "/"
                                              << "113/03/05"
                                              << "2024/03/05";
        QTest::newRow("ROC two-digit year") << "CC/MM/DD"
                                            << "/"
                                            << "97/10/20"
                                            << "2008/10/20";
        // The two-digit ROC year 99 maps to 99 + 1911 = 2010, not to 1999. The offset is applied
        // to the number as typed, with no century guess.
        QTest::newRow("ROC 99 is 2010") << "CC/MM/DD"
                                        << "/"
                                        << "99/12/31"
                                        << "2010/12/31";
        QTest::newRow("ROC 30 February") << "CC/MM/DD"
                                         << "/"
                                         << "113/02/30"
                                         << "";
        // Under CC/MM/DD, a run of seven digits with no separators is refused, yet the same text
        // is accepted under CCMMDD further down.
        QTest::newRow("ROC seven digits") << "CC/MM/DD"
                                          << "/"
                                          << "1130305"
                                          << "";
        // For ROC styles the row's separator is read on input, but the stored day always uses
        // slashes. The Western rows below instead keep the separator the user typed, so 2024-03-05
        // is stored with dashes.
        QTest::newRow("ROC other separator") << "CC/MM/DD"
                                             << "-"
                                             << "113-03-05"
                                             << "2024/03/05";
        QTest::newRow("Western") << "YYYY/MM/DD"
                                 << "/"
                                 << "2024/03/05"
                                 << "2024/03/05";
        QTest::newRow("Western keeps its separator") << "YYYY/MM/DD"
                                                     << "-"
                                                     << "2024-03-05"
                                                     << "2024-03-05";
        // A Western entry must be exactly ten characters. 2024/3/5 has eight and is refused, and a
        // leading blank makes eleven, which shows the length is checked before any trimming.
        QTest::newRow("Western eight characters") << "YYYY/MM/DD"
                                                  << "/"
                                                  << "2024/3/5"
                                                  << "";
        QTest::newRow("Western not a date") << "YYYY/MM/DD"
                                            << "/"
                                            << "2024/02/30"
                                            << "";
        QTest::newRow("Western length before trimming") << "YYYY/MM/DD"
                                                        << "/"
                                                        << " 2024/03/05"
                                                        << "";
        // Two-digit Western years are taken as 2000 plus the year, so 24 gives 2024 and 99 gives
        // 2099.
        QTest::newRow("two-digit year") << "YY/MM/DD"
                                        << "/"
                                        << "24/03/05"
                                        << "2024/03/05";
        QTest::newRow("two-digit year 99") << "YY/MM/DD"
                                           << "/"
                                           << "99/03/05"
                                           << "2099/03/05";
        // YYMMDD also reads input that already has separators in it.
        QTest::newRow("YYMMDD after separators") << "YYMMDD"
                                                 << "/"
                                                 << "24/03/05"
                                                 << "2024/03/05";
        QTest::newRow("two-digit year not a date") << "YY/MM/DD"
                                                   << "/"
                                                   << "24/13/05"
                                                   << "";
        // CCMMDD reads seven digits as a three-digit ROC year, so 1130305 gives 113 + 1911 = 2024.
        // It reads six digits as a two-digit year, so 990305 gives 2010. Eight digits are refused.
        QTest::newRow("ROC digits, three-digit year") << "CCMMDD"
                                                      << "/"
                                                      << "1130305"
                                                      << "2024/03/05";
        QTest::newRow("ROC digits, two-digit year") << "CCMMDD"
                                                    << "/"
                                                    << "990305"
                                                    << "2010/03/05";
        QTest::newRow("ROC digits after separators") << "CCMMDD"
                                                     << "/"
                                                     << "99/03/05"
                                                     << "2010/03/05";
        QTest::newRow("ROC digits not a date") << "CCMMDD"
                                               << "/"
                                               << "1130230"
                                               << "";
        QTest::newRow("ROC digits wrong length") << "CCMMDD"
                                                 << "/"
                                                 << "11303051"
                                                 << "";
        QTest::newRow("empty") << "YYYY/MM/DD"
                               << "/"
                               << ""
                               << "";
    }
    // Both the style and the separator are set per row, because the ROC and Western rows react to
    // the separator differently.
    void dbDateSave()
    {
        QFETCH(QString, style);
        QFETCH(QString, separator);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        gCalendarFmt = style;
        gDateSep = separator;
        QCOMPARE(DBDateSave(typed), stored);
    }

    // Each row maps a stored Western day to its display text. ROC years subtract 1911 with no zero
    // padding, so 2024 shows as 113 and 2010 shows as 99. The rows also show that ROC year 99 sits
    // next to 100, which is 2011.
    void dbDateDisp_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("CCMMDD 2024") << "CCMMDD"
                                     << "/" << QVariant("2024/03/05") << "1130305";
        QTest::newRow("CCMMDD 2010") << "CCMMDD"
                                     << "/" << QVariant("2010/03/05") << "990305";
        QTest::newRow("CC/MM/DD 2024") << "CC/MM/DD"
                                       << "/" << QVariant("2024/03/05") << "113/03/05";
        QTest::newRow("CC/MM/DD 2010") << "CC/MM/DD"
                                       << "/" << QVariant("2010/03/05") << "99/03/05";
        QTest::newRow("Western") << "YYYY/MM/DD"
                                 << "/" << QVariant("2024/03/05") << "2024/03/05";
        // The separator replaces the slash for YYYY/MM/DD, but YYYY/MM keeps its slash whatever
        // separator is set.
        QTest::newRow("Western with dash separator") << "YYYY/MM/DD"
                                                     << "-" << QVariant("2024/03/05") << "2024-03-05";
        QTest::newRow("YY/MM/DD") << "YY/MM/DD"
                                  << "/" << QVariant("2010/03/05") << "10/03/05";
        QTest::newRow("YYMMDD") << "YYMMDD"
                                << "/" << QVariant("2024/03/05") << "240305";
        QTest::newRow("YYYY/MM ignores the separator") << "YYYY/MM"
                                                       << "-" << QVariant("2024/03/05") << "2024/03";
        // A style that is not one of the known names still fills in the uppercase DD, MM, YYYY and
        // YY placeholders, so DD.MM.YYYY gives 05.03.2024. Lowercase letters are not placeholders,
        // so yyyy/mm/dd comes out unchanged.
        QTest::newRow("own pattern") << "DD.MM.YYYY"
                                     << "/" << QVariant("2024/03/05") << "05.03.2024";
        QTest::newRow("own pattern, two-digit year") << "MM-DD-YY"
                                                     << "/" << QVariant("2024/03/05") << "03-05-24";
        QTest::newRow("style names with case") << "yyyy/mm/dd"
                                               << "/" << QVariant("2024/03/05") << "yyyy/mm/dd";
        // A date-time shows only its date, and a QDate value is handled like the text form, so
        // 2011-01-01 shows as 100/01/01. Impossible or empty input shows as empty text.
        QTest::newRow("date-time shows its date") << "YYYY/MM/DD"
                                                  << "/" << QVariant("2024/03/05 13:45:10") << "2024/03/05";
        QTest::newRow("date value") << "CC/MM/DD"
                                    << "/" << QVariant(QDate(2011, 1, 1)) << "100/01/01";
        QTest::newRow("not a date") << "YYYY/MM/DD"
                                    << "/" << QVariant("2024/02/30") << "";
        QTest::newRow("empty") << "YYYY/MM/DD"
                               << "/" << QVariant("") << "";
    }
    void dbDateDisp()
    {
        QFETCH(QString, style);
        QFETCH(QString, separator);
        QFETCH(QVariant, value);
        QFETCH(QString, shown);
        gCalendarFmt = style;
        gDateSep = separator;
        QCOMPARE(DBDateDisp(value), shown);
    }

    // What the display shows, typed back unchanged, is the stored day again.
    void displayAndEntryAgree_data()
    {
        QTest::addColumn<QString>("style");
        // These four styles are the ones whose display text DBDateSave reads back. The row names
        // are the style strings themselves, and gDateSep stays at the slash set by init.
        for (const char *style : {"CC/MM/DD", "YYYY/MM/DD", "YY/MM/DD", "CCMMDD"})
            QTest::newRow(style) << style;
    }
    void displayAndEntryAgree()
    {
        QFETCH(QString, style);
        gCalendarFmt = style;
        // 2010 gives a two-digit ROC year of 99 and 2011 gives a three-digit year of 100, so these
        // two days straddle the change in ROC year width. Under YY/MM/DD, 2010 shows as 10 and
        // reads back as 2000 + 10.
        for (const QString day : {"2010/03/05", "2024/12/31", "2011/01/01"})
            QCOMPARE(DBDateSave(DBDateDisp(day)), day);
    }

    // Six characters are split two, two, two and eight characters four, two, two, with the
    // separator between the parts, and the separator may be longer than one character. Ten
    // characters already holding the current separator are returned unchanged. Other lengths, or
    // ten characters using a different separator, give empty text.
    void dateAddSep_data()
    {
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("result");
        QTest::newRow("six") << "/"
                             << "240305"
                             << "24/03/05";
        QTest::newRow("eight") << "/"
                               << "20240305"
                               << "2024/03/05";
        QTest::newRow("long separator") << "--"
                                        << "20240305"
                                        << "2024--03--05";
        QTest::newRow("holds the separator") << "/"
                                             << "2024/03/05"
                                             << "2024/03/05";
        QTest::newRow("other separator, ten characters") << "/"
                                                         << "2024-03-05"
                                                         << "";
        QTest::newRow("seven digits") << "/"
                                      << "1130305"
                                      << "";
        // The characters are not checked for being digits, so abcdef is split like any six
        // characters.
        QTest::newRow("not digits") << "/"
                                    << "abcdef"
                                    << "ab/cd/ef";
        QTest::newRow("empty") << "/"
                               << ""
                               << "";
    }
    void dateAddSep()
    {
        QFETCH(QString, separator);
        QFETCH(QString, typed);
        QFETCH(QString, result);
        gDateSep = separator;
        // The global dateAddSep needs the scope prefix, because inside this class the slot of the
        // same name would hide it.
        QCOMPARE(::dateAddSep(typed), result);
    }

    // The plain-digit texts read without the general conversion give what it gives.
    void leadingNumberOfPlainDigits()
    {
        // The fixed texts cover several spellings of zero, and decimals such as 0.1 and 1.15 that
        // binary doubles cannot hold exactly. They also cover 15- and 16-digit values, a point at
        // either end, and leading and trailing zeros.
        QStringList texts{"0",
                          "00",
                          "0.0",
                          "7",
                          "2.5",
                          "0.1",
                          "0.3",
                          "1.15",
                          "123456789012345",
                          "12345678901234.5",
                          "0.000000000000001",
                          "999999999999999",
                          "9.99999999999999",
                          "1234567890123456",
                          "0.1234567890123456",
                          "5.",
                          ".5",
                          "007.250",
                          "3.14159265358979"};
        // Each loop step adds a spread-out whole number from the multiplication. For these i the
        // product stays below 10^15. The step also adds copies of that number with a point
        // inserted at positions 1, 4, 7 and so on, so 123456 also yields 1.23456 and 1234.56.
        for (int i = 0; i < 20000; ++i) {
            const quint64 digits = (quint64(i) * 2654435761u) % 1000000000000000ull;
            const QString whole = QString::number(digits);
            texts << whole;
            for (qsizetype at = 1; at < whole.size(); at += 3)
                texts << whole.left(at) + "." + whole.mid(at);
        }
        for (const QString &text : std::as_const(texts)) {
            bool ok = false;
            const double expected = text.toDouble(&ok);
            QVERIFY2(ok, qPrintable(text));
            QCOMPARE(leadingNumber(text), expected);
        }
    }

    // Whole numbers are written as the shortest form writes them.
    void numberTextOfWholeNumbers()
    {
        // Besides whole numbers of many sizes and both signs, the list holds 2.5 and -0.5. The
        // comparison with the shortest form is therefore also made for values with a fraction.
        QList<double> values{1,
                             -1,
                             3,
                             10,
                             -250,
                             1e15,
                             -1e15,
                             123456789012345,
                             9007199254740991.0,
                             -9007199254740991.0,
                             9007199254740992.0,
                             1e300,
                             4503599627370497.0,
                             2.5,
                             -0.5};
        for (int i = 0; i < 20000; ++i) {
            // Each pseudo-random whole number is added as itself, negated, and times 1024.
            // Multiplying by a power of two changes only the exponent, so the values reach larger
            // magnitudes while staying whole.
            const double value = double((qint64(i) * 2654435761) % 9007199254740991);
            values << value << -value << value * 1024;
        }
        // Zero is skipped in this loop and checked on its own below, where both 0.0 and -0.0 must
        // come out as plain 0.
        for (double value : std::as_const(values)) {
            if (value == 0.0)
                continue;
            QCOMPARE(numberText(value), QString::number(value, 'f', QLocale::FloatingPointShortest));
        }
        QCOMPARE(numberText(0.0), QString("0"));
        QCOMPARE(numberText(-0.0), QString("0"));
    }

    // Accepted are single-quoted text with inner quotes doubled, and numbers with a sign, a
    // leading point or an exponent. Blanks around a value, NULL, TRUE and FALSE in either case,
    // and dates between # or quotes are also accepted, as is the exact TO_DATE form. Refused is
    // anything with text outside the one literal, unbalanced quotes, operators, subqueries, hex,
    // comments and a bare undelimited date.
    void sqlLiterals_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("literal");
        for (const char *accepted : {"'abc'",
                                     "''",
                                     "'O''Neil'",
                                     "'說 \"x\" 碁'",
                                     "'a,'",
                                     "'x'' ); DROP TABLE T; --'",
                                     "12",
                                     "-1.5",
                                     "+.5",
                                     "1e3",
                                     "0",
                                     "NULL",
                                     "null",
                                     " 12 ",
                                     "TRUE",
                                     "false",
                                     "'2024/03/05 00:00:00'",
                                     "#2024/03/05 00:00:00#",
                                     "#2024-03-05#",
                                     "TO_DATE('2024/03/05 00:00:00','YYYY/MM/DD HH24:MI:SS')"})
            QTest::newRow(accepted) << QString::fromUtf8(accepted) << true;
        // Refused rows are named with a refused prefix so their purpose shows in the test log.
        // Line breaks in the name are written as \n so each row name prints on one line.
        for (const char *refused : {"",
                                    " ",
                                    "abc",
                                    "'abc",
                                    "'a'b'",
                                    "'a''",
                                    "1); DROP TABLE OCHECK; --",
                                    "1 OR 1=1",
                                    "'a' || 'b'",
                                    "'a'--",
                                    "(SELECT 1)",
                                    "0x1F",
                                    "1-1",
                                    "12 --",
                                    "NULL; DROP TABLE T",
                                    "#1/1/2024# OR 1=1",
                                    "#a#",
                                    "TO_DATE(SYSDATE)",
                                    "TO_DATE('1'||chr(39),'x')",
                                    "2024/03/05",
                                    "'a'\n;DROP TABLE T",
                                    "#2024/03/05 --#",
                                    "#--#"})
            QTest::newRow(qPrintable("refused: " + QString::fromUtf8(refused).replace("\n", "\\n")))
                << QString::fromUtf8(refused) << false;
    }
    void sqlLiterals()
    {
        QFETCH(QString, value);
        QFETCH(bool, literal);
        QCOMPARE(isSqlLiteral(value), literal);
    }

    // With qualified true, one schema prefix before a dot is allowed. With it false, a dot is
    // refused, so dbo.ORDERI passes only in the first case. Blanks around the name and non-ASCII
    // letters are accepted. A leading digit, inner blanks, quotes, semicolons, dashes and the
    // empty name are refused.
    void sqlNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("qualified");
        QTest::addColumn<bool>("plain");
        QTest::newRow("table") << "ORDERI" << true << true;
        QTest::newRow("column") << "CustCount01" << false << true;
        QTest::newRow("underscore") << "_x" << false << true;
        QTest::newRow("blanks around") << " Remark " << false << true;
        QTest::newRow("Chinese") << "備註" << false << true;
        QTest::newRow("schema and table") << "dbo.ORDERI" << true << true;
        QTest::newRow("dotted column") << "dbo.ORDERI" << false << false;
        QTest::newRow("empty") << "" << true << false;
        QTest::newRow("digit first") << "1x" << false << false;
        QTest::newRow("blank inside") << "a b" << false << false;
        QTest::newRow("statement") << "T; DROP TABLE T" << true << false;
        QTest::newRow("quoted") << "\"T\"" << true << false;
        QTest::newRow("comment") << "T--" << true << false;
    }
    void sqlNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, qualified);
        QFETCH(bool, plain);
        QCOMPARE(isPlainSqlName(name, qualified), plain);
    }
};

// QTEST_GUILESS_MAIN builds a main around QCoreApplication with no GUI. The moc include that
// follows is needed because this Q_OBJECT class is declared in the .cpp file rather than in a
// header.
QTEST_GUILESS_MAIN(TestSqlLiterals)
#include "tst_SqlLiterals.moc"
