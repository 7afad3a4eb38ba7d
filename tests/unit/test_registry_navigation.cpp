// Service registry lifecycle, route binding, the page and overlay stacks, and the observable
// list and map.

#include "app/navigator.h"
#include "app/observable.h"
#include "app/service_registry.h"

#include <QPointer>
#include <QtTest>

#include <string>
#include <vector>

namespace {

// Counters shared by every controller instance of both types; init() zeroes them before each test
// function, so a total such as g_inits == 3 counts only what the current test did.
int g_inits = 0;
int g_closes = 0;

// Counts its own start hook in inits and both hooks in the globals;
// routeBoundInstancesLeaveWithTheirPage registers it before any page opens, where the test expects
// it to stay for the whole run.
class AccountController : public QObject, public Service
{
    Q_OBJECT
public:
    int inits = 0;
    void onInit() override { ++inits, ++g_inits; }
    void onClose() override { ++g_closes; }
};

// Same counting as AccountController but a distinct type, so the registry keys it separately; it
// is registered after a page opens so its lifetime can follow that page.
class RealtimeController : public QObject, public Service
{
    Q_OBJECT
public:
    int inits = 0;
    void onInit() override { ++inits, ++g_inits; }
    void onClose() override { ++g_closes; }
};

// Never put into any registry, so looking it up must fail, and the error must carry this class
// name.
class NeverRegistered : public QObject
{
    Q_OBJECT
};

} // namespace

