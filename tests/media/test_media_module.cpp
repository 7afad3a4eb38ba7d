// The client's camera and recorder as it registers them: stand-ins that load the media module
// on first use. Against the test-pattern camera of with_camera_server.sh a photo is taken
// through the module; the recorder it makes is the client's recorder type; a missing module
// leaves no camera and a recorder that fails with the loader's reason.
#include "app/zarvi_error.h"
#include "lazy_media.h"
#include "test_support.h"

#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

class TestMediaModule : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // First, so that nothing has loaded the module yet.
    void missingModuleFailsCleanly()
    {
        QTemporaryDir empty;
        LazyCamera camera(empty.path());
        QVERIFY(!camera.available());
        try {
            testsupport::await(camera.takePhoto());
            QFAIL("a photo without the module");
        } catch (const ZarviError &error) {
            QVERIFY2(error.message().startsWith(QStringLiteral("Erro ao carregar o módulo de mídia: ")),
                     qPrintable(error.message()));
        }

        LazyRecorderFactory recorders(empty.path());
        QVERIFY(!recorders.documentsDirectory().isEmpty());
        std::unique_ptr<AudioRecorder> recorder = recorders.make();
        QVERIFY(recorder);
        try {
            testsupport::await(recorder->start(empty.filePath(QStringLiteral("a.aac"))));
            QFAIL("a recording without the module");
        } catch (const ZarviError &error) {
            QVERIFY2(error.message().startsWith(QStringLiteral("Erro ao carregar o módulo de mídia: ")),
                     qPrintable(error.message()));
        }
        QVERIFY(!QFileInfo::exists(empty.filePath(QStringLiteral("a.aac"))));
    }

    void photoThroughTheModule()
    {
        LazyCamera camera(QStringLiteral(ZARVI_BIN_DIR));
        QVERIFY(camera.available());
        const std::optional<QString> path = testsupport::await(camera.takePhoto(), 30000);
        QVERIFY(path.has_value());
        QImageReader reader(*path);
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        QVERIFY(!reader.read().isNull());
        QFile::remove(*path);
    }

    // The module's recorder is one of the client's own: its type and signal are the client's.
    void recorderFromTheModule()
    {
        LazyRecorderFactory recorders(QStringLiteral(ZARVI_BIN_DIR));
        std::unique_ptr<AudioRecorder> recorder = recorders.make();
        QVERIFY(recorder);
        QCOMPARE(recorder->metaObject()->className(), "GstAudioRecorder");
        QVERIFY(qobject_cast<AudioRecorder *>(recorder.get()) != nullptr);
        QString reason;
        connect(recorder.get(), &AudioRecorder::failed, this, [&reason](const QString &text) { reason = text; });
        Q_EMIT recorder->failed(QStringLiteral("x"));
        QCOMPARE(reason, QStringLiteral("x"));
    }
};

QTEST_MAIN(TestMediaModule)
#include "test_media_module.moc"
