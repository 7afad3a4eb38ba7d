#include "emoji/emoji_catalog.h"

#include "emoji/emoji_data.h"

#include <QStringList>
#include <algorithm>

const EmojiCatalog &EmojiCatalog::instance()
{
    static const EmojiCatalog catalog;
    return catalog;
}

EmojiCatalog::EmojiCatalog()
{
    using namespace emojidata;
    m_groups.reserve(groupCount);
    for (int g = 0; g < groupCount; ++g) {
        const emojidata::Group &group = emojidata::groups[g];
        m_groups.append(Group{QString::fromUtf8(group.name), QString::fromUtf8(group.icon), group.first, group.count});
    }
    m_emoji.reserve(entryCount);
    m_names.reserve(entryCount);
    m_foldedNames.reserve(entryCount);
    m_foldedKeywords.reserve(entryCount);
    m_firstToned.reserve(entryCount);
    for (int i = 0; i < entryCount; ++i) {
        const Entry &e = entries[i];
        m_emoji.append(QString::fromUtf8(e.emoji));
        m_names.append(QString::fromUtf8(e.name));
        m_foldedNames.append(folded(m_names.last()));
        m_foldedKeywords.append(folded(QString::fromUtf8(e.keywords)));
        m_firstToned.append(e.firstToned);
        m_byText.insert(m_emoji.last(), {i, 0});
    }
    m_tonedEmoji.reserve(tonedCount);
    m_tonedNames.reserve(tonedCount);
    for (int t = 0; t < tonedCount; ++t) {
        m_tonedEmoji.append(QString::fromUtf8(toned[t].emoji));
        m_tonedNames.append(QString::fromUtf8(toned[t].name));
    }
    for (int i = 0; i < entryCount; ++i)
        if (m_firstToned[i] >= 0)
            for (int tone = 1; tone <= toneCount; ++tone)
                m_byText.insert(m_tonedEmoji[m_firstToned[i] + tone - 1], {i, tone});
}

QString EmojiCatalog::emoji(int index, int tone) const
{
    if (tone < 1 || tone > toneCount || m_firstToned.at(index) < 0)
        return m_emoji.at(index);
    return m_tonedEmoji.at(m_firstToned.at(index) + tone - 1);
}

QString EmojiCatalog::name(int index, int tone) const
{
    if (tone < 1 || tone > toneCount || m_firstToned.at(index) < 0)
        return m_names.at(index);
    return m_tonedNames.at(m_firstToned.at(index) + tone - 1);
}

QString EmojiCatalog::toneName(int tone)
{
    if (tone < 1 || tone > toneCount)
        return {};
    return QString::fromUtf8(emojidata::toneNames[tone - 1]);
}

QString EmojiCatalog::nameOf(const QString &emoji) const
{
    const auto found = m_byText.constFind(emoji);
    if (found == m_byText.constEnd())
        return {};
    return name(found->first, found->second);
}

QString EmojiCatalog::folded(const QString &text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            out.append(c.toLower());
    return out;
}

namespace {

bool startsWord(const QString &text, const QString &word)
{
    for (qsizetype at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + 1))
        if (at == 0 || !text.at(at - 1).isLetterOrNumber())
            return true;
    return false;
}

} // namespace

QList<int> EmojiCatalog::search(const QString &query) const
{
    const QString wanted = folded(query).simplified();
    if (wanted.isEmpty())
        return {};
    const QStringList words = wanted.split(QLatin1Char(' '));
    QList<QPair<int, int>> ranked; // (rank, index)
    for (int i = 0; i < size(); ++i) {
        const QString &name = m_foldedNames[i];
        const QString &keywords = m_foldedKeywords[i];
        const bool all = std::all_of(words.begin(), words.end(),
                                     [&](const QString &w) { return name.contains(w) || keywords.contains(w); });
        if (!all)
            continue;
        int rank = 3;
        if (name == wanted)
            rank = 0;
        else if (name.startsWith(wanted))
            rank = 1;
        else if (startsWord(name, words.first()) || startsWord(keywords, words.first()))
            rank = 2;
        ranked.append({rank, i});
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<int> out;
    out.reserve(ranked.size());
    for (const auto &r : ranked)
        out.append(r.second);
    return out;
}
