/*
 * Records the microphone into an AAC (ADTS) file through a GStreamer pipeline. start() builds the
 * pipeline, points its file sink at the path, and routes bus messages to readBus() on this
 * object's thread. It then waits for settled(), which is emitted when the pipeline reaches
 * PLAYING, when it reports an error, or when the deadline timer expires. stop() sends
 * end-of-stream, waits for drained(), tears the pipeline down and returns the path if the file
 * exists. The m_starting and m_stopping flags decide whether a bus message or timeout counts as
 * the start outcome, the end of draining, or a failure.
 */
#include "gst_audio_recorder.h"

#include "app/log_categories.h"
#include "app/next_signal.h"
#include "app/zarvi_error.h"

#include <QFileInfo>
#include <QPointer>

#include <gst/gst.h>

namespace {

// Every format is fixed before the encoder, so it gets exactly what the message format asks.
constexpr const char *kPipeline = "pulsesrc ! audioconvert ! audioresample "
                                  "! audio/x-raw,rate=44100,channels=2 ! voaacenc bitrate=128000 "
                                  "! aacparse ! audio/mpeg,mpegversion=4,stream-format=adts "
                                  "! filesink name=file";

// Frees the GError it is given and returns its message. A null error gives a fixed fallback text.
QString takeError(GError *error)
{
    const QString text = error ? QString::fromUtf8(error->message) : QStringLiteral("erro desconhecido");
    if (error)
        g_error_free(error);
    return text;
}

bool initialised()
{
    // The static lambda runs gst_init_check only once. A failure is cached too, so later starts
    // throw without retrying.
    static const bool ok = [] {
        GError *error = nullptr;
        if (gst_init_check(nullptr, nullptr, &error))
            return true;
        qCWarning(lcRecorder).noquote() << QStringLiteral("GStreamer não iniciou: ") + takeError(error);
        return false;
    }();
    return ok;
}

} // namespace

GstAudioRecorder::GstAudioRecorder(QObject *parent) : AudioRecorder(parent)
{
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        // The timeout fails a pending start. During stop it ends the wait as if draining had
        // finished.
        if (m_starting)
            settle(false, QStringLiteral("o microfone não respondeu"));
        else if (m_stopping)
            Q_EMIT drained();
    });
}

GstAudioRecorder::~GstAudioRecorder()
{
    teardown();
}

void GstAudioRecorder::teardown()
{
    if (!m_pipeline)
        return;
    // Joins the streaming threads: nothing posts to this object afterwards.
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    GstBus *bus = gst_element_get_bus(m_pipeline);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    gst_object_unref(m_pipeline);
    m_pipeline = nullptr;
}

QCoro::Task<void> GstAudioRecorder::start(QString path)
{
    // m_pipeline stays set until teardown(), so a second start() during start-up or recording
    // throws.
    if (m_pipeline)
        throw ZarviError(QStringLiteral("uma gravação já está em andamento"));
    if (!initialised())
        throw ZarviError(QStringLiteral("GStreamer não está disponível"));
    GError *error = nullptr;
    GstElement *pipeline = gst_parse_launch(kPipeline, &error);
    if (!pipeline)
        throw ZarviError(QStringLiteral("o gravador não pôde ser montado: ") + takeError(error));
    if (error) { // a missing element is reported beside a partial pipeline
        gst_object_unref(pipeline);
        throw ZarviError(QStringLiteral("o gravador não pôde ser montado: ") + takeError(error));
    }
    m_pipeline = pipeline;
    m_path = path;
    GstElement *file = gst_bin_get_by_name(GST_BIN(pipeline), "file");
    // encodeName() gives the path in the local file-system encoding that the sink expects.
    g_object_set(file, "location", QFile::encodeName(path).constData(), nullptr);
    gst_object_unref(file);

    GstBus *bus = gst_element_get_bus(pipeline);
    gst_bus_set_sync_handler(
        bus,
        [](GstBus *, GstMessage *, gpointer self) -> GstBusSyncReply {
            QMetaObject::invokeMethod(static_cast<GstAudioRecorder *>(self), &GstAudioRecorder::readBus,
                                      Qt::QueuedConnection);
            return GST_BUS_PASS;
        },
        this, nullptr);
    gst_object_unref(bus);

    m_starting = true;
    // Cleared so that only this attempt's result counts, since settle() ignores calls once an
    // outcome is set.
    m_startOutcome.reset();
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        readBus(); // the error that refused the change is on the bus already
    if (!m_startOutcome) {
        m_deadline.start(kStartTimeoutMs);
        co_await nextSignal(this, &GstAudioRecorder::settled);
        m_deadline.stop();
    }
    m_starting = false;
    // If no outcome was recorded, the start is treated as a failure with this reason.
    const StartOutcome outcome = m_startOutcome.value_or(StartOutcome(false, QStringLiteral("o gravador foi fechado")));
    if (!outcome.ok) {
        // Tearing down before throwing clears m_pipeline, so start() can be tried again.
        teardown();
        throw ZarviError(outcome.reason);
    }
}

QCoro::Task<std::optional<QString>> GstAudioRecorder::stop()
{
    if (!m_pipeline)
        co_return std::nullopt;
    m_stopping = true;
    // The awaiter is created before EOS is sent, so a drained() emitted in between is not missed.
    auto drained = nextSignal(this, &GstAudioRecorder::drained);
    gst_element_send_event(m_pipeline, gst_event_new_eos());
    // drained() comes from EOS reaching the bus, from an error while stopping, or from this
    // deadline.
    m_deadline.start(kStopTimeoutMs);
    co_await std::move(drained);
    m_deadline.stop();
    m_stopping = false;
    teardown();
    const QString path = m_path;
    m_path.clear();
    // The path is returned only if a file was written, and it is forgotten either way.
    if (QFileInfo::exists(path))
        co_return path;
    co_return std::nullopt;
}

void GstAudioRecorder::settle(bool ok, const QString &reason)
{
    if (m_startOutcome)
        return;
    m_startOutcome.emplace(ok, reason);
    Q_EMIT settled();
}

void GstAudioRecorder::readBus()
{
    // Queued calls can arrive after teardown(). They find m_pipeline null and do nothing.
    if (!m_pipeline)
        return;
    GstBus *bus = gst_element_get_bus(m_pipeline);
    while (GstMessage *message = gst_bus_pop(bus)) {
        switch (GST_MESSAGE_TYPE(message)) {
        case GST_MESSAGE_ERROR: {
            GError *error = nullptr;
            gst_message_parse_error(message, &error, nullptr);
            const QString reason = takeError(error);
            if (m_starting) {
                settle(false, reason);
            } else if (m_stopping) {
                Q_EMIT drained();
            } else {
                // Outside start and stop, an error is reported through failed() and the pipeline
                // is left in place.
                Q_EMIT failed(reason);
            }
            break;
        }
        case GST_MESSAGE_EOS:
            if (m_stopping)
                Q_EMIT drained();
            break;
        case GST_MESSAGE_STATE_CHANGED:
            // Every element posts its own state changes. Only the pipeline itself reaching PLAYING
            // counts as a successful start.
            if (m_starting && GST_MESSAGE_SRC(message) == GST_OBJECT(m_pipeline)) {
                GstState now = GST_STATE_NULL;
                gst_message_parse_state_changed(message, nullptr, &now, nullptr);
                if (now == GST_STATE_PLAYING)
                    settle(true, QString());
            }
            break;
        default: break;
        }
        gst_message_unref(message);
    }
    gst_object_unref(bus);
}
