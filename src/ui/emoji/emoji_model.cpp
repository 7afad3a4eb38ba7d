#include "emoji/emoji_model.h"

#include "emoji/emoji_catalog.h"
#include "emoji/emoji_store.h"

EmojiModel::EmojiModel(QObject *parent) : QAbstractListModel(parent)
{
    connect(EmojiStore::instance(), &EmojiStore::recentsChanged, this, [this] {
        if (m_category == 0 && !searching())
            rebuild();
    });
    rebuild();
}

int EmojiModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QHash<int, QByteArray> EmojiModel::roleNames() const
{
    return {{EmojiRole, "emoji"}, {GlyphsRole, "glyphs"}, {NameRole, "name"}, {HasTonesRole, "hasTones"}};
}

QVariant EmojiModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case EmojiRole: return emojiOf(row);
    case GlyphsRole: return EmojiStore::glyphs(emojiOf(row));
    case NameRole: return nameOf(row);
    case HasTonesRole: return hasTones(row);
    default: return {};
    }
}

QString EmojiModel::emojiOf(const Row &row) const
{
    return row.index < 0 ? row.recent : EmojiCatalog::instance().emoji(row.index, m_skinTone);
}

QString EmojiModel::nameOf(const Row &row) const
{
    const EmojiCatalog &catalog = EmojiCatalog::instance();
    return row.index < 0 ? catalog.nameOf(row.recent) : catalog.name(row.index, m_skinTone);
}

bool EmojiModel::hasTones(const Row &row) const
{
    return row.index >= 0 && EmojiCatalog::instance().hasTones(row.index);
}

void EmojiModel::setCategory(int category)
{
    if (category < 0 || category > int(EmojiCatalog::instance().groups().size()) || category == m_category)
        return;
    m_category = category;
    Q_EMIT categoryChanged();
    if (!searching())
        rebuild();
}

void EmojiModel::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    const QString before = EmojiCatalog::folded(m_searchText).simplified();
    m_searchText = text;
    Q_EMIT searchTextChanged();
    // A space typed after a word finds the same emoji: the grid keeps its place.
    if (EmojiCatalog::folded(m_searchText).simplified() != before)
        rebuild();
}

void EmojiModel::setSkinTone(int tone)
{
    if (tone < 0 || tone > EmojiCatalog::toneCount || tone == m_skinTone)
        return;
    m_skinTone = tone;
    Q_EMIT skinToneChanged();
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0), index(count() - 1), {EmojiRole, GlyphsRole, NameRole});
}

QVariantList EmojiModel::categories() const
{
    QVariantList out;
    out.append(QVariantMap{{QStringLiteral("name"), QStringLiteral("Recentes")},
                           {QStringLiteral("icon"), QStringLiteral("recent")}});
    for (const EmojiCatalog::Group &group : EmojiCatalog::instance().groups())
        out.append(QVariantMap{{QStringLiteral("name"), group.name}, {QStringLiteral("icon"), group.icon}});
    return out;
}

int EmojiModel::catalogueSize() const
{
    return EmojiCatalog::instance().size();
}

QVariantMap EmojiModel::get(int row) const
{
    if (row < 0 || row >= count())
        return {};
    const Row &r = m_rows.at(row);
    return {{QStringLiteral("emoji"), emojiOf(r)},
            {QStringLiteral("glyphs"), EmojiStore::glyphs(emojiOf(r))},
            {QStringLiteral("name"), nameOf(r)},
            {QStringLiteral("hasTones"), hasTones(r)}};
}

int EmojiModel::indexOf(const QString &emoji) const
{
    for (int i = 0; i < count(); ++i)
        if (emojiOf(m_rows.at(i)) == emoji)
            return i;
    return -1;
}

void EmojiModel::rebuild()
{
    const EmojiCatalog &catalog = EmojiCatalog::instance();
    QList<Row> rows;
    if (searching()) {
        const QList<int> found = catalog.search(m_searchText);
        rows.reserve(found.size());
        for (int index : found)
            rows.append(Row{index, {}});
    } else if (m_category == 0) {
        const QStringList recents = EmojiStore::instance()->recents();
        for (const QString &emoji : recents)
            rows.append(Row{-1, emoji});
    } else {
        const EmojiCatalog::Group &group = catalog.groups().at(m_category - 1);
        rows.reserve(group.count);
        for (int i = 0; i < group.count; ++i)
            rows.append(Row{group.first + i, {}});
    }
    const int before = count();
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    if (count() != before)
        Q_EMIT countChanged();
}
