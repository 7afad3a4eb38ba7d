/*
 * Tests a phone-number helper whose library is loaded at run time from a folder, and whose loaded
 * state lasts for the whole run. initTestCase first shows that a load from a missing folder
 * reports a reason and leaves every check off. It then loads from the build's binary folder, and
 * every later slot relies on that load succeeding. The data-driven slots check the country list
 * (English names, calling codes, sort order), the validity of national numbers by region, and
 * which region a typed calling code selects.
 */
#include "utils/phone_validation.h"

#include <QtTest>

// The phone field's library, loaded on demand from the programs' folder.
class TestPhoneValidation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // A folder without the library gives a reason and leaves the checks off ...
        const QString missing = PhoneValidation::load(QStringLiteral("/nonexistent-folder"));
        // Only the prefix is checked, because the rest of the reason comes from the failed load.
        QVERIFY(missing.startsWith(QStringLiteral("Erro ao carregar a validação de telefone: ")));
        QVERIFY(!PhoneValidation::isLoaded());
        // While nothing is loaded, the country list is empty.
        QVERIFY(PhoneValidation::countries().isEmpty());
        // Validation returns false even for the Brazilian mobile that
        // numbersAreCheckedByTheirCountry expects to pass once loaded, so a false here comes from
        // the unloaded state, not from the number.
        QVERIFY(
            !PhoneValidation::isValidNumber(QStringLiteral("BR"), QStringLiteral("55"), QStringLiteral("11912345678")));
        // ... and a later load from the right folder still succeeds.
        QCOMPARE(PhoneValidation::load(QStringLiteral(ZARVI_BIN_DIR)), QString());
        // load returned an empty string just above, and that empty string means success.
        QVERIFY(PhoneValidation::isLoaded());
    }

    void countriesHaveEnglishNamesAndCallingCodes_data()
    {
        QTest::addColumn<QString>("region");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        QTest::newRow("Brazil") << "BR"
                                << "Brazil"
                                << "55";
        QTest::newRow("Germany") << "DE"
                                 << "Germany"
                                 << "49";
        QTest::newRow("United States") << "US"
                                       << "United States"
                                       << "1";
        // American Samoa shares calling code 1 and is listed with its area code 684 appended, so
        // its calling code reads "1684" rather than "1".
        QTest::newRow("American Samoa by its area code") << "AS"
                                                         << "American Samoa"
                                                         << "1684";
    }

    void countriesHaveEnglishNamesAndCallingCodes()
    {
        QFETCH(QString, region);
        QFETCH(QString, name);
        QFETCH(QString, code);
        const auto &countries = PhoneValidation::countries();
        // More than 200 entries guards against a partial list without fixing an exact count.
        QVERIFY(countries.size() > 200);
        // The lookup is by region code, not name, so the name comparison below really tests the
        // English name.
        const auto it = std::find_if(countries.begin(), countries.end(),
                                     [&](const PhoneValidation::Country &c) { return c.region == region; });
        QVERIFY(it != countries.end());
        QCOMPARE(it->name, name);
        QCOMPARE(it->callingCode, code);
    }

    void countriesAreSortedByName()
    {
        const auto &countries = PhoneValidation::countries();
        // Each adjacent pair is compared, starting at index 1, using locale-aware collation rather
        // than raw code points. An empty or one-entry list passes without any check.
        for (qsizetype i = 1; i < countries.size(); ++i)
            QVERIFY2(QString::localeAwareCompare(countries[i - 1].name, countries[i].name) <= 0,
                     qPrintable(countries[i - 1].name + " > " + countries[i].name));
    }

    void numbersAreCheckedByTheirCountry_data()
    {
        QTest::addColumn<QString>("region");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("national");
        QTest::addColumn<bool>("valid");
        QTest::newRow("Brazilian mobile") << "BR"
                                          << "55"
                                          << "11912345678" << true;
        QTest::newRow("Brazilian landline") << "BR"
                                            << "55"
                                            << "1131234567" << true;
        QTest::newRow("Brazilian, too short") << "BR"
                                              << "55"
                                              << "119123" << false;
        QTest::newRow("Brazilian, too long") << "BR"
                                             << "55"
                                             << "119123456789" << false;
        // Here the length is right and only the area code 00 makes the number invalid.
        QTest::newRow("Brazilian, no area code 00") << "BR"
                                                    << "55"
                                                    << "00912345678" << false;
        QTest::newRow("American") << "US"
                                  << "1"
                                  << "2015550123" << true;
        // These are the same digits as the valid Brazilian mobile, so the region alone decides the
        // result.
        QTest::newRow("a Brazilian number as American") << "US"
                                                        << "1"
                                                        << "11912345678" << false;
        QTest::newRow("German mobile") << "DE"
                                       << "49"
                                       << "15123456789" << true;
        // After the four-digit code "1684", only the seven remaining digits are passed as the
        // national number.
        QTest::newRow("American Samoa after its area code") << "AS"
                                                            << "1684"
                                                            << "7331234" << true;
        QTest::newRow("empty") << "BR"
                               << "55"
                               << "" << false;
        // Non-digit input must give false.
        QTest::newRow("not digits") << "BR"
                                    << "55"
                                    << "abc" << false;
    }

    void numbersAreCheckedByTheirCountry()
    {
        QFETCH(QString, region);
        QFETCH(QString, code);
        QFETCH(QString, national);
        QFETCH(bool, valid);
        // The expected bool is compared exactly, so an invalid number must return false and a
        // valid one true.
        QCOMPARE(PhoneValidation::isValidNumber(region, code, national), valid);
    }

    void aCallingCodeNamesItsCountry_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("region");
        // When the current region uses the typed code, as Jersey does with 44, the current region
        // is kept.
        QTest::newRow("the current country keeps its shared code") << "44"
                                                                   << "JE"
                                                                   << "JE";
        // When the current region does not use the code, the code's main country is chosen: 44
        // from Brazil gives GB.
        QTest::newRow("a shared code names its main country") << "44"
                                                              << "BR"
                                                              << "GB";
        // Code 1 from an unrelated region gives US, not Canada.
        QTest::newRow("not Canada, first by name") << "1"
                                                   << "BR"
                                                   << "US";
        // A code that includes an area code, like 1684, selects that one territory.
        QTest::newRow("an area-code form") << "1684"
                                           << "BR"
                                           << "AS";
        QTest::newRow("a single country") << "55"
                                          << "US"
                                          << "BR";
        // An unknown code returns the current region unchanged.
        QTest::newRow("an unknown code keeps the country") << "999"
                                                           << "DE"
                                                           << "DE";
    }

    void aCallingCodeNamesItsCountry()
    {
        QFETCH(QString, code);
        QFETCH(QString, current);
        QFETCH(QString, region);
        QCOMPARE(PhoneValidation::regionFor(code, current), region);
    }
};

QTEST_GUILESS_MAIN(TestPhoneValidation)
#include "test_phone_validation.moc"
