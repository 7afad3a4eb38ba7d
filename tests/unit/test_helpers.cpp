/*
 * Unit tests, driven by Qt Test data tables, for the Helpers text and value formatters: chat
 * markers to HTML, tag stripping, date and time text, avatar URLs, colour parsing and last-message
 * captions. Each _data slot defines rows that its matching slot fetches and checks against one
 * Helpers call. The process time zone is fixed to America/Sao_Paulo before any test runs, so the
 * expected clock text for UTC inputs assumes UTC-3. The last two tests go through a Session and a
 * Message built from JSON, and through the process-wide current Settings, which the avatar test
 * puts back to a default Settings afterwards.
 */
#include "app/settings.h"
#include "app/zarvi_error.h"
#include "models/message.h"
#include "models/session.h"
#include "utils/helpers.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTimeZone>

#include <time.h>

namespace {
// Opening tags the parser is expected to emit for _ and ~ pairs; * pairs become a plain strong
// element instead.
const QString kItalic = QStringLiteral("<span style=\"font-style: italic;\">");
const QString kStrike = QStringLiteral("<span style=\"text-decoration: line-through;\">");
// Base server URL passed explicitly to getUserAvatarUrl; the expected URLs show it joined to the
// path with exactly one slash.
const QString kBase = QStringLiteral("https://api.zarvi.test");

// Builds a wall-clock time in the process zone, so its meaning depends on the TZ set in
// initTestCase; for example local(2024, 5, 10, 20, 0) is 23:00 UTC under UTC-3.
QDateTime local(int y, int mo, int d, int h, int mi)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::LocalTime);
}
} // namespace

class TestHelpers : public QObject
{
    Q_OBJECT

private slots:
    // TZ is set and tzset called before any test so local-time conversions in this process use São
    // Paulo; without this the UTC rows below would depend on the machine's zone.
    void initTestCase()
    {
        qputenv("TZ", "America/Sao_Paulo");
        tzset();
    }

