/*
 * Checks that a session row's preview of its last text message is emphasis markup cut so its
 * visible characters fit a pixel width. sessionWithLast builds a session whose last message has a
 * chosen sender and text. Each data row pairs a text and a width with the HTML expected.
 * markupCutToTheWidth checks that the active-row and holding-row previews give that same HTML with
 * the Markup kind.
 */
#include "models/message.h"
#include "models/session.h"
#include "utils/row_preview.h"

#include <QJsonObject>
#include <QTest>

namespace {

// The session JSON holds only a status, the new-message flag and two timestamps. The last message
// always has id 7 and type text, and only its sender and body vary, so every row tests the same
// message shape.
QSharedPointer<Session> sessionWithLast(const QString &from, const QString &text)
{
    const auto session =
        Session::fromJson(QJsonObject{{QStringLiteral("status"), QStringLiteral("active")},
                                      {QStringLiteral("has_new_messages"), false},
                                      {QStringLiteral("created_at"), QStringLiteral("2024-03-05T10:00:00Z")},
                                      {QStringLiteral("updated_at"), QStringLiteral("2024-03-05T10:00:00Z")}});
    session->setLastMessage(
        Message::fromJson(QJsonObject{{QStringLiteral("id"), 7},
                                      {QStringLiteral("from"), from},
                                      {QStringLiteral("type"), QStringLiteral("text")},
                                      {QStringLiteral("message"), text},
                                      {QStringLiteral("status"), QStringLiteral("4")},
                                      {QStringLiteral("created_at"), QStringLiteral("2024-03-05T10:00:00Z")}}));
    return session;
}

} // namespace

// The line under a session's name for a text: emphasis markup cut to the row's width in the
// characters the reader sees, so a cut never falls inside a tag.
class TestRowPreview : public QObject
{
    Q_OBJECT

private slots:
    void markupCutToTheWidth_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("width");
        QTest::addColumn<QString>("html");
        // x200 fixes the scale the rows rely on: 50 of its characters fill 400 px, so each visible
        // character takes 8 px. The ellipsis is added beyond the width rather than counted in it;
        // for example, 152 px keeps 19 characters and then "...".
        const QString x200(200, QLatin1Char('x'));
        // 19 characters in 152 px
        QTest::newRow("a bold name, cut after it")
            << "*Olá Carla Dias*, tudo bem?" << 152.0 << "<b>Olá Carla Dias</b>, tud...";
        // 40 px holds 5 characters, "Olá C", and the bold tag that is still open is closed after
        // the ellipsis.
        QTest::newRow("cut inside the bold closes it") << "*Olá Carla Dias*" << 40.0 << "<b>Olá C...</b>";
        QTest::newRow("markup does not count") << "*um* _dois_" << 56.0 << "<b>um</b> <i>dois</i>";
        // Eight visible characters need 64 px, so only seven fit in 56 px. The ellipsis goes
        // inside the italic tag that is still open.
        QTest::newRow("one more character than fits") << "*um* _dois_!" << 56.0 << "<b>um</b> <i>dois...</i>";
        QTest::newRow("nested emphasis closes both") << "_*oi*_" << 8.0 << "<i><b>o...</b></i>";
        // A bold tag already in the text stays markup and costs no width, so 32 px keeps the four
        // letters "negr".
        QTest::newRow("a customer's own tag") << "<b>negrito</b> fim" << 32.0 << "<b>negr...</b>";
        // "<" is escaped to "&lt;" but counts as one character, so 40 px keeps "a < b".
        QTest::newRow("an escaped character counts once") << "a < b & c" << 40.0 << "a &lt; b...";
        QTest::newRow("a hostile tag stays text") << "<img src=x>" << 400.0 << "&lt;img src=x&gt;";
        QTest::newRow("a hostile tag cut") << "<img src=x>" << 32.0 << "&lt;img...";
        QTest::newRow("200 characters in 400 px") << x200 << 400.0 << x200.left(50) + "...";
        QTest::newRow("exactly the limit") << x200.left(50) << 400.0 << x200.left(50);
        // 47.9 / 8 = 5.98, which is taken as 5 characters, not rounded up to 6.
        QTest::newRow("width rounds down") << "*abcdef*" << 47.9 << "<b>abcde...</b>";
        // Each toned emoji is one grapheme cluster made of several UTF-16 code units, so 16 px
        // keeps two of them.
        QTest::newRow("clusters, not code units")
            << QStringLiteral("*👍🏽👍🏽👍🏽*") << 16.0 << QStringLiteral("<b>👍🏽👍🏽...</b>");
        QTest::newRow("combining mark stays with its letter")
            << QStringLiteral("_e\u0301e\u0301_") << 8.0 << QStringLiteral("<i>e\u0301...</i>");
        // With no room for a single character, only the ellipsis remains. A NaN width gives the
        // same result.
        QTest::newRow("zero width") << "*a*" << 0.0 << "...";
        QTest::newRow("not a number") << "a" << qQNaN() << "...";
        QTest::newRow("empty text") << "" << 80.0 << "";
    }
    void markupCutToTheWidth()
    {
        QFETCH(QString, text);
        QFETCH(double, width);
        QFETCH(QString, html);
        // The active row is built from a customer's message and the holding row from a system
        // notice, yet both must produce identical output.
        const RowPreview active = RowPreview::forActive(*sessionWithLast(QStringLiteral("costumer"), text), width);
        QCOMPARE(active.kind, RowPreview::Kind::Markup);
        QCOMPARE(active.text, html);
        // A waiting row shows a system notice the same way.
        const RowPreview holding = RowPreview::forHolding(*sessionWithLast(QStringLiteral("system"), text), width);
        QCOMPARE(holding.kind, RowPreview::Kind::Markup);
        QCOMPARE(holding.text, html);
    }
};

QTEST_GUILESS_MAIN(TestRowPreview)
#include "test_row_preview.moc"
