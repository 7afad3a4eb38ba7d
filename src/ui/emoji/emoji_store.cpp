/*
 * Keeps the process-wide list of recently picked emoji and this run's skin tone, and saves the
 * list to an INI file through QSettings. load() reads the list lazily on first use and filters it
 * against EmojiCatalog. Each change rewrites the whole list through save(). reload() and the two
 * store switches clear the loaded flag, so the next read comes from whichever file is now current.
 * The static helpers wrap the catalogue and Qt's grapheme boundary search.
 */
#include "emoji/emoji_store.h"

#include "emoji/emoji_catalog.h"

#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBoundaryFinder>

namespace {

const QLatin1String recentsKey("emoji/recents");

// Beside the deployment settings (zarvi.ini), in a file of its own: the client's only other
// state between runs.
std::unique_ptr<QSettings> openSettings(const QTemporaryDir *temporary)
{
    // With a temporary directory the file sits inside it, otherwise under the generic
    // configuration location; each call opens a fresh QSettings, so nothing is cached between load
    // and save.
    const QString path = temporary
        ? temporary->filePath(QStringLiteral("emoji.ini"))
        : QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Zarvi/emoji.ini");
    return std::make_unique<QSettings>(path, QSettings::IniFormat);
}

} // namespace

EmojiStore::EmojiStore() = default;
EmojiStore::~EmojiStore() = default;

EmojiStore *EmojiStore::instance()
{
    // Lives as long as the process: every panel and every engine share it.
    static EmojiStore *store = new EmojiStore;
    return store;
}

EmojiStore *EmojiStore::create(QQmlEngine *, QJSEngine *)
{
    EmojiStore *store = instance();
    // C++ ownership keeps a QML engine from deleting the shared instance when that engine is torn
    // down.
    QQmlEngine::setObjectOwnership(store, QQmlEngine::CppOwnership);
    return store;
}

QStringList EmojiStore::recents() const
{
    load();
    return m_recents;
}

void EmojiStore::load() const
{
    if (m_loaded)
        return;
    // Set before reading, so an empty or unreadable file is not read again until reload().
    m_loaded = true;
    const QStringList stored = openSettings(m_temporary.get())->value(recentsKey).toStringList();
    // A hand-edited or older file may hold anything: keep only what the panel can show.
    m_recents.clear();
    const EmojiCatalog &catalog = EmojiCatalog::instance();
    // Example: stored [A, B, A, X], with X not in the catalogue, becomes [A, B]; stored order is
    // kept and at most recentLimit (28) entries survive.
    for (const QString &emoji : stored)
        if (catalog.contains(emoji) && !m_recents.contains(emoji) && m_recents.size() < recentLimit)
            m_recents.append(emoji);
}

void EmojiStore::save() const
{
    auto settings = openSettings(m_temporary.get());
    settings->setValue(recentsKey, m_recents);
    settings->sync();
}

void EmojiStore::setSkinTone(int tone)
{
    // Valid tones run from 0 to toneCount inclusive; setting the current tone again emits nothing.
    if (tone < 0 || tone > EmojiCatalog::toneCount || tone == m_skinTone)
        return;
    m_skinTone = tone;
    Q_EMIT skinToneChanged();
}

bool EmojiStore::addRecent(const QString &emoji)
{
    if (!EmojiCatalog::instance().contains(emoji))
        return false;
    load();
    // Already first: nothing is saved or signalled, yet the pick still counts as accepted.
    if (!m_recents.isEmpty() && m_recents.first() == emoji)
        return true;
    m_recents.removeAll(emoji);
    m_recents.prepend(emoji);
    // With 28 listed and a new emoji prepended, the 29th (oldest) is dropped.
    while (m_recents.size() > recentLimit)
        m_recents.removeLast();
    save();
    Q_EMIT recentsChanged();
    return true;
}

void EmojiStore::clearRecents()
{
    load();
    const bool had = !m_recents.isEmpty();
    m_recents.clear();
    // Saved even when already empty, so a file holding only rejected entries gets emptied; the
    // signal fires only when entries were actually removed.
    save();
    if (had)
        Q_EMIT recentsChanged();
}

void EmojiStore::reload()
{
    m_loaded = false;
    load();
    // Emitted even when the reloaded list is unchanged.
    Q_EMIT recentsChanged();
}

bool EmojiStore::useTemporaryStore()
{
    auto temporary = std::make_unique<QTemporaryDir>();
    // When the directory cannot be created, the current store is left as it was.
    if (!temporary->isValid())
        return false;
    m_temporary = std::move(temporary);
    reload();
    return true;
}

void EmojiStore::useDefaultStore()
{
    m_temporary.reset();
    reload();
}

QString EmojiStore::nameOf(const QString &emoji)
{
    return EmojiCatalog::instance().nameOf(emoji);
}

QString EmojiStore::glyphs(const QString &emoji)
{
    QString out = emoji;
    // Removes every U+FE0F in the sequence, not only a trailing one.
    out.remove(QChar(0xFE0F));
    return out;
}

QString EmojiStore::toneName(int tone)
{
    return EmojiCatalog::toneName(tone);
}

int EmojiStore::graphemeStartBefore(const QString &text, int position)
{
    // Out-of-range positions are clamped: -3 gives 0, and 50 in a 10-character text gives 10.
    if (position <= 0 || position > text.size())
        return qBound(0, position, int(text.size()));
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(position);
    const qsizetype start = finder.toPreviousBoundary();
    // toPreviousBoundary returns -1 when there is no earlier boundary, which is mapped to 0.
    return start < 0 ? 0 : int(start);
}
