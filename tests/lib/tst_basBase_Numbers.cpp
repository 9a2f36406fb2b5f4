// ROC dates, financial numerals, the Chinese weekday, the unified business
// number check and the check of typed numbers against a display format.
#include "Fixture.h"
#include "Workstation.h"
#include "diag/ErrReport.h"
#include "lib/devices/basBase_Numbers.h"
#include "platform/Cp950.h"

#include <QFile>
#include <QTest>
#include <memory>

namespace {

// The unified business number rule, worked out here on its own: the digit
// sums of digit times weight, position 7 left out when its digit is 7.
int partialSum(const QString &number)
{
    // Each digit is multiplied by the weight at its position, and the digits of each product are
    // added. Every product is at most 9 × 4 = 36, so `product / 10 + product % 10` is that digit
    // sum. For example, a 9 under weight 4 gives 36, which adds 3 + 6 = 9.
    static const int weights[] = {1, 2, 1, 2, 1, 2, 4, 1};
    int sum = 0;
    for (int i = 0; i < number.size(); ++i) {
        // The seventh digit (index 6) adds nothing when it is 7. So for these numbers the sum
        // covers only the other seven positions, which the rows with seventh digit 7 rely on.
        if (i == 6 && number[i] == u'7')
            continue;
        // The index into `weights` assumes at most eight characters. The test only passes
        // eight-character strings built by `completed`.
        const int product = number[i].digitValue() * weights[i];
        sum += product / 10 + product % 10;
    }
    return sum;
}

// The seven digits completed with the last digit that makes the checksum end
// in the given digit.
QString completed(const QString &sevenDigits, int lastDigitOfSum)
{
    // The last position has weight 1, so digit d adds exactly d. The ten candidates therefore give
    // ten different sum endings, and exactly one matches `lastDigitOfSum` for any seven-digit
    // input.
    for (int digit = 0; digit <= 9; ++digit) {
        const QString number = sevenDigits + QString::number(digit);
        if (partialSum(number) % 10 == lastDigitOfSum)
            return number;
    }
    // An empty string comes back only if no candidate matched.
    return {};
}

} // namespace

// Covers the ROC date, numeral, weekday, business-number and `IdCkNum` functions. Each test runs
// against a fresh fixture workstation whose recording seam captures messages and beeps.
class TestBasBaseNumbers : public QObject {
    Q_OBJECT

    std::unique_ptr<fixture::Workstation> station;
    // Valid only between `init` and `cleanup`, because `station` is null outside them.
    fixture::RecordingSeam &seam() { return station->seam(); }

private slots:
    // The fixed clock of 2024-05-01 13:45:10 is what `rocDatesOfNow` reads. 2024 − 1911 gives ROC
    // year 113.
    void init() { station = std::make_unique<fixture::Workstation>(QDateTime(QDate(2024, 5, 1), QTime(13, 45, 10))); }
    // Dropping the workstation after each test function keeps seam counts, messages and reported
    // tags from leaking into the next test.
    void cleanup() { station.reset(); }

    // The ROC year is the Gregorian year minus 1911: 2010 gives 99 and 2011 gives 100.
    void rocDates_data()
    {
        QTest::addColumn<QVariant>("date");
        QTest::addColumn<QString>("date6");
        QTest::addColumn<QString>("date8");
        QTest::addColumn<QString>("date12");
        QTest::addColumn<QStringList>("reports");
        const QStringList none;
        QTest::newRow("last day of ROC 99") << QVariant(QDate(2010, 12, 31)) << "991231"
                                            << "99/12/31"
                                            << "99年12月31日" << none;
        // Year 100 takes three digits, so the 'date6' text grows to seven characters, as in
        // "1000101".
        QTest::newRow("first day of ROC 100") << QVariant(QDate(2011, 1, 1)) << "1000101"
                                              << "100/01/01"
                                              << "100年01月01日" << none;
        // Only the date part of a date-time counts; 23:59:59 does not move it.
        QTest::newRow("date and time") << QVariant(QDateTime(QDate(2024, 5, 1), QTime(23, 59, 59))) << "1130501"
                                       << "113/05/01"
                                       << "113年05月01日" << none;
        QTest::newRow("text with one-digit month") << QVariant("2024/5/1") << "1130501"
                                                   << "113/05/01"
                                                   << "113年05月01日" << none;
        QTest::newRow("text with dashes") << QVariant("2024-12-25") << "1131225"
                                          << "113/12/25"
                                          << "113年12月25日" << none;
        // 1915 − 1911 = 4, which is padded to two digits, giving "04".
        QTest::newRow("ROC year below 10") << QVariant(QDate(1915, 3, 4)) << "040304"
                                           << "04/03/04"
                                           << "04年03月04日" << none;
        // A null value gives empty 6- and 8-form texts. `ROCDate12` instead gives blanks in place
        // of the numbers and reports nothing, so only three tags appear.
        QTest::newRow("null") << QVariant() << ""
                              << ""
                              << "  年  月  日" << QStringList{"ROCDate6", "ROCSDate", "ROCDate8"};
        QTest::newRow("empty text reads as null") << QVariant("") << ""
                                                  << ""
                                                  << "  年  月  日" << QStringList{"ROCDate6", "ROCSDate", "ROCDate8"};
        // February 30 does not parse. All four functions report, and even `ROCDate12` returns
        // empty.
        QTest::newRow("not a date") << QVariant("2024/02/30") << ""
                                    << ""
                                    << "" << QStringList{"ROCDate6", "ROCSDate", "ROCDate8", "ROCDate12"};
    }
    void rocDates()
    {
        QFETCH(QVariant, date);
        QTEST(ROCDate6(date), "date6");
        // `ROCSDate` is checked against the same column as `ROCDate6`, so the two must agree for
        // every row.
        QTEST(ROCSDate(date), "date6");
        QTEST(ROCDate8(date), "date8");
        QTEST(ROCDate12(date), "date12");
        // Tags are compared in call order, so a report from `ROCDate6` must come before one from
        // `ROCSDate`.
        QTEST(fixture::reportedTags(), "reports");
        // Any message a failed conversion shows must carry the warning icon.
        for (const auto &message : seam().messages)
            QCOMPARE(message.icon, platform::Icon::Warning);
    }

