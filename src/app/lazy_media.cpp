#include "lazy_media.h"

#include "app/app_paths.h"
#include "app/log_categories.h"
#include "app/zarvi_error.h"
#include "media_module.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

namespace LazyMedia {
namespace {

struct State
{
    bool loaded = false;
    ZarviMakeCamera makeCamera = nullptr;
    ZarviMakeRecorders makeRecorders = nullptr;
};

State &state()
{
    static State s;
    return s;
}

} // namespace

QString load(const QString &directory)
{
    State &s = state();
    if (s.loaded)
        return QString();
    // A failure is not kept: the next use tries again, and says why again.
    // Never unloaded: its objects live for the rest of the run.
    QLibrary library;
    // Every symbol bound now: one the executable fails to export is a loading error here, not
    // a crash on some later, rarer path.
    library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!AppPaths::loadModule(library, QStringLiteral("zarvi_media"), directory)) {
        const QString error = QStringLiteral("Erro ao carregar o módulo de mídia: ") + library.errorString();
        qCWarning(lcMedia) << error;
        return error;
    }
    s.makeCamera = reinterpret_cast<ZarviMakeCamera>(library.resolve(kZarviMakeCamera));
    s.makeRecorders = reinterpret_cast<ZarviMakeRecorders>(library.resolve(kZarviMakeRecorders));
    if (!s.makeCamera || !s.makeRecorders) {
        const QString error = QStringLiteral("Erro ao carregar o módulo de mídia: ") + library.errorString();
        qCWarning(lcMedia) << error;
        return error;
    }
    s.loaded = true;
    return QString();
}

} // namespace LazyMedia

namespace {

// A recorder that cannot start, for when the module is missing: the recording sheet shows why.
class UnavailableRecorder : public AudioRecorder
{
public:
    explicit UnavailableRecorder(QString reason) : m_reason(std::move(reason)) {}

    QCoro::Task<void> start(QString path) override
    {
        Q_UNUSED(path);
        throw ZarviError(m_reason);
        co_return;
    }
    QCoro::Task<std::optional<QString>> stop() override { co_return std::nullopt; }

private:
    QString m_reason;
};

} // namespace

LazyCamera::LazyCamera(QString directory, QObject *parent) : Camera(parent), m_directory(std::move(directory)) {}

Camera *LazyCamera::target()
{
    if (!m_target && LazyMedia::load(m_directory).isEmpty()) {
        m_target = LazyMedia::state().makeCamera();
        m_target->setParent(this);
    }
    return m_target;
}

bool LazyCamera::available()
{
    Camera *camera = target();
    return camera && camera->available();
}

QCoro::Task<std::optional<QString>> LazyCamera::takePhoto()
{
    Camera *camera = target();
    if (!camera)
        throw ZarviError(LazyMedia::load(m_directory));
    co_return co_await camera->takePhoto();
}

LazyRecorderFactory::LazyRecorderFactory(QString directory, QObject *parent)
    : AudioRecorderFactory(parent), m_directory(std::move(directory))
{
}

AudioRecorderFactory *LazyRecorderFactory::target()
{
    if (!m_target && LazyMedia::load(m_directory).isEmpty()) {
        m_target = LazyMedia::state().makeRecorders();
        m_target->setParent(this);
    }
    return m_target;
}

std::unique_ptr<AudioRecorder> LazyRecorderFactory::make()
{
    if (AudioRecorderFactory *factory = target())
        return factory->make();
    return std::make_unique<UnavailableRecorder>(LazyMedia::load(m_directory));
}

QString LazyRecorderFactory::documentsDirectory() const
{
    // Where recordings go does not depend on the module, so asking does not load it.
    return AudioRecorderFactory::documentsDirectory();
}
