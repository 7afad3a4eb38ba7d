#include "utils/html_sanitizer.h"

#include <QTest>

namespace {
const QString kItalic = QStringLiteral("<span style=\"font-style: italic;\">");
const QString kStrike = QStringLiteral("<span style=\"text-decoration: line-through;\">");
} // namespace

class TestHtmlSanitizer : public QObject
{
    Q_OBJECT

private slots:
    void sanitize_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("safe");

        QTest::newRow("plain text") << "olá, tudo bem?"
                                    << "olá, tudo bem?";
        QTest::newRow("operator name in bold") << "<b>Ana</b>: oi"
                                               << "<b>Ana</b>: oi";
        QTest::newRow("every allowed tag")
            << "<b>1</b><strong>2</strong><i>3</i><em>4</em><s>5</s><del>6</del><u>7</u>8<br>9"
            << "<b>1</b><strong>2</strong><i>3</i><em>4</em><s>5</s><del>6</del><u>7</u>8<br>9";
        QTest::newRow("both spans") << kItalic + "a</span>" + kStrike + "b</span>"
                                    << kItalic + "a</span>" + kStrike + "b</span>";

        // Remote resources and scripts.
        QTest::newRow("img with remote src") << "<img src=\"http://evil.test/x.png\">"
                                             << "&lt;img src=&quot;http://evil.test/x.png&quot;&gt;";
        QTest::newRow("javascript link") << "<a href=\"javascript:alert(1)\">x</a>"
                                         << "&lt;a href=&quot;javascript:alert(1)&quot;&gt;x&lt;/a&gt;";
        QTest::newRow("style element") << "<style>p{background:url(http://e.test)}</style>"
                                       << "&lt;style&gt;p{background:url(http://e.test)}&lt;/style&gt;";
        QTest::newRow("script element") << "<script>alert(1)</script>"
                                        << "&lt;script&gt;alert(1)&lt;/script&gt;";
        QTest::newRow("upper-case script") << "<SCRIPT>x</SCRIPT>"
                                           << "&lt;SCRIPT&gt;x&lt;/SCRIPT&gt;";
        QTest::newRow("event attribute") << "<img src=x onerror=alert(1)>"
                                         << "&lt;img src=x onerror=alert(1)&gt;";
        QTest::newRow("iframe") << "<iframe src=//e.test>"
                                << "&lt;iframe src=//e.test&gt;";

        // Attributes on allowed tags are dropped.
        QTest::newRow("onclick on b") << "<b onclick=\"alert(1)\">x</b>"
                                      << "<b>x</b>";
        QTest::newRow("style on b") << "<b style='background:url(http://e.test)'>x</b>"
                                    << "<b>x</b>";
        QTest::newRow("upper-case allowed tags") << "<B>x</B><Br>"
                                                 << "<b>x</b><br>";
        QTest::newRow("br forms") << "<br/><br /><BR>"
                                  << "<br><br><br>";
        QTest::newRow("closing br is text") << "</br>"
                                            << "&lt;/br&gt;";
        QTest::newRow("self-closing b opens") << "<b/>x"
                                              << "<b>x</b>";

        // Span styles.
        QTest::newRow("span with a remote background")
            << "<span style=\"background:url(http://e.test/y.png)\">x</span>"
            << "&lt;span style=&quot;background:url(http://e.test/y.png)&quot;&gt;x&lt;/span&gt;";
        QTest::newRow("span without style") << "<span>x</span>"
                                            << "&lt;span&gt;x&lt;/span&gt;";
        QTest::newRow("span style without semicolon")
            << "<span style=\"font-style:italic\">x</span>" << kItalic + "x</span>";
        QTest::newRow("span style with spaces")
            << "<span style=\" text-decoration : line-through ; \">x</span>" << kStrike + "x</span>";
        QTest::newRow("span style unquoted") << "<span style=font-style:italic>x</span>" << kItalic + "x</span>";
        QTest::newRow("span with a second declaration")
            << "<span style=\"font-style: italic; color: red\">x</span>"
            << "&lt;span style=&quot;font-style: italic; color: red&quot;&gt;x&lt;/span&gt;";
        QTest::newRow("span style in capitals") << "<span style=\"FONT-STYLE: ITALIC\">x</span>"
                                                << "&lt;span style=&quot;FONT-STYLE: ITALIC&quot;&gt;x&lt;/span&gt;";
        QTest::newRow("span style with an entity")
            << "<span style=\"font-style&#58; italic\">x</span>"
            << "&lt;span style=&quot;font-style&amp;#58; italic&quot;&gt;x&lt;/span&gt;";
        QTest::newRow("span keeps only its style")
            << "<span onmouseover=\"x()\" style=\"font-style: italic;\" class=\"c\">x</span>" << kItalic + "x</span>";
        QTest::newRow("first style attribute decides")
            << "<span style=\"color:red\" style=\"font-style: italic;\">x"
            << "&lt;span style=&quot;color:red&quot; style=&quot;font-style: italic;&quot;&gt;x";