class TestRegistryNavigation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs init() before every test function, so no count leaks from one test into the
    // next.
    void init() { g_inits = g_closes = 0; }

    void registerKeepsTheFirstInstance()
    {
        ServiceRegistry registry;
        auto *first = new AccountController;
        QPointer<AccountController> second = new AccountController;
        // put returns the instance the registry now holds for the type; on the first put of a
        // type, that is the argument itself.
        QCOMPARE(registry.put(first), first);
        QCOMPARE(first->inits, 1); // registering performs the first look-up
        // A second instance of an already held type: put hands back the stored one, and the
        // QPointer below shows the newcomer is deleted at once, before any deferred delete is
        // processed.
        QCOMPARE(registry.put(second.data()), first);
        QVERIFY(second.isNull()); // dropped, its start hook never ran
        QCOMPARE(g_inits, 1);
        // A later find returns the stored instance without running onInit again, as the unchanged
        // inits on the next line shows.
        QCOMPARE(registry.find<AccountController>(), first);
        QCOMPARE(first->inits, 1);
    }

    void unknownTypeNamesTheType()
    {
        ServiceRegistry registry;
        try {
            // find is expected to throw ZarviError for an unregistered type; QFAIL is reached only
            // if no exception comes.
            registry.find<NeverRegistered>();
            QFAIL("look-up of an unregistered type must fail");
        } catch (const ZarviError &e) {
            // qPrintable passes the actual message into the failure report, so a wrong wording
            // shows up in the log.
            QVERIFY2(e.message().contains(QLatin1String("NeverRegistered")), qPrintable(e.message()));
        }
    }

    void routeBoundInstancesLeaveWithTheirPage()
    {
        Navigator nav;
        ServiceRegistry registry;
        // The registry needs the navigator to learn when pages go away, which is what ends
        // route-bound instances.
        registry.setNavigator(&nav);
        registry.put(new AccountController); // before any page: lives for the run

        // "/" becomes the only page, and the RealtimeController put next is bound to it.
        nav.clearAndOpen(QStringLiteral("/"));
        QPointer<RealtimeController> realtime = registry.put(new RealtimeController);
        nav.push(QStringLiteral("/chat"));
        nav.back(); // leaving "/chat" must not touch what "/" owns
        QVERIFY(registry.has<RealtimeController>());

        // Replacing the whole stack removes "/", so its RealtimeController leaves while the
        // run-long AccountController stays; g_closes == 1 means only the removed instance's
        // onClose ran.
        nav.clearAndOpen(QStringLiteral("/login")); // a logout
        QVERIFY(!registry.has<RealtimeController>());
        QVERIFY(registry.has<AccountController>());
        QCOMPARE(g_closes, 1);
        // The removed instance is expected to go through a deferred delete: the QPointer stays set
        // until posted DeferredDelete events are processed here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(realtime.isNull());

        // The next main page gets a fresh instance with its own start hook.
        nav.clearAndOpen(QStringLiteral("/"));
        auto *again = registry.put(new RealtimeController);
        QCOMPARE(again->inits, 1);
        // Three starts in this test: AccountController at registration, the first
        // RealtimeController, and this fresh one.
        QCOMPARE(g_inits, 3);
    }

    void navigationOperations()
    {
        Navigator nav;
        // Counts removed pages. Here that is "/chat" dropped by replace and "/search" dropped by
        // back, while the refused back adds nothing, giving the 2 checked below.
        QSignalSpy removed(&nav, &Navigator::pageRemoved);
        nav.push(QStringLiteral("/"));
        // Arguments travel with the pushed route and are read back through currentArguments for
        // the top page.
        nav.push(QStringLiteral("/chat"), {{QStringLiteral("session"), 42}});
        QCOMPARE(nav.currentRoute(), QStringLiteral("/chat"));
        QCOMPARE(nav.currentArguments().value(QStringLiteral("session")).toInt(), 42);
        // replace swaps only the top page, so the stack becomes ["/", "/search"] and depth stays
        // 2.
        nav.replace(QStringLiteral("/search"));
        QCOMPARE(nav.depth(), 2);
        QCOMPARE(nav.currentRoute(), QStringLiteral("/search"));
        QVERIFY(nav.back());
        QCOMPARE(nav.currentRoute(), QStringLiteral("/"));
        QVERIFY(!nav.back()); // the last page stays
        QCOMPARE(nav.depth(), 1);
        QCOMPARE(removed.count(), 2);
        // An unknown route throws, and the stack is left as it was.
        QVERIFY_THROWS_EXCEPTION(ZarviError, nav.push(QStringLiteral("/nowhere")));
        QCOMPARE(nav.depth(), 1);
    }

    void oneStepBackClosesNoticeThenDialogThenPage()
    {
        Navigator nav;
        nav.push(QStringLiteral("/"));
        nav.push(QStringLiteral("/chat"));
        // openOverlay returns an id, and overlayClosed carries that id as its first argument, so
        // each close below is matched to its overlay.
        const int dialog = nav.openOverlay(Navigator::Dialog, QStringLiteral("TransferChatDialogWidget"));
        const int notice = nav.openOverlay(Navigator::Notice, QStringLiteral("Sucesso"));
        const int sheet = nav.openOverlay(Navigator::Sheet, QStringLiteral("Anexos")); // opened after the notice
        QSignalSpy closed(&nav, &Navigator::overlayClosed);

        // While overlays are open, back closes one of them instead of a page. The expected order
        // is the notice first, then the sheet, then the dialog, and only after that the "/chat"
        // page.
        QVERIFY(nav.back());
        QCOMPARE(closed.takeFirst().at(0).toInt(), notice); // the notice first, though the sheet is newer
        QVERIFY(nav.back());
        QCOMPARE(closed.takeFirst().at(0).toInt(), sheet);
        QVERIFY(nav.back());
        QCOMPARE(closed.takeFirst().at(0).toInt(), dialog);
        QCOMPARE(nav.currentRoute(), QStringLiteral("/chat"));
        QVERIFY(nav.back());
        QCOMPARE(nav.currentRoute(), QStringLiteral("/"));

        nav.openOverlay(Navigator::Dialog, QStringLiteral("x"));
        // Clearing the page stack also closes every open overlay.
        nav.clearAndOpen(QStringLiteral("/login"));
        QCOMPARE(nav.overlayCount(), 0);
    }

    void observableListNotifies()
    {
        ObservableList<int> list;
        QSignalSpy count(&list, &ObservableListBase::countChanged);
        QSignalSpy changed(&list, &ObservableListBase::changed);
        QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
        QSignalSpy layout(&list, &QAbstractItemModel::layoutChanged);
        list.append(3);
        list.append(1);
        list.insert(0, 2);
        QCOMPARE(list.items(), (QList<int>{2, 3, 1}));
        // Each append and insert is reported as its own rowsInserted, giving 3.
        QCOMPARE(inserted.count(), 3);
        list.sort([](int a, int b) { return a < b; });
        QCOMPARE(list.items(), (QList<int>{1, 2, 3}));
        // A sort is reported as one layoutChanged, not as row moves.
        QCOMPARE(layout.count(), 1);
        // removeIf returns how many it removed: from {1, 2, 3} it drops 1 and 3, leaving {2}.
        QCOMPARE(list.removeIf([](int v) { return v != 2; }), 2);
        list.setItems({7}); // same size: no count change
        list.refresh();
        // countChanged fires 4 times: three inserts (0→1→2→3), then removeIf (3→1). setItems keeps
        // the size at 1, and refresh changes no count.
        QCOMPARE(count.count(), 4);
        // changed fires once for each mutating call, refresh included: three inserts, sort,
        // removeIf (once for two rows), setItems and refresh make 7.
        QCOMPARE(changed.count(), 7);
        QCOMPARE(list.data(list.index(0), ObservableListBase::ItemRole).toInt(), 7);
        // get past the end returns an invalid QVariant rather than failing.
        QVERIFY(!list.get(5).isValid());
    }

    void observableListReorderIsALayoutChange()
    {
        ObservableList<int> list;
        list.setItems({10, 20, 30});
        const QPersistentModelIndex thirty(list.index(2));
        QSignalSpy reset(&list, &QAbstractItemModel::modelReset);
        QSignalSpy layout(&list, &QAbstractItemModel::layoutChanged);
        // reorder(rows) puts old row rows[i] at new row i: {2, 0, 1} over {10, 20, 30} gives {30,
        // 10, 20}.
        QVERIFY(list.reorder({2, 0, 1}));
        QCOMPARE(list.items(), (QList<int>{30, 10, 20}));
        QCOMPARE(thirty.row(), 0); // the persistent index followed its element
        QCOMPARE(layout.count(), 1);
        // No model reset, which is what lets persistent indexes follow their elements.
        QCOMPARE(reset.count(), 0);
        // A repeated row, or a list of the wrong length, is refused with false and leaves the list
        // untouched.
        QVERIFY(!list.reorder({0, 0, 1})); // not a permutation
        QVERIFY(!list.reorder({0, 1}));
        QCOMPARE(list.items(), (QList<int>{30, 10, 20}));
    }

    // Every kind of move: each element ends where rows puts it, with its persistent index,
    // and readers see one layout change, moved or not, the storage shared with a copy or not.
    void observableListReorderPermutations_data()
    {
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<bool>("shared");
        // Even the identity permutation must produce exactly one layoutChanged and one changed.
        QTest::newRow("nothing moves") << QList<int>{0, 1, 2, 3, 4, 5} << false;
        QTest::newRow("one element up") << QList<int>{0, 4, 1, 2, 3, 5} << false;
        QTest::newRow("one element down") << QList<int>{0, 2, 3, 4, 1, 5} << false;
        QTest::newRow("two swapped apart") << QList<int>{0, 4, 2, 3, 1, 5} << false;
        QTest::newRow("reversed") << QList<int>{5, 4, 3, 2, 1, 0} << false;
        // The copy shares QList's implicitly shared storage with the model. After reorder it must
        // still equal before, so the reorder must not write through into the copy.
        QTest::newRow("reversed, storage shared") << QList<int>{5, 4, 3, 2, 1, 0} << true;
        QTest::newRow("one element up, storage shared") << QList<int>{0, 4, 1, 2, 3, 5} << true;
    }

    void observableListReorderPermutations()
    {
        QFETCH(QList<int>, rows);
        QFETCH(bool, shared);
        const QList<int> before{10, 11, 12, 13, 14, 15};
        ObservableList<int> list;
        list.setItems(before);
        // A copy is taken only in the shared rows, where it holds the storage shared during the
        // reorder.
        const QList<int> copy = shared ? list.items() : QList<int>();
        QList<QPersistentModelIndex> persistent;
        // persistent[k] tracks the element that started at row k.
        for (int i = 0; i < before.size(); ++i)
            persistent << QPersistentModelIndex(list.index(i));
        QSignalSpy layout(&list, &QAbstractItemModel::layoutChanged);
        QSignalSpy changed(&list, &ObservableListBase::changed);
        QVERIFY(list.reorder(rows));
        // In "one element up", rows {0, 4, 1, 2, 3, 5} puts 14 at row 1, so persistent[4].row()
        // must be 1.
        for (int i = 0; i < rows.size(); ++i) {
            QCOMPARE(list.at(i), before.at(rows.at(i)));
            QCOMPARE(persistent.at(rows.at(i)).row(), i);
        }
        QCOMPARE(layout.count(), 1);
        QCOMPARE(changed.count(), 1);
        if (shared)
            QCOMPARE(copy, before);
    }

    // One element to another row: the same elements, persistent indexes and signals as
    // reorder() with that permutation, for elements moved as bytes (shared pointers) and
    // elements that are not (std::string), with the storage shared with a copy or not.
    void observableListMoveRowIsTheSameReorder_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("shared");
        QTest::newRow("up to the top") << 4 << 0 << false;
        QTest::newRow("down to the end") << 1 << 5 << false;
        QTest::newRow("to the next row") << 2 << 3 << false;
        QTest::newRow("nowhere") << 3 << 3 << false;
        QTest::newRow("up, storage shared") << 5 << 1 << true;
        QTest::newRow("down, storage shared") << 0 << 4 << true;
    }

    void observableListMoveRowIsTheSameReorder()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(bool, shared);
        QList<int> rows{0, 1, 2, 3, 4, 5};
        // QList::move builds the permutation moveRow must match: moving 4 to 0 gives rows {4, 0,
        // 1, 2, 3, 5}.
        rows.move(from, to);
        QList<QSharedPointer<QObject>> objects;
        std::vector<std::string> texts;
        for (int i = 0; i < 6; ++i) {
            objects << QSharedPointer<QObject>::create();
            texts.push_back(std::string(40, char('a' + i))); // longer than the small-string buffer
        }
        // The same move is checked for shared pointers and for strings that hold heap storage.
        checkMove(objects, rows, from, to, shared);
        checkMove(QList<std::string>(texts.begin(), texts.end()), rows, from, to, shared);
    }

    void observableListMoveRowRefusesRowsOutOfRange()
    {
        ObservableList<int> list;
        list.setItems({1, 2, 3});
        // The revision is snapshotted so the test can show that refused moves leave it alone.
        const quint64 revision = list.revision();
        // This spies on the announcement itself, so a refused move must not even begin a layout
        // change.
        QSignalSpy layout(&list, &QAbstractItemModel::layoutAboutToBeChanged);
        // A target must be an existing row: with three elements, the last valid row is 2, so 3 is
        // refused.
        QVERIFY(!list.moveRow(0, 3));
        QVERIFY(!list.moveRow(-1, 0));
        QCOMPARE(list.items(), (QList<int>{1, 2, 3}));
        QCOMPARE(layout.count(), 0);
        QCOMPARE(list.revision(), revision);
    }

    // The revision tells a reader keeping something per row whether the rows still hold the
    // same elements: every change of an element's row moves it on, nothing else does.
    void observableListRevision()
    {
        ObservableList<int> list;
        quint64 last = list.revision();
        // Reports whether the revision changed since the previous call, then remembers the current
        // value.
        const auto moved = [&] {
            const bool changed = list.revision() != last;
            last = list.revision();
            return changed;
        };
        list.setItems({3, 1, 2});
        QVERIFY(moved());
        // refresh, the identity reorder and moveRow(1, 1) are signalled, but every row keeps its
        // element, so the revision stays.
        list.refresh();
        QVERIFY(!moved());
        QVERIFY(list.reorder({0, 1, 2}));
        QVERIFY(!moved());
        QVERIFY(list.moveRow(1, 1));
        QVERIFY(!moved());
        // Traced: {3, 1, 2} becomes {1, 2, 3}, moveRow(0, 2) gives {2, 3, 1}, append gives {2, 3,
        // 1, 4}, replace gives {9, 3, 1, 4}, removeAt gives {3, 1, 4}, and sort gives {1, 3, 4}.
        // Each step changes some row's element.
        QVERIFY(list.reorder({1, 2, 0}));
        QVERIFY(moved());
        QVERIFY(list.moveRow(0, 2));
        QVERIFY(moved());
        list.append(4);
        QVERIFY(moved());
        list.replace(0, 9);
        QVERIFY(moved());
        list.removeAt(0);
        QVERIFY(moved());
        // A removeIf that matches nothing returns 0 and leaves the revision alone.
        QCOMPARE(list.removeIf([](int v) { return v > 100; }), 0);
        QVERIFY(!moved());
        list.sort([](int a, int b) { return a < b; });
        QVERIFY(moved());
    }

    void observableListExposesObjects()
    {
        ObservableList<QSharedPointer<QObject>> list;
        auto object = QSharedPointer<QObject>::create();
        list.append(object);
        // get exposes a QSharedPointer<QObject> element as a QObject pointer to the same object.
        QCOMPARE(list.get(0).value<QObject *>(), object.data());
    }

    // A reader that shows elements by address takes one out when the change is signalled: the
    // element is still alive then, and goes once the change is over.
    void observableListElementsOutliveTheirRemoval_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("removeAt") << "removeAt";
        QTest::newRow("removeIf") << "removeIf";
        QTest::newRow("replace") << "replace";
        QTest::newRow("setItems") << "setItems";
    }

    void observableListElementsOutliveTheirRemoval()
    {
        QFETCH(QString, operation);
        ObservableList<QSharedPointer<QObject>> list;
        auto leaving = QSharedPointer<QObject>::create();
        QPointer<QObject> watch(leaving.data());
        list.append(QSharedPointer<QObject>::create());
        // After the exchange the list holds the only reference to the watched object, so its
        // lifetime depends on the list alone.
        list.append(std::exchange(leaving, {}));
        int seen = 0;
        // Runs in whichever signal the operation emits and checks the object is still alive at
        // that moment.
        const auto check = [&] {
            ++seen;
            QVERIFY(watch);
        };
        // Exactly one of these three signals is expected to fire per operation, hence seen == 1.
        connect(&list, &QAbstractItemModel::rowsRemoved, this, check);
        connect(&list, &QAbstractItemModel::dataChanged, this, check);
        connect(&list, &QAbstractItemModel::modelReset, this, check);
        if (operation == "removeAt")
            list.removeAt(1);
        else if (operation == "removeIf")
            QCOMPARE(list.removeIf([&](const QSharedPointer<QObject> &o) { return o.data() == watch.data(); }), 1);
        else if (operation == "replace")
            list.replace(1, QSharedPointer<QObject>::create());
        else
            list.setItems({list.at(0)});
        QCOMPARE(seen, 1);
        // Once the operation returns, the list has let go of its last reference, so the object is
        // gone.
        QVERIFY(!watch);
        disconnect(&list, nullptr, this, nullptr);
    }

    void observableMapAdds()
    {
        ObservableMap map;
        QSignalSpy spy(&map, &ObservableMap::changed);
        // add raises a key's count by the amount given: 1, then 2, makes 3 for key 5. changed
        // carries the key as its first argument.
        map.add(5, 1);
        map.add(5, 2);
        map.add(6, 1);
        QCOMPARE(map.count(5), 3);
        QCOMPARE(map.count(6), 1);
        QCOMPARE(spy.count(), 3);
        QCOMPARE(spy.last().at(0).toLongLong(), 6);
        // Adding 0 leaves the count unchanged, so no signal is sent.
        map.add(6, 0); // unchanged: silent
        QCOMPARE(spy.count(), 3);
    }

    void observableMap()
    {
        ObservableMap map;
        QSignalSpy spy(&map, &ObservableMap::changed);
        // A missing key reads as 0.
        QCOMPARE(map.count(5), 0);
        map.set(5, 2);
        map.set(5, 2); // unchanged: silent
        map.set(6, 1);
        map.remove(6);
        map.remove(6);
        QCOMPARE(map.count(5), 2);
        // Three signals: the first set of 5, the set of 6 and the first remove of 6. Setting the
        // same value again, or removing a key already gone, stays silent.
        QCOMPARE(spy.count(), 3);
        map.clear();
        // clear reports -1 as the key instead of naming each key.
        QCOMPARE(spy.last().at(0).toLongLong(), -1);
    }

