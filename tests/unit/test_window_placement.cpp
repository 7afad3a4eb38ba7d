// Where the main window opens: its designed size on a first start, its own place later, and
// always somewhere the operator can reach with the mouse.

#include "app/window_placement.h"

#include <QTemporaryDir>
#include <QtTest>

class TestWindowPlacement : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstStart_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("expected");
        // 1280×800 is centred: x = (1920 − 1280) / 2 = 320, y = (1050 − 800) / 2 = 125.
        QTest::newRow("large screen: designed size, centred") << QRect(0, 0, 1920, 1050) << QRect(320, 125, 1280, 800);
        QTest::newRow("exactly the designed size") << QRect(0, 0, 1280, 800) << QRect(0, 0, 1280, 800);
        // Smaller than the designed size, the window takes 90 %: 1024 × 0.9 = 921.6 → 921 and 700
        // × 0.9 = 630, centred at (1024 − 921) / 2 = 51 and (700 − 630) / 2 = 35.
        QTest::newRow("small screen: 90 %") << QRect(0, 0, 1024, 700) << QRect(51, 35, 921, 630);
        // On a screen not at the origin the offsets are added to its corner: (1366 − 1229) / 2 =
        // 68 and (740 − 666) / 2 = 37.
        QTest::newRow("second screen's origin") << QRect(1920, 0, 1366, 740) << QRect(1920 + 68, 37, 1229, 666);
    }

    void firstStart()
    {
        QFETCH(QRect, available);
        QFETCH(QRect, expected);
        QCOMPARE(WindowPlacement::firstStart(available), expected);
    }

    void fit_data()
    {
        const QList<QRect> one{QRect(0, 0, 1920, 1050)};
        const QList<QRect> two{QRect(0, 0, 1920, 1050), QRect(1920, 0, 1280, 1000)};
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QRect>("saved");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("inside: kept") << one << QRect(100, 80, 1000, 700) << QRect(100, 80, 1000, 700);
        QTest::newRow("on the second screen: kept") << two << QRect(2000, 50, 1000, 700) << QRect(2000, 50, 1000, 700);
        // Centring on the remaining screen: (1920 − 1000) / 2 = 460 and (1050 − 700) / 2 = 175.
        QTest::newRow("second screen gone: centred on the first")
            << one << QRect(2000, 50, 1000, 700) << QRect(460, 175, 1000, 700);
        QTest::newRow("half off the right edge, title reachable: kept")
            << one << QRect(1500, 100, 1000, 700) << QRect(1500, 100, 1000, 700);
        // Only the top is moved, to the screen's top edge; x and the size stay.
        QTest::newRow("title above the screen: slid down")
            << one << QRect(300, -500, 1000, 700) << QRect(300, 0, 1000, 700);
        // A window larger than its screen is cut down to exactly that screen's rectangle.
        QTest::newRow("larger than its screen: shrunk inside")
            << two << QRect(1950, 10, 1600, 1200) << QRect(1920, 0, 1280, 1000);
        // The position is kept while the size is raised to the 360×480 minimum.
        QTest::newRow("tiny saved size: grown to the smallest usable")
            << one << QRect(100, 100, 50, 40) << QRect(100, 100, 360, 480);
    }

    void fit()
    {
        QFETCH(QList<QRect>, screens);
        QFETCH(QRect, saved);
        QFETCH(QRect, expected);
        QCOMPARE(WindowPlacement::fit(saved, screens), expected);
    }

    void fileRoundTripAndDamage()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("state/window.ini"));
        // A missing file reads as empty, and the write must create the missing "state" directory
        // on its own.
        QVERIFY(!WindowPlacement::read(path));
        QVERIFY((WindowPlacement{QRect(10, 20, 900, 600), true}.write(path)));
        const auto back = WindowPlacement::read(path);
        QVERIFY(back);
        QCOMPARE(back->geometry, QRect(10, 20, 900, 600));
        QVERIFY(back->maximized);

        // Unparsable text, a negative width and an oversized width must each make read return
        // empty; the file is truncated and rewritten for every case, and its content is shown if
        // the check fails.
        for (const QByteArray &damaged :
             {QByteArray("[window]\ngeometry=garbage\n"), QByteArray("[window]\ngeometry=@Rect(0 0 -5 10)\n"),
              QByteArray("[window]\ngeometry=@Rect(0 0 999999999 10)\n")}) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(damaged);
            f.close();
            QVERIFY2(!WindowPlacement::read(path), damaged.constData());
        }
    }
};

QTEST_GUILESS_MAIN(TestWindowPlacement)
#include "test_window_placement.moc"
