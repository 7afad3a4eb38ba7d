// The conversation benchmark's floor: a bare Qt Quick list view of 10,000 one-line plain texts
// in a window the size of the client's, opened at its last row and walked to its first exactly
// as the client's conversation is (list_walk.h). Its own process, so that its peak RSS is its
// own. Prints "CHAT_RESULT <open ms> <walk ms> <peak RSS kB> <steps>".

#include "list_walk.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QStringListModel>

namespace {

QStringList texts(int count)
{
    QStringList out;
    out.reserve(count);
    for (int i = 0; i < count; ++i)
        out.append(QStringLiteral("Mensagem %1: bom dia, o pedido chegou?").arg(i + 1));
    return out;
}

} // namespace

int main(int argc, char *argv[])
{
    listwalk::setRenderingEnvironment();
    QGuiApplication app(argc, argv);
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    QQmlApplicationEngine engine;
    engine.loadData(QByteArrayLiteral("import QtQuick\n"
                                      "Window { width: 900; height: 800; visible: true\n"
                                      "  ListView { objectName: \"list\"; anchors.fill: parent; clip: true\n"
                                      "    delegate: Text { required property string display\n"
                                      "      width: ListView.view.width; text: display; textFormat: Text.PlainText\n"
                                      "      font.pixelSize: 14; elide: Text.ElideRight } } }\n"));
    if (engine.rootObjects().isEmpty())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    auto *list = window->findChild<QQuickItem *>(QStringLiteral("list"));
    // Shown first with a short list, as the conversation is shown with another one open.
    QStringListModel warm(texts(20));
    QStringListModel model(texts(rows));
    list->setProperty("model", QVariant::fromValue<QObject *>(&warm));
    QElapsedTimer shown;
    shown.start();
    if (listwalk::untilFrame(window, shown, [] { return true; }) < 0)
        return 1;
    const auto result = listwalk::measure(window, list, rows, [&] {
        list->setProperty("model", QVariant::fromValue<QObject *>(&model));
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
    });
    return listwalk::print(result);
}