private:
    // Moves one element with moveRow and checks it against the reorder permutation in rows; T only
    // needs operator== for the comparisons.
    template <typename T>
    static void checkMove(const QList<T> &before, const QList<int> &rows, int from, int to, bool shared)
    {
        ObservableList<T> list;
        list.setItems(before);
        const QList<T> copy = shared ? list.items() : QList<T>();
        QList<QPersistentModelIndex> persistent;
        for (int i = 0; i < before.size(); ++i)
            persistent << QPersistentModelIndex(list.index(i));
        QStringList seen;
        // The recorded order must be the announcement, then layoutChanged, then changed last.
        QObject::connect(&list, &QAbstractItemModel::layoutAboutToBeChanged, [&] { seen << QStringLiteral("about"); });
        QObject::connect(&list, &QAbstractItemModel::layoutChanged, [&] { seen << QStringLiteral("layout"); });
        QObject::connect(&list, &ObservableListBase::changed, [&] { seen << QStringLiteral("changed"); });
        const quint64 revision = list.revision();
        QVERIFY(list.moveRow(from, to));
        for (int i = 0; i < rows.size(); ++i) {
            QVERIFY(list.at(i) == before.at(rows.at(i)));
            QCOMPARE(persistent.at(rows.at(i)).row(), i);
        }
        QCOMPARE(seen, (QStringList{QStringLiteral("about"), QStringLiteral("layout"), QStringLiteral("changed")}));
        // The revision advances by exactly one when the element changes row, and not at all when
        // from equals to.
        QCOMPARE(list.revision(), revision + (from != to ? 1 : 0));
        if (shared)
            QVERIFY(copy == before);
    }
};

// A QCoreApplication without GUI is enough here; it provides the event loop objects that
// sendPostedEvents and the deferred deletes rely on.
QTEST_GUILESS_MAIN(TestRegistryNavigation)
#include "test_registry_navigation.moc"