    // A marker closes only on the same line, and \n, \r, U+2028 and U+2029 all end a line. Pairs
    // are taken left to right, so "*a*b*c*" bolds a and c, and a leftover marker stays literal.
    // Only \n becomes <br>; the other line ends are kept as they are.
    void whatsAppParser_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("html");
        QTest::newRow("three kinds in one line")
            << "*um* _dois_ ~tres~"
            << "<strong>um</strong> " + kItalic + "dois</span> " + kStrike + "tres</span>";
        QTest::newRow("markers on two lines stay") << "fim*\n*inicio"
                                                   << "fim*<br>*inicio";
        QTest::newRow("unpaired then a pair on the next line") << "*a\n*b*"
                                                               << "*a<br><strong>b</strong>";
        QTest::newRow("carriage return is a line end") << "*a\rb*"
                                                       << "*a\rb*";
        QTest::newRow("line separator is a line end") << QStringLiteral("_a\u2028b_") << QStringLiteral("_a\u2028b_");
        QTest::newRow("paragraph separator is a line end")
            << QStringLiteral("~a\u2029b~") << QStringLiteral("~a\u2029b~");
        QTest::newRow("shortest pairs") << "*a*b*c*"
                                        << "<strong>a</strong>b<strong>c</strong>";
        QTest::newRow("odd marker left") << "*a*b*"
                                         << "<strong>a</strong>b*";
        QTest::newRow("empty pair") << "** __"
                                    << "<strong></strong> " + kItalic + "</span>";
        // Markers pair even inside a word, so the underscores of snake_case_name italicise "case".
        QTest::newRow("underscores inside a word") << "snake_case_name"
                                                   << "snake" + kItalic + "case</span>name";
        // Markup already in the text passes through untouched, which the round trip in
        // quotedOperatorNameIsBoldAgain relies on.
        QTest::newRow("existing tags kept") << "<b>Ana</b>: *oi*"
                                            << "<b>Ana</b>: <strong>oi</strong>";
        QTest::newRow("nested markers") << "*_a_*"
                                        << "<strong>" + kItalic + "a</span></strong>";
        QTest::newRow("emoji inside") << QStringLiteral("*😀*") << QStringLiteral("<strong>😀</strong>");
        QTest::newRow("line breaks") << "a\n\nb"
                                     << "a<br><br>b";
        QTest::newRow("no markers") << "olá"
                                    << "olá";
        QTest::newRow("empty") << ""
                               << "";
    }
    // Each row compares the whole HTML string, so any change in the emitted tags or their
    // attributes fails it.
    void whatsAppParser()
    {
        QFETCH(QString, text);
        QFETCH(QString, html);
        QCOMPARE(Helpers::whatsAppParser(text), html);
    }

    // Each tag, from a '<' to the first following '>', becomes one '*' in removeHtmlTags and
    // disappears in removeHtmlTagsToCopy; a '<' with no later '>' stays as plain text.
    void removeHtmlTags_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("starred");
        QTest::addColumn<QString>("copied");
        QTest::newRow("operator name") << "<b>Ana</b>: oi"
                                       << "*Ana*: oi"
                                       << "Ana: oi";
        QTest::newRow("lone less-than") << "a < b"
                                        << "a < b"
                                        << "a < b";
        // The tag starts at the first '<' and ends at the first '>', so "<a<b>" is a single tag
        // and leaves "*c".
        QTest::newRow("tag runs to the first >") << "<a<b>c"
                                                 << "*c"
                                                 << "c";
        QTest::newRow("empty tag") << "x<>y"
                                   << "x*y"
                                   << "xy";
        // A tag may span a newline.
        QTest::newRow("tag across lines") << "a<b\nclass=x>c"
                                          << "a*c"
                                          << "ac";
        QTest::newRow("unclosed at the end") << "a<b>c<d"
                                             << "a*c<d"
                                             << "ac<d";
        // A '>' before any '<' is text, and the trailing '<' has nothing to close it.
        QTest::newRow("greater-than first") << "a>b<"
                                            << "a>b<"
                                            << "a>b<";
    }
    void removeHtmlTags()
    {
        QFETCH(QString, text);
        QFETCH(QString, starred);
        QFETCH(QString, copied);
        QCOMPARE(Helpers::removeHtmlTags(text), starred);
        QCOMPARE(Helpers::removeHtmlTagsToCopy(text), copied);
    }

    // Round trip: stripping turns the bold tags around the name into a '*' pair, which the parser
    // then bolds again as a strong element.
    void quotedOperatorNameIsBoldAgain()
    {
        QCOMPARE(Helpers::whatsAppParser(Helpers::removeHtmlTags(QStringLiteral("<b>Ana</b>: oi"))),
                 QStringLiteral("<strong>Ana</strong>: oi"));
    }

    // With now at 20:00 on 10 May, an instant on the same local day shows only "HH:mm" and any
    // other day shows "dd/MM HH:mm"; the same day and month a year earlier still counts as another
    // day.
    void formatDateTime_data()
    {
        QTest::addColumn<QString>("iso");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("text");
        const QDateTime now = local(2024, 5, 10, 20, 0);
        QTest::newRow("today") << "2024-05-10T14:05:00" << now << "14:05";
        QTest::newRow("same day last year") << "2023-05-10T14:05:00" << now << "10/05 14:05";
        // 02:30Z is 23:30 on 9 May at UTC-3, so it falls on the previous local day and gets the
        // date prefix.
        QTest::newRow("UTC late evening is yesterday here") << "2024-05-10T02:30:00Z" << now << "09/05 23:30";
        // 01:00Z on 11 May is 22:00 on 10 May locally, so it counts as today; fractional seconds
        // are accepted.
        QTest::newRow("UTC after midnight is today here") << "2024-05-11T01:00:00.123456Z" << now << "22:00";
        QTest::newRow("offset") << "2024-05-10T23:30:00-03:00" << now << "23:30";
        // A date without a time reads as local midnight.
        QTest::newRow("date only") << "2024-05-10" << now << "00:00";
        // now is the same instant as in the other rows, expressed in UTC (23:00Z); 22:00 local on
        // 10 May is still expected in the time-only form.
        QTest::newRow("now given in UTC") << "2024-05-10T22:00:00" << now.toUTC() << "22:00";
        // A space between date and time is accepted as well as 'T'.
        QTest::newRow("first minute of the day") << "2024-05-10 00:00:00" << local(2024, 5, 10, 0, 0) << "00:00";
        // 23:59:59 on 9 May against a now of midnight on the 10th is the previous day, and the
        // seconds are dropped.
        QTest::newRow("yesterday's last minute") << "2024-05-09T23:59:59" << local(2024, 5, 10, 0, 0) << "09/05 23:59";
    }
    void formatDateTime()
    {
        QFETCH(QString, iso);
        QFETCH(QDateTime, now);
        QFETCH(QString, text);
        QCOMPARE(Helpers::formatDateTime(iso, now), text);
    }

    // The one-argument overload compares with the current clock; a 2001 date is not today, so the
    // date prefix appears.
    void formatDateTimeOfTheCurrentClock()
    {
        QCOMPARE(Helpers::formatDateTime(QStringLiteral("2001-02-03T04:05:06")), QStringLiteral("03/02 04:05"));
    }

    // Inputs that are not ISO date-times, including out-of-range fields and day-first order.
    void formatDateTimeRejects_data()
    {
        QTest::addColumn<QString>("iso");
        QTest::newRow("empty") << "";
        QTest::newRow("word") << "ontem";
        QTest::newRow("month 13") << "2024-13-01T00:00:00";
        QTest::newRow("day first") << "10/05/2024 14:05";
        QTest::newRow("hour 25") << "2024-05-10T25:00:00";
    }
    // A row passes only if a ZarviError is thrown whose message quotes the rejected input; a
    // normal return reaches QFAIL.
    void formatDateTimeRejects()
    {
        QFETCH(QString, iso);
        try {
            Helpers::formatDateTime(iso, local(2024, 5, 10, 20, 0));
            QFAIL("no error for an invalid date-time");
        } catch (const ZarviError &e) {
            QVERIFY(e.message().contains(iso));
        }
    }

    // formatTime shows local time whatever zone the QDateTime carries, so 12:34 UTC becomes 09:34
    // at UTC-3; an invalid QDateTime yields an empty string.
    void formatTime_data()
    {
        QTest::addColumn<QDateTime>("dateTime");
        QTest::addColumn<QString>("text");
        QTest::newRow("local") << local(2024, 5, 10, 7, 3) << "07:03";
        QTest::newRow("UTC shown in local time")
            << QDateTime(QDate(2024, 5, 10), QTime(12, 34), QTimeZone::utc()) << "09:34";
        QTest::newRow("invalid") << QDateTime() << "";
    }
    void formatTime()
    {
        QFETCH(QDateTime, dateTime);
        QFETCH(QString, text);
        QCOMPARE(Helpers::formatTime(dateTime), text);
    }

    void getUserAvatarUrl_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("url");
        QTest::newRow("relative") << "avatars/1.png" << kBase + "/avatars/1.png";
        QTest::newRow("rooted") << "/avatars/1.png" << kBase + "/avatars/1.png";
        QTest::newRow("https") << "https://cdn.test/a.png"
                               << "https://cdn.test/a.png";
        QTest::newRow("http") << "http://cdn.test/a.png"
                              << "http://cdn.test/a.png";
        QTest::newRow("only the prefix counts") << "httpfoo/a.png"
                                                << "httpfoo/a.png";
        QTest::newRow("prefix is case-sensitive") << "HTTP://cdn.test/a.png" << kBase + "/HTTP://cdn.test/a.png";
        QTest::newRow("empty") << "" << kBase + "/";
    }
    void getUserAvatarUrl()
    {
        QFETCH(QString, path);
        QFETCH(QString, url);
        QCOMPARE(Helpers::getUserAvatarUrl(path, kBase), url);
    }

    // Only '#' followed by exactly six ASCII hex digits, of either case, is parsed; the result
    // puts 0xFF in the top byte over the RGB value, so "#1E1B4B" gives 0xFF1E1B4B. Every other
    // shape returns the fallback unchanged.
    void parseColor_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<quint32>("fallback");
        QTest::addColumn<quint32>("colour");
        QTest::newRow("upper case") << "#1E1B4B" << 0xFF000000u << 0xFF1E1B4Bu;
        QTest::newRow("lower case") << "#abcdef" << 0xFF000000u << 0xFFABCDEFu;
        QTest::newRow("black") << "#000000" << 0xFF123456u << 0xFF000000u;
        QTest::newRow("no hash") << "1E1B4B" << 0xFF123456u << 0xFF123456u;
        QTest::newRow("three digits") << "#FFF" << 0xFF123456u << 0xFF123456u;
        QTest::newRow("eight digits") << "#11223344" << 0xFF123456u << 0xFF123456u;
        QTest::newRow("not hexadecimal") << "#GG0000" << 0xFF123456u << 0xFF123456u;
        QTest::newRow("sign") << "#+12345" << 0xFF123456u << 0xFF123456u;
        QTest::newRow("leading space") << " #12345" << 0xFF123456u << 0xFF123456u;
        // The last character is a full-width six, which is rejected although Unicode classes it as
        // a digit.
        QTest::newRow("full-width digit") << QStringLiteral("#12345\uFF16") << 0xFF123456u << 0xFF123456u;
        QTest::newRow("empty, default fallback") << "" << 0xFF000000u << 0xFF000000u;
    }
    void parseColor()
    {
        QFETCH(QString, text);
        QFETCH(quint32, fallback);
        QFETCH(quint32, colour);
        QCOMPARE(Helpers::parseColor(text, fallback), colour);
    }

    // Known types map to fixed captions; matching is case-sensitive and an unknown type returns
    // the content itself. Status "5" gives "Mensagem apagada" before the type is considered, as
    // the text and image rows show.
    void lastMessageTextFor_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("text");
        QTest::newRow("deleted text") << "text"
                                      << "5"
                                      << "oi"
                                      << "Mensagem apagada";
        QTest::newRow("deleted image") << "image"
                                       << "5"
                                       << "https://x/a.png"
                                       << "Mensagem apagada";
        QTest::newRow("image") << "image"
                               << "4"
                               << "https://x/a.png"
                               << "Imagem";
        QTest::newRow("audio") << "audio"
                               << "1"
                               << "a"
                               << "Áudio";
        QTest::newRow("video") << "video"
                               << "1"
                               << "a"
                               << "Vídeo";
        QTest::newRow("location") << "location"
                                  << "1"
                                  << "{}"
                                  << "Localização";
        QTest::newRow("contact") << "contact"
                                 << "1"
                                 << "7"
                                 << "Contato";
        QTest::newRow("sticker") << "sticker"
                                 << "1"
                                 << "a"
                                 << "Figurinha";
        QTest::newRow("vcard") << "vcard"
                               << "1"
                               << "BEGIN:VCARD"
                               << "Cartão de Visita";
        QTest::newRow("document") << "document"
                                  << "1"
                                  << "{}"
                                  << "Documento";
        // Text content comes back raw, with its tags and markers.
        QTest::newRow("text") << "text"
                              << "1"
                              << "<b>Ana</b>: *oi*"
                              << "<b>Ana</b>: *oi*";
        QTest::newRow("unknown type") << "poll"
                                      << "1"
                                      << "Qual?"
                                      << "Qual?";
        QTest::newRow("type is case-sensitive") << "Image"
                                                << "1"
                                                << "x"
                                                << "x";
        // A link's content must be a JSON object with string "message" and "url"; it then reads
        // "message - url", so an empty message leaves a leading " - ". Plain text, an array, a
        // missing url or a non-string message all return the content unchanged.
        QTest::newRow("link") << "link"
                              << "1"
                              << R"({"message":"Veja","url":"https://x.test"})"
                              << "Veja - https://x.test";
        QTest::newRow("link with empty message") << "link"
                                                 << "1"
                                                 << R"({"message":"","url":"https://x.test"})"
                                                 << " - https://x.test";
        QTest::newRow("link not JSON") << "link"
                                       << "1"
                                       << "https://x.test"
                                       << "https://x.test";
        QTest::newRow("link array") << "link"
                                    << "1"
                                    << R"(["a"])"
                                    << R"(["a"])";
        QTest::newRow("link without url") << "link"
                                          << "1"
                                          << R"({"message":"a"})"
                                          << R"({"message":"a"})";
        QTest::newRow("link with a number") << "link"
                                            << "1"
                                            << R"({"message":1,"url":"u"})"
                                            << R"({"message":1,"url":"u"})";
    }
    void lastMessageTextFor()
    {
        QFETCH(QString, type);
        QFETCH(QString, status);
        QFETCH(QString, content);
        QFETCH(QString, text);
        QCOMPARE(Helpers::lastMessageTextFor(type, status, content), text);
    }

    // The session-level wrappers read the session's current last message.
    void sessionLastMessageText()
    {
        // A session built from JSON without a last message falls back to "Mensagem desconhecida".
        const auto session = Session::fromJson(QJsonDocument::fromJson(R"({"status":"active","has_new_messages":false,
            "created_at":"2024-03-05T10:00:00Z","updated_at":"2024-03-05T10:00:00Z"})")
                                                   .object());
        QCOMPARE(Helpers::getLastMessageText(*session), QStringLiteral("Mensagem desconhecida"));
        const auto message = Message::fromJson(QJsonDocument::fromJson(R"({"id":1,"from":"costumer","type":"vcard",
            "message":"BEGIN:VCARD","status":"2","created_at":"2024-03-05T17:04:00Z"})")
                                                   .object());
        // The session keeps this message object, so changing its status afterwards changes the
        // caption without another setLastMessage call.
        session->setLastMessage(message);
        QCOMPARE(Helpers::getLastMessageText(*session), QStringLiteral("Cartão de Visita"));
        message->setStatus(QStringLiteral("5"));
        QCOMPARE(Helpers::getLastMessageText(*session), QStringLiteral("Mensagem apagada"));
        // getMessageDate is expected to give the time alone here, with no day prefix.
        QCOMPARE(Helpers::getMessageDate(*message), QStringLiteral("14:04")); // São Paulo, UTC-3
    }

    // The avatar overload without a base reads the server URL from the current Settings; the test
    // installs one and then sets a default Settings back so later tests do not inherit it.
    void avatarAgainstConfiguredServer()
    {
        Settings s;
        s.serverUrl = QStringLiteral("https://desk.example.com");
        Settings::setCurrent(s);
        QCOMPARE(Helpers::getUserAvatarUrl(QStringLiteral("storage/a.png")),
                 QStringLiteral("https://desk.example.com/storage/a.png"));
        Settings::setCurrent(Settings());
    }
};

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication, since nothing here needs widgets.
QTEST_GUILESS_MAIN(TestHelpers)
#include "test_helpers.moc"