        // Nesting and balance.
        QTest::newRow("nested") << "<b><i>x</i></b>"
                                << "<b><i>x</i></b>";
        QTest::newRow("unclosed") << "<b>x"
                                  << "<b>x</b>";
        QTest::newRow("unclosed nested") << "<b><i>x"
                                         << "<b><i>x</i></b>";
        QTest::newRow("crossed closers reopen") << "<b>a<i>b</b>c</i>"
                                                << "<b>a<i>b</i></b><i>c</i>";
        QTest::newRow("closer without opener") << "x</b>"
                                               << "x&lt;/b&gt;";
        QTest::newRow("span closer without opener") << "</span>"
                                                    << "&lt;/span&gt;";
        QTest::newRow("span closer closes either span")
            << kItalic + kStrike + "x</span></span>" << kItalic + kStrike + "x</span></span>";
        QTest::newRow("closer with attributes") << "<b>x</b onclick=y>"
                                                << "<b>x</b>";

        // Entities are text.
        QTest::newRow("named entity") << "&lt;b&gt;"
                                      << "&amp;lt;b&amp;gt;";
        QTest::newRow("decimal entity") << "&#60;script&#62;"
                                        << "&amp;#60;script&amp;#62;";
        QTest::newRow("hex entity") << "&#x3c;img&#x3e;"
                                    << "&amp;#x3c;img&amp;#x3e;";
        QTest::newRow("double-encoded entity") << "&amp;lt;"
                                               << "&amp;amp;lt;";
        QTest::newRow("quotes") << "diz \"oi\""
                                << "diz &quot;oi&quot;";

        // Broken and exotic syntax.
        QTest::newRow("tag split by a line break") << "<b\n>x</b>"
                                                   << "<b>x</b>";
        QTest::newRow("name split by a line break") << "<scr\nipt>x"
                                                    << "&lt;scr\nipt&gt;x";
        QTest::newRow("less-than without greater-than") << "a < b"
                                                        << "a &lt; b";
        QTest::newRow("unfinished tag at the end") << "a <b"
                                                   << "a &lt;b";
        QTest::newRow("stray less-than before a tag") << "1 < 2 <b>x</b>"
                                                      << "1 &lt; 2 <b>x</b>";
        QTest::newRow("less-than inside a tag") << "<b <i>x</i>"
                                                << "&lt;b <i>x</i>";
        QTest::newRow("greater-than inside quotes") << "<b title=\"a>b\">x</b>"
                                                    << "&lt;b title=&quot;a&gt;b&quot;&gt;x&lt;/b&gt;";
        QTest::newRow("space after less-than") << "< b>x"
                                               << "&lt; b&gt;x";
        QTest::newRow("no-break space after the name")
            << QStringLiteral("<b\u00A0onclick=x>") << QStringLiteral("&lt;b\u00A0onclick=x&gt;");
        QTest::newRow("comment") << "<!-- <b>x</b> -->"
                                 << "&lt;!-- <b>x</b> --&gt;";
        QTest::newRow("CDATA") << "<![CDATA[<script>]]>"
                               << "&lt;![CDATA[&lt;script&gt;]]&gt;";
        QTest::newRow("processing instruction") << "<?xml x?>"
                                                << "&lt;?xml x?&gt;";
        QTest::newRow("empty") << ""
                               << "";

        QTest::newRow("nesting beyond the limit is text")
            << QStringLiteral("<b>").repeated(HtmlSanitizer::maxDepth() + 2)
            << QStringLiteral("<b>").repeated(HtmlSanitizer::maxDepth()) + QStringLiteral("&lt;b&gt;").repeated(2)
                + QStringLiteral("</b>").repeated(HtmlSanitizer::maxDepth());
        QTest::newRow("many lone less-thans")
            << QString(50000, QLatin1Char('<')) << QStringLiteral("&lt;").repeated(50000);
    }
    void sanitize()
    {
        QFETCH(QString, html);
        QFETCH(QString, safe);
        QCOMPARE(HtmlSanitizer::sanitize(html), safe);
    }

    void formatMessage_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("html");
        QTest::newRow("operator text") << "<b>Ana</b>: *oi*\ntudo _bem_?"
                                       << "<b>Ana</b>: <strong>oi</strong><br>tudo " + kItalic + "bem</span>?";
        QTest::newRow("crossed markers stay balanced")
            << "*a_b*c_"
            << "<strong>a" + kItalic + "b</span></strong>" + kItalic + "c</span>";
        QTest::newRow("tag split by a line break") << "<b\n>x"
                                                   << "&lt;b<br>&gt;x";
        QTest::newRow("markers inside an attribute") << "<img src=x_y_>"
                                                     << "&lt;img src=x" + kItalic + "y</span>&gt;";
        QTest::newRow("comparison and emphasis") << "a < b\n*c*"
                                                 << "a &lt; b<br><strong>c</strong>";
        QTest::newRow("script with emphasis") << "<script>*x*</script>"
                                              << "&lt;script&gt;<strong>x</strong>&lt;/script&gt;";
    }
    void formatMessage()
    {
        QFETCH(QString, text);
        QFETCH(QString, html);
        QCOMPARE(HtmlSanitizer::formatMessage(text), html);
    }
};

QTEST_GUILESS_MAIN(TestHtmlSanitizer)
#include "test_html_sanitizer.moc"