    void rocDatesOfNow()
    {
        // Without an argument each function reads the workstation clock fixed in `init`.
        QCOMPARE(ROCDate6(), QString("1130501"));
        QCOMPARE(ROCSDate(), QString("1130501"));
        QCOMPARE(ROCDate8(), QString("113/05/01"));
        QCOMPARE(ROCDate12(), QString("113年05月01日"));
    }

    void numerals_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("numerals");
        QTest::addColumn<bool>("reported");
        // Each digit becomes its financial numeral, and the text is padded on the left with 零 to
        // eight characters. 1234 has four characters, so four 零 come first.
        QTest::newRow("1234") << QVariant(1234) << "零零零零壹貳參肆" << false;
        // The point counts toward the eight but is then dropped. "12.5" has four characters, so
        // there are four 零 and then 壹貳伍, seven characters in all.
        QTest::newRow("12.5") << QVariant(12.5) << "零零零零壹貳伍" << false;
        QTest::newRow("12.5 as text") << QVariant("12.5") << "零零零零壹貳伍" << false;
        QTest::newRow("eight digits") << QVariant(qint64(12345678)) << "壹貳參肆伍陸柒捌" << false;
        QTest::newRow("every numeral") << QVariant("90678") << "零零零玖零陸柒捌" << false;
        QTest::newRow("zero") << QVariant(0) << "零零零零零零零零" << false;
        // "-12" is three characters, so five 零 are added, but the sign itself writes nothing. The
        // result is seven characters.
        QTest::newRow("sign appends nothing") << QVariant(-12) << "零零零零零壹貳" << false;
        // A whole double is written without a fraction, so 250.0 reads as "250": five 零 and then
        // 貳伍零.
        QTest::newRow("whole number as double") << QVariant(250.0) << "零零零零零貳伍零" << false;
        // Sums that binary fractions miss by a last bit are written with 15
        // significant digits: 0.3 and 3.3.
        QTest::newRow("0.1 + 0.2") << QVariant(0.1 + 0.2) << "零零零零零零參" << false;
        // 1.1 * 3 reads as "3.3": five 零 for padding, then 參參.
        QTest::newRow("1.1 * 3") << QVariant(1.1 * 3) << "零零零零零參參" << false;
        // Nine digits exceed the eight places. Only this case reports, beeps once and writes the
        // error file.
        QTest::newRow("nine digits") << QVariant(123456789) << "" << true;
        // Non-numeric and null values give empty text silently.
        QTest::newRow("not numeric") << QVariant("12a") << "" << false;
        QTest::newRow("null") << QVariant() << "" << false;
    }
    void numerals()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, reported);
        QTEST(basBase_Num2Cstr8(value), "numerals");
        QCOMPARE(fixture::reportedTags(), reported ? QStringList{"basBase_Num2Cstr8"} : QStringList());
        if (reported) {
            QCOMPARE(seam().beeps, 1);
            // The error file is read as CP950 and must name the failing procedure.
            QVERIFY(platform::fromCp950(fixture::readFile(gErrFile)).contains("處理程序: (basBase_Num2Cstr8)"));
        }
    }

    void weekday_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("weekday");
        // 2024-04-29 is a Monday; the rows walk forward one day each to the Sunday.
        QTest::newRow("Monday") << QVariant(QDate(2024, 4, 29)) << "一";
        QTest::newRow("Tuesday") << QVariant(QDate(2024, 4, 30)) << "二";
        QTest::newRow("Wednesday") << QVariant(QDate(2024, 5, 1)) << "三";
        QTest::newRow("Thursday, text") << QVariant("2024/05/02") << "四";
        QTest::newRow("Friday, date and time") << QVariant(QDateTime(QDate(2024, 5, 3), QTime(8, 0))) << "五";
        QTest::newRow("Saturday") << QVariant(QDate(2024, 5, 4)) << "六";
        QTest::newRow("Sunday") << QVariant(QDate(2024, 5, 5)) << "日";
        // Bad or null input gives empty text.
        QTest::newRow("not a date") << QVariant("abc") << "";
        QTest::newRow("null") << QVariant() << "";
    }
    void weekday()
    {
        QFETCH(QVariant, value);
        QTEST(basBase_CWeekDay(value), "weekday");
        // The weekday never reports. No message and no error file appear, even for the last two
        // rows.
        QVERIFY(seam().messages.isEmpty());
        QVERIFY(!QFile::exists(gErrFile));
    }

    void businessNumber_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("valid");
        // Numbers built with the rule: a checksum ending in 0 is valid, any
        // other ending is not, except 9 when the seventh digit is 7.
        QTest::newRow("checksum ends in 0") << completed("2209913", 0) << true;
        // The same seven digits completed to a sum ending in 1 or in 9 must fail when the seventh
        // digit is not 7.
        QTest::newRow("checksum ends in 1") << completed("2209913", 1) << false;
        QTest::newRow("checksum ends in 9") << completed("2209913", 9) << false;
        QTest::newRow("another valid number") << completed("0459525", 0) << true;
        // Each weight 2 and weight 4 product here has two digits, for example 9 × 2 = 18 and 9 × 4
        // = 36, so the digit-sum step matters.
        QTest::newRow("weights with two-digit products") << completed("9999999", 0) << true;
        QTest::newRow("seventh digit 7, sum ends in 0") << completed("1010107", 0) << true;
        // With the seventh digit 7 left out of the sum, endings 0 and 9 both pass.
        QTest::newRow("seventh digit 7, sum ends in 9") << completed("1010107", 9) << true;
        QTest::newRow("seventh digit 7, sum ends in 8") << completed("1010107", 8) << false;
        // Endings other than 0 and 9 still fail with the seventh digit 7.
        QTest::newRow("seventh digit 7, sum ends in 1") << completed("5521637", 1) << false;
        // A length other than eight fails, and so do a letter and empty text.
        QTest::newRow("seven characters") << "1234567" << false;
        QTest::newRow("nine characters") << "220991310" << false;
        QTest::newRow("letter") << "2209913A" << false;
        QTest::newRow("empty") << "" << false;
        // completed("0000000", 0) is "00000000", since every digit adds 0. Replacing its first
        // character gives "+0000000", which must pass with the sign counting as 0.
        QTest::newRow("a sign counts as 0") << "+" + completed("0000000", 0).mid(1) << true;
    }
    void businessNumber()
    {
        QFETCH(QString, number);
        QTEST(basBase_CheckBNO(number), "valid");
        // Checking the number never shows a message, whether it passes or fails.
        QVERIFY(seam().messages.isEmpty());
    }

    void idCkNum_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("formatted");
        // A result of 0 means the text fits the format and `formatted` holds the formatted text. A
        // result of 1 leaves it empty.
        QTest::newRow("thousands and two decimals") << "1234.5"
                                                    << "#,##0.00" << 0 << "1,234.50";
        // "#,##0" has four digit places, and 12345 needs five.
        QTest::newRow("five integer places, four allowed") << "12345"
                                                           << "#,##0" << 1 << "";
        QTest::newRow("negative") << "-123"
                                  << "#,##0" << 0 << "-123";
        QTest::newRow("sign inside") << "1-2"
                                     << "0" << 1 << "";
        // The minus takes a place: "-1234" needs five places against the four of "#,##0".
        QTest::newRow("the sign takes a place") << "-1234"
                                                << "#,##0" << 1 << "";
        QTest::newRow("too many decimals") << "1.234"
                                           << "0.00" << 1 << "";
        QTest::newRow("millions") << "1234567"
                                  << "#,###,##0.00" << 0 << "1,234,567.00";
        QTest::newRow("blanks around") << " 1234 "
                                       << " #,##0 " << 0 << "1,234";
        // "0" has one place, while "+5" needs two. "#0" has two, and the plus sign is dropped from
        // the output.
        QTest::newRow("plus sign takes a place too") << "+5"
                                                     << "0" << 1 << "";
        QTest::newRow("plus sign") << "+5"
                                   << "#0" << 0 << "5";
        QTest::newRow("only decimals") << ".5"
                                       << "0.00" << 0 << "0.50";
        // Empty text counts as the number 0.
        QTest::newRow("no digits is 0") << ""
                                        << "0" << 0 << "0";
        QTest::newRow("leading zeros") << "007"
                                       << "##0" << 0 << "7";
        QTest::newRow("letter") << "12a"
                                << "#,##0" << 1 << "";
        QTest::newRow("empty format") << "12"
                                      << "" << 1 << "";
        QTest::newRow("format without places") << "1"
                                               << "," << 1 << "";
        // 1.234 against 0.00 fails, yet this row expects 1.250 to pass against a pattern with two
        // decimal places, giving 1.25.
        QTest::newRow("more decimals than the pattern's digits") << "1.250"
                                                                 << "0.0# 元" << 0 << "1.25 元";
        // Worked values of the classic Format function.
        QTest::newRow("rounded half away from zero") << "1.25"
                                                     << "0.0 元" << 0 << "1.3 元";
        QTest::newRow("point kept without decimals") << "5"
                                                     << "0.##" << 0 << "5.";
        QTest::newRow("below 1 without a leading 0") << ".5"
                                                     << "#.##" << 0 << ".5";
        QTest::newRow("zero in #,##0") << "0"
                                       << "#,##0" << 0 << "0";
        // Sections split by ';' are positive;negative;zero. A negative value uses the second
        // section without its own minus: -5 with "0;(0)" gives "(5)".
        QTest::newRow("negative section") << "-5"
                                          << "0;(0)" << 0 << "(5)";
        QTest::newRow("positive in two sections") << "5"
                                                  << "0;(0)" << 0 << "5";
        QTest::newRow("zero in two sections") << "0"
                                              << "0;(0)" << 0 << "0";
        QTest::newRow("zero section") << "0"
                                      << "0;-0;零" << 0 << "零";
        QTest::newRow("negative of three sections") << "-3"
                                                    << "0;-0;零" << 0 << "-3";
        // When the negative section is empty, the positive one is used with a leading minus.
        QTest::newRow("empty negative section") << "-5"
                                                << "0;;零" << 0 << "-5";
        // An empty middle section does not stop the third from serving zero.
        QTest::newRow("zero after an empty section") << "0"
                                                     << "0;;零" << 0 << "零";
        // '%' multiplies by 100, so 0.25 shows as 25.0%.
        QTest::newRow("percent") << "0.25"
                                 << "0.0%" << 0 << "25.0%";
        QTest::newRow("percent, two decimals") << "0.256"
                                               << "0.00%" << 0 << "25.60%";
        // 0.256 needs three decimals, but "0.0%" offers only one, so the check fails.
        QTest::newRow("percent, decimals beyond the places") << "0.256"
                                                             << "0.0%" << 1 << "";
        QTest::newRow("quoted literal") << "12"
                                        << "\"NT$\"#,##0" << 0 << "NT$12";
        // The minus goes in front of the quoted literal, not next to the digits.
        QTest::newRow("minus in front of a literal") << "-1234"
                                                     << "\"NT$\"#,##0" << 0 << "-NT$1,234";
        QTest::newRow("quoted placeholders") << "19"
                                             << "\"##\"###\"##\"" << 0 << "##19##";
        QTest::newRow("escaped placeholder") << "7"
                                             << "\\#0" << 0 << "#7";
        // Digits fill the 0 placeholders from the right around the literal '-'.
        QTest::newRow("literal between digits") << "1234567"
                                                << "000-0000" << 0 << "123-4567";
        // A comma directly before the point, or at the end, divides by 1000: 1234 becomes 1.234,
        // which shows as "1".
        QTest::newRow("comma in front of the point scales") << "1234"
                                                            << "#,##0," << 0 << "1";
    }
    void idCkNum()
    {
        QFETCH(QString, text);
        QFETCH(QString, format);
        // The seed shows that both success and failure overwrite the output argument.
        QString formatted = "left over";
        QTEST(IdCkNum(text, format, formatted), "result");
        QTEST(formatted, "formatted");
        // No row shows a message, failing rows included.
        QVERIFY(seam().messages.isEmpty());
    }

    // A text with two points fits the places but is no number: the formatting
    // fails and is reported.
    void idCkNumNotANumber()
    {
        QString formatted;
        // "0.000" offers one integer place and three decimals, which "1.2.3" fits by length.
        QCOMPARE(IdCkNum("1.2.3", "0.000", formatted), 1);
        QCOMPARE(formatted, QString());
        // This failure adds exactly one tag, named after `IdCkNum`.
        QCOMPARE(fixture::reportedTags(), QStringList{"IdCkNum"});
    }
};

// Runs the tests under a core application without a GUI. Messages are read from the seam instead
// of dialogs.
QTEST_GUILESS_MAIN(TestBasBaseNumbers)
#include "tst_basBase_Numbers.moc"
