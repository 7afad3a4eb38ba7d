/*
 * Table-driven checks of VCard::read, which takes raw card text and returns a display name and a
 * phone, using the two placeholders below when a field is not found. Each row gives the card text
 * and the exact name and phone expected. The rows pin the parsing rules: markup tags are stripped
 * first, the FN value is trimmed and ends at a line break, and TEL must be uppercase and carry a
 * parameter before its colon. A 13-digit mobile number, even when split into groups by spaces, is
 * rewritten into a spaced, hyphenated form, while any other value is kept as written with only a
 * leading "+" added.
 */
#include "utils/vcard.h"

#include <QTest>

namespace {
// Returned when no FN value is found; an FN line holding only blanks counts as found and yields an
// empty name instead.
const QString kNoName = QStringLiteral("Nome não disponível");
const QString kNoPhone = QStringLiteral("Número não disponível");
} // namespace

class TestVCard : public QObject
{
    Q_OBJECT

private slots:
    void read_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("phone");
        QTest::newRow("mobile without + or spaces, CRLF card")
            << "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ana Souza\r\nTEL;TYPE=CELL:5511987654321\r\nEND:VCARD\r\n"
            << "Ana Souza"
            << "+55 11 98765-4321";
        // The waid parameter is ignored; the digits after the colon are read and regrouped.
        QTest::newRow("mobile with + and group spaces") << "FN:Ana\nTEL;type=CELL;waid=5511987654321:+55 11 987654321\n"
                                                        << "Ana"
                                                        << "+55 11 98765-4321";
        // A space inside the local part stops the rewrite, so the number comes back unchanged.
        QTest::newRow("space inside the local number is kept") << "FN:Ana\nTEL;CELL:+55 11 98765 4321\n"
                                                               << "Ana"
                                                               << "+55 11 98765 4321";
        QTest::newRow("hyphenated number is kept") << "TEL;CELL:+55 11 98765-4321" << kNoName << "+55 11 98765-4321";
        // Twelve digits do not fit the mobile form, so only the "+" is added.
        QTest::newRow("landline only gets the +") << "TEL;TYPE=WORK:551134567890" << kNoName << "+551134567890";
        // A bare "TEL:" with no parameter is not read as a phone.
        QTest::newRow("no parameter before the colon") << "FN:Ana\nTEL:5511987654321\n"
                                                       << "Ana" << kNoPhone;
        QTest::newRow("empty card") << "" << kNoName << kNoPhone;
        QTest::newRow("name ends before a carriage return") << "FN:  Bia  \r\nEND:VCARD"
                                                            << "Bia" << kNoPhone;
        QTest::newRow("name ends at a line separator") << QStringLiteral("FN:Bia\u2028Lima") << "Bia" << kNoPhone;
        // An empty FN value does not carry over to the next line.
        QTest::newRow("empty FN line does not reach the next line") << "FN:\nAna\n" << kNoName << kNoPhone;
        QTest::newRow("blank FN line is a found, empty name") << "FN:   \r\nFN:Ana\r\n"
                                                              << "" << kNoPhone;
        // After an empty FN value the search goes on and finds "FN:" inside the later "X-FN:"
        // line.
        QTest::newRow("later FN after an empty one") << "FN:\r\nX-FN:Ana\r\n"
                                                     << "Ana" << kNoPhone;
        QTest::newRow("tags removed first") << "FN:<b>Ana</b> Lima\nTEL;CELL:<i>5511987654321</i>"
                                            << "Ana Lima"
                                            << "+55 11 98765-4321";
        QTest::newRow("tag across lines removed") << "FN:Ana<br\n>Maria"
                                                  << "AnaMaria" << kNoPhone;
        // The value runs on across a CRLF into a line of digits and is kept raw, line break
        // included.
        QTest::newRow("phone runs into a next line of digits")
            << "TEL;CELL:11 2345\r\n6789\r\nEND:VCARD" << kNoName << "+11 2345\r\n6789";
        // The same run-on, once its digits are gathered, still fits the 13-digit mobile form and
        // is rewritten.
        QTest::newRow("run-on mobile still matches the mobile form")
            << "TEL;CELL:55 11\n987654321\nEND:VCARD" << kNoName << "+55 11 98765-4321";
        QTest::newRow("first TEL without digits is skipped") << "TEL;TYPE=X:abc\nTEL;TYPE=CELL:5511987654321\n"
                                                             << kNoName << "+55 11 98765-4321";
        QTest::newRow("parameters may span lines") << "TEL;\nTYPE=CELL:5511987654321" << kNoName << "+55 11 98765-4321";
        // A blank, a lone "+" or a lone hyphen is still a found phone: the result is the "+"
        // prefix plus whatever is left.
        QTest::newRow("blank TEL value") << "TEL;CELL: \r\nEND:VCARD" << kNoName << "+";
        QTest::newRow("lone plus") << "TEL;CELL:+\r\n" << kNoName << "+";
        QTest::newRow("hyphen only") << "TEL;CELL: -\r\n" << kNoName << "+-";
        // Only ASCII digits count, so these digits leave no phone at all.
        QTest::newRow("non-ASCII digits are not digits") << QStringLiteral("TEL;CELL:٥٥١١") << kNoName << kNoPhone;
        // No-break spaces between groups are treated like ordinary spaces.
        QTest::newRow("no-break spaces between groups")
            << QStringLiteral("TEL;CELL:55\u00A011\u00A0987654321") << kNoName << "+55 11 98765-4321";
        QTest::newRow("TEL is case-sensitive") << "tel;CELL:5511987654321" << kNoName << kNoPhone;
    }
    void read()
    {
        QFETCH(QString, text);
        QFETCH(QString, name);
        QFETCH(QString, phone);
        const VCard card = VCard::read(text);
        QCOMPARE(card.name, name);
        QCOMPARE(card.phone, phone);
    }
};

QTEST_GUILESS_MAIN(TestVCard)
#include "test_vcard.moc"
