/*
 * Keeps each operator's unsent drafts in one JSON file, written after a delay. `save()` only
 * records the drafts and restarts a single-shot timer; `flush()`, run by the timer, the destructor
 * or a caller, writes them through `QSaveFile`. `load()` prefers unwritten drafts over the file,
 * and `clear()` drops both.
 */
#include "app/draft_store.h"

#include "app/log_categories.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {
// A draft is what a person typed; anything larger than this is not one.
constexpr qint64 kMaxFileBytes = 8 * 1024 * 1024;
} // namespace

DraftStore::DraftStore(QString filePath, QObject *parent) : QObject(parent), m_filePath(std::move(filePath))
{
    m_timer.setSingleShot(true);
    // Each `save()` restarts this single-shot timer, so a burst of keystrokes ends in one write
    // 400 ms after the last one.
    m_timer.setInterval(writeDelayMs);
    connect(&m_timer, &QTimer::timeout, this, &DraftStore::flush);
}

DraftStore::~DraftStore()
{
    flush();
}

QHash<qint64, QString> DraftStore::load(qint64 operatorId) const
{
    QHash<qint64, QString> drafts;
    // Operator 0 stands for nobody: nothing is loaded or saved for it.
    if (operatorId == 0)
        return drafts;
    // Unwritten drafts of the same operator are newer than the file, so they are returned without
    // reading it.
    if (m_dirty && m_operatorId == operatorId)
        return m_pending;
    QFile file(m_filePath);
    if (!file.exists() || file.size() > kMaxFileBytes || !file.open(QIODevice::ReadOnly))
        return drafts;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (!doc.isObject()) {
        qCWarning(lcChat) << "drafts file unreadable, ignored:" << error.errorString();
        return drafts;
    }
    const QJsonObject root = doc.object();
    // A missing "operator" key reads as 0, which no saved file can hold, so such a file reads as
    // empty.
    if (root.value(QLatin1String("operator")).toInteger() != operatorId)
        return drafts;
    const QJsonObject stored = root.value(QLatin1String("drafts")).toObject();
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        bool ok = false;
        const qint64 id = it.key().toLongLong(&ok);
        // Keys must parse as positive ids and values must be non-empty strings; a key "abc" or a
        // value "" is skipped.
        if (ok && id > 0 && it.value().isString() && !it.value().toString().isEmpty())
            drafts.insert(id, it.value().toString());
    }
    return drafts;
}

void DraftStore::save(qint64 operatorId, const QHash<qint64, QString> &drafts)
{
    if (operatorId == 0)
        return;
    m_operatorId = operatorId;
    m_pending = drafts;
    m_dirty = true;
    m_timer.start();
}

void DraftStore::flush()
{
    m_timer.stop();
    if (!m_dirty)
        return;
    // Cleared before writing, so a failed write is not retried until the next `save()`.
    m_dirty = false;
    QJsonObject drafts;
    for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it)
        drafts.insert(QString::number(it.key()), it.value());
    const QJsonObject root{{QLatin1String("operator"), m_operatorId}, {QLatin1String("drafts"), drafts}};
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    // `QSaveFile` writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the previous file whole.
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcChat) << "drafts not saved:" << file.errorString();
        return;
    }
    // Owner-only access, since the file holds what operators typed.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QJsonDocument(root).toJson(QJsonDocument::Compact));
    if (!file.commit())
        qCWarning(lcChat) << "drafts not saved:" << file.errorString();
}

void DraftStore::clear()
{
    m_timer.stop();
    m_dirty = false;
    m_pending.clear();
    m_operatorId = 0;
    // A missing file makes `remove` fail quietly; its result is not checked.
    QFile::remove(m_filePath);
}
